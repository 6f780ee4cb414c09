// The Network category: the battle's server conversation. The turn's orders
// go out with make-turn, the second brigade with deploy-brigade; get-status
// and get-refresh bring the match up to date. Every request covers the
// screen with the busy layer until its answer has been handled.
#include <algorithm>
#include <ctime>

#include "app/Localization.h"
#include "battle/BattleScene.h"
#include "battle/BrigadeSelectionLayer.h"
#include "battle/UnitBanner.h"
#include "battle/BattleUnit.h"
#include "battle/model/BattleTable.h"
#include "battle/model/MatchReplies.h"
#include "battle/model/MatchTable.h"
#include "battle/model/OrdersTable.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "BattleScene";

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

const RT::Hashtable& parametersOf(const SentOperation* op) {
    // Static because a reference to it is returned. A missing operation or parameter table then
    // reads as an empty table, so callers need no null check.
    static const RT::Hashtable kEmpty;
    return op && op->parameters ? *op->parameters : kEmpty;
}

// The turn reply carries both round states of a resolved round.
bool hasRoundStates(const RT::Hashtable& parameters) {
    const RT::Hashtable& reply = BattleTable::parameterTable(parameters, 105);
    // Both entries must be tables. With just one of them the answer counts as incomplete, and the
    // callers ask for a refresh instead of rebuilding.
    return BattleTable::asTable(BattleTable::valueAt(reply, 2)) && BattleTable::asTable(BattleTable::valueAt(reply, 3));
}

// A failed match request whose OK leaves the battle for the main menu.
ReplyCase toMainMenu(int code, ReplyText message) {
    return {code, message, engine::callfuncO_selector(&BattleScene::returnToMainMenuScene)};
}

// These two must stay above kMatchRequestFailed, which copies them: objects at namespace scope are
// initialised in the order they are defined.
const ReplyCase kMatchNotOwned = toMainMenu(-3, {"Multiplayer", "ErrorMatchNotOwned"});
const ReplyCase kMatchNotFound = toMainMenu(-2, {"Multiplayer", "ErrorMatchNotFound"});
constexpr ReplyText kMakeTurnError{"BattleScene", "ErrorMakeTurnError"};
// The status and refresh requests fail alike.
const std::initializer_list<ReplyCase> kMatchRequestFailed{
    kMatchNotOwned, kMatchNotFound, toMainMenu(ReplyCase::kOtherCodes, {"Multiplayer", "ErrorRetrievingMatch"})};

}  // namespace

void BattleScene::initNetworkCategory() {}

void BattleScene::deallocNetworkCategory() {}

// --- shared answers ---

void BattleScene::returnToLoginScene(engine::Ref* /*sender*/) {
    setGameTimeScaleWithSetting(0);
    KVGlobals::returnToLoginScene();
}

void BattleScene::removeBusyLayerFromRunningScene(engine::Ref* /*sender*/) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void BattleScene::fetchChatWhenUnreadChanged(int unread) {
    // Any difference triggers a fetch, a lower count too. The held count is not changed here, so
    // until something else updates it, another reply with the same new number asks again. The
    // number of messages already held goes along with the request.
    if (unread == getUnreadMessages()) return;
    ServerLib::getInstance()->callMatchChatGet(getMatchID(), static_cast<int>(getChatArray().size()), this,
                                               engine::callfuncO_selector(&BattleScene::OnMatchChatGetSilent));
}

// The status, time and unread count of a turn reply; with `resolved` also
// the round tables.
void BattleScene::readTurnReply(engine::Ref* operation, bool resolved) {
    // Shared by the make-turn and deploy-brigade answers. Pass resolved only after hasRoundStates
    // has confirmed both tables, since they overwrite the held ones unchecked. Without it the held
    // round tables stay as they were, but the pending orders are cleared either way.
    const TurnReply reply = TurnReply::read(parametersOf(static_cast<SentOperation*>(operation)));
    setMatchStatus(reply.matchStatus);
    secondsRemaining_ = reply.secondsRemaining;
    // The remaining seconds only mean something together with the moment they arrived, so the two
    // are set as a pair: 300 received at second 1000 leaves 240 at second 1060.
    timeRemainUpdateTime_ = static_cast<int>(engine::platform::wallSeconds());
    fetchChatWhenUnreadChanged(reply.unreadChatCount);
    if (resolved) {
        turns_.currentRoundState = reply.currentRoundState;
        turns_.previousRoundState = reply.previousRoundState;
        turns_.roundLog = reply.roundLog;
    }
    turns_.pendingOrders.clear();
}

// --- the turn ---

