#pragma once

#include <string>
#include <vector>

#include "engine/Callbacks.h"
#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"
#include "ui/ReplyOutcomes.h"
#include "lobby/MultiplayerSelectFriendLayer.h"
#include "profile/MatchSummary.h"

namespace engine {
class Array;
class LayerColor;
class MenuItemSprite;
class Scene;
class Sprite;
}  // namespace engine
class ClippingLayer;
class MultiplayerChallengeTypeLayer;
class Tab;
class DissolveCurtain;
class TouchCaptureLayerColor;

// The tabs of the match list; a tab's tag is its value.
enum GamesFilter : int {
    GamesFilterInProgress = 0,  // requests to answer and my turns
    GamesFilterWaiting = 1,     // my requests and the opponent's turns
    GamesFilterCompleted = 2,   // everything else
};

// The multiplayer lobby beside the sidebar: the player's matches in three
// tabs by state, with accept, decline, retract and view on the rows, a
// refresh, and new challenges through the challenge-type popup and the
// opponent choice. A viewed match is fetched and pushed as the battle; when
// the battle pops itself the list and (after a concluded match) the
// statistics are fetched again, and the rating prompt may follow.
//
// Touches: priority -40, swallowing every touch; the buttons and tabs -41.
// The list scrolls everywhere but on the top bar.
class MultiplayerLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -40;
    static constexpr int kMenuPriority = -41;
    static constexpr int kNoMatchesTag = 91485;
    static constexpr int kDissolveActionTag = 95151;
    static constexpr int kRowZ = 15;
    static constexpr int kSelectFriendZ = 50;
    static constexpr int kChallengePopupZ = 150;
    static constexpr int kDissolveZ = 100;
    static constexpr int kPromptBytes = 255;
    static constexpr float kFade = 0.15f;

    // Which statuses a tab keeps; a status outside 1 to 4 is a completed one.
    static bool tabKeepsStatus(GamesFilter tab, int status);
    // The player's matches of the tab, in the tab's order.
    static std::vector<MatchSummary> matchesOfTab(const std::vector<MatchSummary>& all, GamesFilter tab);

    // A match id above 0 is fetched and opened once the screen shows; -1 none.
    static MultiplayerLayer* create(int matchIDToOpen);
    ~MultiplayerLayer() override;
    bool initWithMatch(int matchIDToOpen);

    // The match still to be opened on entry, -1 for none.
    int getMatchId() const { return matchToOpen_; }
    std::string describe() const override;

    // --- what the screen shows ---
    GamesFilter getCurrentTab() const { return currentTab_; }
    const std::vector<Tab*>& getTabs() const { return tabs_; }
    Tab* getTab(GamesFilter tab) const;
    const std::vector<engine::Node*>& getRows() const { return rows_; }
    const std::vector<MatchSummary>& getShownMatches() const { return shownMatches_; }
    const MatchSummary& getSelectedMatch() const { return selectedMatch_; }
    engine::Array* getAcceptButtons() const { return acceptButtons_; }
    engine::Array* getDeclineButtons() const { return declineButtons_; }
    engine::Array* getRetractButtons() const { return retractButtons_; }
    engine::Array* getViewButtons() const { return viewButtons_; }
    engine::MenuItemSprite* getRandomButton() const { return randomButton_; }
    engine::MenuItemSprite* getChallengeButton() const { return challengeButton_; }
    engine::MenuItemSprite* getRefreshButton() const { return refreshButton_; }
    engine::Sprite* getTopBar() const { return topBar_; }
    ClippingLayer* getListArea() const { return listArea_; }
    TouchCaptureLayerColor* getDissolveLayer() const { return dissolveLayer_; }
    const std::vector<engine::LayerColor*>& getDissolveTiles() const;
    MultiplayerSelectFriendLayer* getSelectFriendLayer() const { return selectFriendLayer_; }
    MultiplayerChallengeTypeLayer* getChallengeTypeLayer() const { return challengePopup_; }
    int getPendingReplies() const { return pendingReplies_; }
    bool isBattlePushed() const { return battlePushed_; }
    bool isStatisticsStale() const { return statisticsStale_; }
    bool isRatingDue() const { return ratingDue_; }
    engine::Scene* getKeptBattle() const { return keptBattle_; }
    const ListScroller& scroller() const { return scroller_; }

    // --- tabs, buttons and rows ---
    void selectTab(GamesFilter tab, float moveDuration, bool force);
    void tabTapped(engine::Ref* tab);
    void randomOpponentTapped(engine::Ref* sender);
    void challengeTapped(engine::Ref* sender);
    void refreshMatchesCanTimeout(engine::Ref* sender);
    void OnMatchMakingGameListCanTimeout(engine::Ref* operation);

    void onDeclineMatchPrompt(engine::Ref* box);
    void onRetractMatchPrompt(engine::Ref* box);
    void onBattleMatchPrompt(engine::Ref* box);
    void OnMatchMakingGameDecline(engine::Ref* operation);
    void OnMatchMakingGameRetract(engine::Ref* operation);
    void OnMatchGet(engine::Ref* operation);
    void OnEnterLoadBattleSceneDelayed();
    void removeBusyLayerFromRunningScene(engine::Ref* box);
    void returnToLoginScene(engine::Ref* box);

    // --- the silent refresh ---
    void refreshMatches(engine::Ref* sender = nullptr);
    void OnMatchMakingGameList(engine::Ref* operation);
    void OnRetrieveStat(engine::Ref* operation);

    // --- notifications ---
    void OnMatchmakingGameListUpdated(engine::Ref* object);
    void OnMatchmakingGameListStart(engine::Ref* object);
    void OnMatchmakingGameListEnd(engine::Ref* object);
    void OnMatchmakingGameListTimeout(engine::Ref* object);
    void OnMatchConcluded(engine::Ref* object);

    // --- the opponent choice and the challenge popup ---
    void fadeInSelectFriendLayer(OpponentType mode, const std::string& name, int requestId);
    void midTransitionToSelectFriendLayer();
    void endTransitionToSelectFriendLayer();
    void fadeOutSelectFriendLayer();
    void midTransitionFromSelectFriendLayer();
    void endTransitionFromSelectFriendLayer();
    void showDissolve();
    void hideDissolve();
    void onSelectFriendLayerOK(engine::Ref* screen);
    void onSelectFriendLayerCancel(engine::Ref* screen);
    void onSelectFriendLayerRetrieveError(engine::Ref* screen);

    void onSelectChallengeTypeNamed(engine::Ref* popup);
    void onSelectChallengeTypeZKN(engine::Ref* popup);
    void onSelectChallengeTypeFacebook(engine::Ref* popup);
    void onSelectChallengeTypeCancel(engine::Ref* popup);
    void openChosenOpponentChoice();
    void endCloseChallengeTypeLayer();

    // --- entering ---
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onEnterPart2();

    // --- touches ---
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void updateScrollingButtons(float elapsed);
    engine::Sprite* getTappedButton(engine::Touch* touch) const;
    void highlightButton(engine::Sprite* button);
    void unhighlightAllButtons();

