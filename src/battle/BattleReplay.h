#pragma once

#include <memory>

class BattleReplayPresenter;
class BattleScene;
class ReplaySequencer;
class RoundLog;
class Unit;

// The battle phase's replay of the round log: the sequencer and the screen's
// presenter, made at the first battle phase, and the stop the replay controls
// give. The sequencer keeps the steps; these are its entry points.
class BattleReplay {
public:
    explicit BattleReplay(BattleScene& scene);
    ~BattleReplay();
    BattleReplay(const BattleReplay&) = delete;
    BattleReplay& operator=(const BattleReplay&) = delete;

    // Set by fast-forward and by leaving the battle: the steps still to come do nothing.
    bool stopReplay = false;

    ReplaySequencer* getSequencer() const { return sequencer_.get(); }
    // The first call of a battle phase starts the log's replay; later ones go on with it.
    void replayBrigadeDeployment(const RoundLog& log);
    void replayFormationCommands();
    void replayFormationSubCommands();
    void endReplayFormationSubCommands();
    void endReplayFormationCommands();
    void replayAccumulatedBuffs();
    void replayAccumulatedBuffsWithIdentifier(int buffID, Unit* unit);
    // The replay under way ends where it is.
    void stop();
    int deployBrigadeContainingUnit(Unit* unit);

private:
    BattleScene& scene_;
    std::unique_ptr<BattleReplayPresenter> presenter_;
    std::unique_ptr<ReplaySequencer> sequencer_;
};
