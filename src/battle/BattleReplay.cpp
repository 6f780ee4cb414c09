/*
 * Passes the battle phase's replay steps on to a sequencer, which is built together with its
 * presenter by the first deployment call. Before that call, and once stopReplay is set, the step
 * methods do nothing. stop() and deployBrigadeContainingUnit() look at the sequencer alone, so
 * they still work after the flag is set.
 */
#include "battle/BattleReplay.h"

#include "battle/BattleReplayPresenter.h"
#include "battle/BattleScene.h"
#include "battle/ReplaySequencer.h"

BattleReplay::BattleReplay(BattleScene& scene) : scene_(scene) {}

// Defined here because the unique_ptr members need the complete types to delete them. The
// sequencer is declared last, so it is destroyed before the presenter it was given.
BattleReplay::~BattleReplay() = default;

void BattleReplay::replayBrigadeDeployment(const RoundLog& log) {
    if (stopReplay) return;
    if (!sequencer_) {
        presenter_ = std::make_unique<BattleReplayPresenter>(&scene_);
        // One presenter object fills both roles, the screen and the clock.
        sequencer_ = std::make_unique<ReplaySequencer>(scene_.board(), *presenter_, *presenter_);
    }
    if (!sequencer_->isRunning()) sequencer_->start(log);
    else sequencer_->replayBrigadeDeployment();
}

void BattleReplay::replayFormationCommands() {
    if (!stopReplay && sequencer_) sequencer_->replayFormationCommands();
}

void BattleReplay::replayFormationSubCommands() {
    if (!stopReplay && sequencer_) sequencer_->replayFormationSubCommands();
}

void BattleReplay::endReplayFormationSubCommands() {
    if (!stopReplay && sequencer_) sequencer_->endReplayFormationSubCommands();
}

void BattleReplay::endReplayFormationCommands() {
    if (!stopReplay && sequencer_) sequencer_->endReplayFormationCommands();
}

void BattleReplay::replayAccumulatedBuffs() {
    if (!stopReplay && sequencer_) sequencer_->replayAccumulatedBuffs();
}

void BattleReplay::replayAccumulatedBuffsWithIdentifier(int buffID, Unit* unit) {
    if (!stopReplay && sequencer_) sequencer_->replayAccumulatedBuffsWithIdentifier(buffID, unit);
}

void BattleReplay::stop() {
    if (sequencer_) sequencer_->stop();
}

int BattleReplay::deployBrigadeContainingUnit(Unit* unit) {
    return sequencer_ && unit ? sequencer_->deployBrigadeContainingUnit(unit) : 0;
}