void BattleScene::submitTurn(engine::Ref* /*sender*/) {
    // A tap outside the command phase is dropped before anything is sent.
    if (getBattleScenePhase() != BattleScenePhaseCommand) return;
    // The cast skips units of other kinds, and units without a banner are passed over as well.
    for (Unit* u : getUnitArray())
        if (auto* unit = dynamic_cast<BattleUnit*>(u); unit && unit->getBanner()) unit->getBanner()->stopBannerBounce();
    const RT::Hashtable orders = OrdersTable::write(board_.buildOrders());
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("BattleScene", "SubmittingMove"), true);
    // The round number goes with the orders. onMatchMakeTurn takes the answer and, on success,
    // removes the busy layer put up just before.
    ServerLib::getInstance()->callMatchMakeTurn(getMatchID(), orders, getRoundNum(), this,
                                                engine::callfuncO_selector(&BattleScene::onMatchMakeTurn));
}

// Code 1 brings only status, time and unread count, so the scene locks submitting and shows the
// status label. Code 2 brings a resolved round, which is loaded and played through endTurn. Other
// codes show a message whose OK leads to the main menu.
void BattleScene::onMatchMakeTurn(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    PlayerStatLayer* profile = PlayerStatLayer::sharedLayer();
    switch (op->returnCode) {
        case 1:
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            setSubmitEnabled(false);
            setStatusLabelVisible(true);
            // In these two tutorial steps the marker, bar and text are hidden once the orders are
            // in. Each may be null, and the casts give the braced list the single element type it
            // needs.
            if (tutorial_.step == 4 || tutorial_.step == 9) {
                for (engine::Node* n : {getTutorialMarker(0), static_cast<engine::Node*>(getTutorialBar()),
                                        static_cast<engine::Node*>(getTutorialTextLabel())})
                    if (n) n->setVisible(false);
            }
            readTurnReply(operation, false);
            if (Faction* owner = getOwnerFaction()) owner->latestRoundSeen = true;
            profile->updateMatchWithNewStatus(getMatchID(), static_cast<MatchStatus>(getMatchStatus()));
            return;
        case 2:
            // Checked before anything is read, so an incomplete answer leaves the held round
            // untouched. The busy layer stays up, because the refresh that follows takes it down.
            if (!hasRoundStates(parametersOf(op))) {
                refreshForMissingRoundStates("make-turn", op->returnCode);
                return;
            }
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            readTurnReply(operation, true);
            profile->updateMatchWithNewStatus(getMatchID(), static_cast<MatchStatus>(getMatchStatus()));
            // The scene is set back to the state before the round, and endTurn goes on from there;
            // readTurnReply must have stored that state first.
            reloadRoundData(turns_.previousRoundState);
            endTurn();
            return;
        default:
            replies_.show(op->returnCode, {toMainMenu(-5, {"BattleScene", "ErrorMakeTurnGameEnded"}),
                                           toMainMenu(-4, {"BattleScene", "ErrorMakeTurnInvalidMove"}), kMatchNotOwned,
                                           kMatchNotFound, toMainMenu(ReplyCase::kOtherCodes, kMakeTurnError)});
            return;
    }
}

// --- the second brigade ---

void BattleScene::deploymentAreaTapped(engine::Ref* sender) {
    // Ignored while a unit is selected or the banners can't be tapped, so the picker does not open
    // in the middle of another choice.
    if (getSelectedUnit() || !canTapUnitBanners()) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    // The button's tag is handed to the picker, which later supplies the slot and area ids that
    // deploySecondBrigade sends.
    BrigadeSelectionLayer* picker = BrigadeSelectionLayer::create(this, button->getTag());
    if (!picker) return;
    picker->ignoreAnchorPointForPosition(false);
    picker->setAnchorPoint({0.5f, 0.5f});
    picker->setPosition(winSize_.width / 2, winSize_.height / 2);
    engine::Node* parent = getParent() ? getParent() : this;
    parent->addChild(picker, kBrigadePickerZ);
}

void BattleScene::deploySecondBrigade(BrigadeSelectionLayer* picker) {
    if (!picker) return;
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("BattleScene", "DeployingBrigade"), true);
    ServerLib::getInstance()->callMatchDeployBrigade(getMatchID(), picker->getDeploymentSlotID(),
                                                     picker->getDeploymentAreaID(), this,
                                                     engine::callfuncO_selector(&BattleScene::onMatchDeployBrigade));
    // Comes last because the request reads the slot and area from the picker, and removing it may
    // free it.
    picker->removeFromParentAndCleanup(true);
}

// Codes 1 and 2 are handled alike: both must carry the round states, and both load the previous
// state and play the round through endTurn.
void BattleScene::onMatchDeployBrigade(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    switch (op->returnCode) {
        case 1:
        case 2:
            if (!hasRoundStates(parametersOf(op))) {
                refreshForMissingRoundStates("deploy-brigade", op->returnCode);
                return;
            }
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            removeDeploymentAreaButtons();
            readTurnReply(operation, true);
            board_.secondBrigadeDeployed = true;
            reloadRoundData(turns_.previousRoundState);
            // The replay's end raises it again.
            board_.setRoundNum(getRoundNum() - 1);
            endTurn();
            PlayerStatLayer::sharedLayer()->updateMatchWithNewStatus(getMatchID(),
                                                                     static_cast<MatchStatus>(getMatchStatus()));
            return;
        default:
            replies_.show(op->returnCode, {toMainMenu(-4, {"Multiplayer", "ErrorMatchGameEnded"}), kMatchNotOwned,
                                           kMatchNotFound, toMainMenu(ReplyCase::kOtherCodes, kMakeTurnError)});
            return;
    }
}