private:
    MultiplayerLayer();
    bool inTouchArea(const engine::Touch* touch) const;
    void tapAt(engine::Touch* touch);
    // A decline or a retract answered: the list again, or the error of its
    // code; -4 (retracted too soon) has its own text only for a retract.
    void onRowAnswer(engine::Ref* operation, const char* failedKey, const char* tooSoonKey);
    void promptForRow(const std::string& key, engine::SEL_CallFuncO yes);
    // The box of a list refresh that failed, over the busy layer as it is.
    static ReplyCase listFailed();
    void busy(const std::string& text, bool animation = true);
    void refreshDone();
    void pushBattle(engine::Scene* battle);
    void keepBattle(engine::Scene* battle);
    // The scene the lobby is in is the one the director shows (not one in
    // a transition).
    bool isOnRunningScene() const;
    void pushKeptBattleWhenRunning(float elapsed);
    void closeChallengePopup();
    // Remembers the choice and opens it once the popup has faded.
    void chooseOpponent(OpponentType mode, const std::string& name);
    // The tiles' step, then the next step a fade later; tagged so that a new
    // transition stops it.
    void runDissolveStep(engine::SEL_CallFunc tiles, engine::SEL_CallFunc next);

    float uiScale_ = 1;
    float width_ = 0;
    float height_ = 0;
    float topBarScaledHeight_ = 0;
    GamesFilter currentTab_ = GamesFilterInProgress;
    engine::Sprite* topBar_ = nullptr;  // children
    ClippingLayer* listArea_ = nullptr;
    int pendingReplies_ = 0;
    bool battlePushed_ = false;
    bool statisticsStale_ = false;
    int matchToOpen_ = -1;
    ListScroller scroller_;
    PressTracker presses_;
    std::vector<Tab*> tabs_;
    std::vector<engine::Node*> rows_;
    engine::Array* acceptButtons_ = nullptr;  // retained
    engine::Array* declineButtons_ = nullptr;
    engine::Array* retractButtons_ = nullptr;
    engine::Array* viewButtons_ = nullptr;
    std::vector<MatchSummary> shownMatches_;
    MatchSummary selectedMatch_;
    TouchCaptureLayerColor* dissolveLayer_ = nullptr;
    MultiplayerSelectFriendLayer* selectFriendLayer_ = nullptr;
    MultiplayerChallengeTypeLayer* challengePopup_ = nullptr;
    engine::Scene* keptBattle_ = nullptr;  // retained
    bool ratingDue_ = false;
    bool entryTransitionDone_ = false;
    DissolveCurtain* curtain_ = nullptr;  // child
    engine::MenuItemSprite* randomButton_ = nullptr;
    engine::MenuItemSprite* challengeButton_ = nullptr;
    engine::MenuItemSprite* refreshButton_ = nullptr;
    // The opponent choice the challenge popup asked for, opened once it has faded.
    OpponentType chosenMode_ = OpponentTypeNamed;
    std::string chosenName_;
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&MultiplayerLayer::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&MultiplayerLayer::returnToLoginScene)};
};
