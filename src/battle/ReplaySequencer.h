#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/model/FormationFake.h"
#include "battle/model/RoundLog.h"
#include "engine/Ref.h"

class Ability;
class AbilityActive;
class BattleBoard;
class Formation;
class ReplayClock;
class ReplayPresenter;
class Unit;

// Plays a resolved round as a chain of timed steps: the brigades that enter,
// then every command of the round log with its steps. Each step does its
// work and schedules the next through the clock; it acts on the board's
// rules itself and shows everything through the presenter.
//
// Each start takes a new generation: a step scheduled by an earlier replay,
// or after stop, does nothing when it fires, so a cut replay never revives.
class ReplaySequencer {
public:
    ReplaySequencer(BattleBoard& board, ReplayClock& clock, ReplayPresenter& presenter);
    ~ReplaySequencer();
    ReplaySequencer(const ReplaySequencer&) = delete;
    ReplaySequencer& operator=(const ReplaySequencer&) = delete;

    void start(const RoundLog& log);
    // Fast-forward: every step still scheduled dies out.
    void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    bool isRunning() const { return running_ && !stopped_; }
    int generation() const { return generation_; }
    // Set while a chain of ability uses runs; cleared by each start.
    bool abilityChainRunning() const { return chainRunning_; }

    // --- the operations, in play order ---
    void replayBrigadeDeployment();
    void replayBrigadeDeploymentPart2(Unit* unit);
    int deployBrigadeContainingUnit(Unit* unit);
    void replayFormationCommands();
    void replayFormationCommandsPart2();
    void replayFormationCommandsPart3();
    void replayDoTDamageCommand();
    void replayBuffExpiryCommand();
    void replayFormationSubCommands();
    void endReplayFormationSubCommands();
    void endReplayFormationSubCommandsNoDelete();
    void endReplayFormationCommands();
    void replayAccumulatedBuffs();
    void replayAccumulatedBuffsWithIdentifier(int buffID, Unit* unit);

    const std::vector<ReplayFormationCommand>& commands() const { return commands_; }
    const std::vector<ReplayFormationSubCommand>& accumulatedBuffs() const { return accumulated_; }

private:
    using Step = std::function<void()>;
    // Runs step after delay unless the replay was cut or started anew.
    void after(float delay, Step step);
    void next(float delay = 0.0f);
    bool live() const { return running_ && !stopped_; }

    Formation* commandFormation() const;
    // A form command's line to be: the formation's units and the joining
    // ones, held without taking them from their formations.
    engine::RefPtr<FormationFake> formingLine() const;
    Unit* unitWithGameID(int gameID) const;
    bool onBoard(const Unit* unit) const;
    void applyBuffStep(const ReplayFormationSubCommand& step);
    int maxPendingTexts() const;
    void text(Formation* formation, const char* key, bool red);

    void replayMoveStart();
    void replayMove();
    void replayMoveEnd();
    void replayWheelingStart();
    void textThenStandGround(const char* key);
    void replayCombatPairsData();
    void replayCombatPairsEnd();
    void replayKillUnitsEnd();
    void replayJoinStart();
    void replayBreakStart();
    void replayUseAbility();
    void replayUseAbilityCancel();

    // The exchanges of a CombatPairsEnd step, pair by pair.
    void startCombatSequence();
    void combatPairSetup();
    void combatPairResolve();
    void combatPairEnd();
    void endCombatSequence();

    BattleBoard& board_;
    ReplayClock& clock_;
    ReplayPresenter& presenter_;
    std::vector<ReplayFormationCommand> commands_;
    std::vector<ReplayFormationSubCommand> accumulated_;
    struct Pair {
        CombatPair pair;
        engine::RefPtr<Unit> attacker;
        engine::RefPtr<Unit> defender;
        std::vector<ReplayFormationSubCommand> buffs;
    };
    std::vector<Pair> pairs_;
    std::vector<engine::RefPtr<Unit>> struck_;
    std::vector<engine::RefPtr<Unit>> killed_;
    int lastCombatAttackerID_ = -1;
    std::string lastCombatAbility_;
    int generation_ = 0;
    bool running_ = false;
    bool stopped_ = false;
    bool chainRunning_ = false;
};