// Rebuilding from missing tables would empty the battle; the server's own
// state is asked for instead.
void BattleScene::refreshForMissingRoundStates(const char* answer, int returnCode) {
    // Leaves the held state alone and keeps the screen covered with a new busy text;
    // onMatchGetRefresh then replaces the whole match state and uncovers the screen.
    engine::platform::logf(LogLevel::Warn, kTag, "%s answer %d without its round states; refreshing", answer,
                           returnCode);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("BattleScene", "CheckingForUpdates"), true);
    ServerLib::getInstance()->callMatchGetRefresh(getMatchID(), this,
                                                  engine::callfuncO_selector(&BattleScene::onMatchGetRefresh));
}

// --- status and refresh ---

void BattleScene::onMatchGetStatus(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    switch (op->returnCode) {
        case 1: {
            const StatusReply reply = StatusReply::read(parametersOf(op));
            // Removed on any successful status answer, whether or not the status has changed.
            removeRoundEndedBubble();
            // An unchanged status ends the check here. Otherwise the full match is requested and
            // the busy layer is left up on purpose, since onMatchGetRefresh removes it.
            if (reply.matchStatus == getMatchStatus()) {
                KVGlobals::removeBusyLayerFromFirstSceneParent(this);
                return;
            }
            ServerLib::getInstance()->callMatchGetRefresh(getMatchID(), this,
                                                          engine::callfuncO_selector(&BattleScene::onMatchGetRefresh));
            return;
        }
        default: replies_.show(op->returnCode, kMatchRequestFailed); return;
    }
}

// Replaces the held match with the server's copy. A failed answer returns before any field is
// written, so the old state survives; on success the fields are all set before endLoadSequence
// runs.
void BattleScene::onMatchGetRefresh(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    switch (op->returnCode) {
        case 1: break;
        default: replies_.show(op->returnCode, kMatchRequestFailed); return;
    }

    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    PlayerStatLayer* profile = PlayerStatLayer::sharedLayer();
    const MatchTable match = MatchTable::readReply(parametersOf(op), profile->getPlayerID());
    matchId_ = match.matchId;
    setMatchStatus(match.matchStatus);
    secondsRemaining_ = match.secondsRemaining;
    timeRemainUpdateTime_ = static_cast<int>(engine::platform::wallSeconds());
    rewardPending_ = match.isRewardPending();
    // Set directly, without the comparison in fetchChatWhenUnreadChanged, because this reply
    // already brings the chat with it.
    unreadMessages_ = match.unreadChatCount;
    updateUnreadMessagesIndicator();
    turns_.currentRoundState = match.currentRoundState;
    turns_.previousRoundState = match.previousRoundState;
    turns_.roundLog = match.roundLog;
    // Orders the server still holds are restored here, whereas a turn reply clears them.
    turns_.pendingOrders = match.pendingOrders;
    // Must be read before setRoundNum overwrites it, as the check further down compares it with
    // the round in the reply.
    const int heldRound = getRoundNum();
    board_.setRoundNum(match.roundNumber);
    updateRoundLabel();
    chat_ = match.chat;
    // A stable sort keeps messages that compare equal in the order the reply gave them.
    std::stable_sort(chat_.begin(), chat_.end(), ChatMessage::newestFirst);
    deltaChat_.clear();
    // Marks the latest round as unseen when the match has status 3 or the round has moved: held 4
    // and received 5 clears the flag, while 4 and 4 with another status leaves it.
    if (match.matchStatus == 3 || match.roundNumber != heldRound)
        if (Faction* owner = getOwnerFaction()) owner->latestRoundSeen = false;
    endLoadSequence();
    profile->updateMatchWithNewStatus(getMatchID(), static_cast<MatchStatus>(getMatchStatus()));
    profile->updateMatchWithNewUnreadMessageCount(getMatchID(), getUnreadMessages());
}

// --- the reward ---

void BattleScene::onMatchCollectReward(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    // Posted before the return code is looked at, so observers are told even when collecting
    // fails.
    engine::NotificationCenter::getInstance()->postNotification("MatchConcluded", nullptr);
    switch (op->returnCode) {
        default:
            // When show reports that it has handled the code, nothing else happens and the reward
            // stays pending, so accepting again can retry. Past this point only code 1 clears the
            // flag.
            if (replies_.show(op->returnCode)) return;
            // Collected: coming back to the battle does not collect again.
            if (op->returnCode == 1) rewardPending_ = false;
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            // Types 1 and 5 stay on the battle, matching removeWinLossScreen; the others leave for
            // the main menu.
            if (getMatchType() != 1 && getMatchType() != 5) returnToMainMenuScene(nullptr);
            return;
    }
}
