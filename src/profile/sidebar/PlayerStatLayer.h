#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "profile/PlayerProfile.h"
#include "ui/ListScroller.h"
#include "ui/ScreenFactory.h"

namespace engine {
class Sprite;
class LabelTTF;
}  // namespace engine
class TouchCaptureLayerColor;

// The main-menu sidebar: one layer for the whole run, made at start-up. It
// shows the run's PlayerProfile and answers for it under the profile's names,
// so screens reach the account through sharedLayer().
//
// The sidebar itself: the company banner, the commander name and two columns
// of buttons that scroll with a kinetic, spring-bounded motion. The same
// layer moves from one main-menu scene to the next and rebuilds its contents
// on every entry.
class PlayerStatLayer : public engine::Layer {
public:
    // The buttons; each is a sprite tagged with its id.
    enum PSLButtonIDs {
        PSLButtonNone = 0,
        PSLButtonGooglePlay = 11,
        PSLButtonForum = 12,
        PSLButtonFacebook = 13,
        PSLButtonTwitter = 14,
        PSLButtonFeedback = 15,
        PSLButtonOptions = 16,
        PSLButtonLogOut = 17,
        PSLButtonMultiplayer = 21,
        PSLButtonCampaign = 22,
        PSLButtonCodex = 25,
        PSLButtonStore = 27,
        PSLButtonQXA = 30,
        PSLButtonVorks = 31,
        PSLButtonCompanyBanner = 102,
    };
    // The outline of the current screen's button, on that button.
    static constexpr int kSelectedOutlineTag = 333;
    static constexpr int kTouchPriority = -200;
    static constexpr int kTutorialLockPriority = -100000;
    static constexpr int kTutorialLockZOrder = 0x7ffffffa;
    static constexpr float kScrollInterval = ListScroller::kGlideInterval;

    static PlayerStatLayer* sharedLayer();
    // Drops the singleton and resets the profile (tests).
    static void purgeSharedLayer();

private:
    // The run's profile, taken once: the run made it before this layer and
    // ends it after. Declared ahead of the names below that alias its
    // fields.
    PlayerProfile& profile_ = PlayerProfile::sharedProfile();

public:
    // The run's profile; purgeSharedLayer resets it with the layer.
    PlayerProfile& profile() const { return profile_; }

    void setSceneTarget(SceneTarget target, int data) { profile().setSceneTarget(target, data); }
    SceneTarget getSceneTarget() const { return profile().getSceneTarget(); }
    int getSceneTargetData() const { return profile().getSceneTargetData(); }

    const std::string& getCommanderName() const { return profile().getCommanderName(); }
    void setCommanderName(const std::string& name) { profile().setCommanderName(name); }
    int getPlayerID() const { return profile().getPlayerID(); }
    void setPlayerID(int id) { profile().setPlayerID(id); }
    int getNation() const { return profile().getNation(); }
    void setNation(int nation) { profile().setNation(nation); }
    int getSilver() const { return profile().getSilver(); }
    void setSilver(int silver) { profile().setSilver(silver); }
    int getCrests() const { return profile().getCrests(); }
    void setCrests(int crests) { profile().setCrests(crests); }
    int getFavourForNation(int nation) const { return profile().getFavourForNation(nation); }
    void setFavourForNation(int favour, int nation) { profile().setFavourForNation(favour, nation); }
    int getPlayerLevel() const { return profile().getPlayerLevel(); }
    void setPlayerLevel(int level) { profile().setPlayerLevel(level); }
    int getPlayerXP() const { return profile().getPlayerXP(); }
    void setPlayerXP(int xp) { profile().setPlayerXP(xp); }

    // The profile's account lists and values, which screens read directly.
    std::vector<Brigade>& brigades = profile_.brigades;
    std::vector<BrigadeType>& brigadeTypes = profile_.brigadeTypes;
    std::vector<Division>& divisions = profile_.divisions;
    std::vector<Contract>& contracts = profile_.contracts;
    int& completedSkirmishes = profile_.completedSkirmishes;
    int& secondsToSkirmishReset = profile_.secondsToSkirmishReset;
    int& secondsToMinorContractReset = profile_.secondsToMinorContractReset;
    std::vector<MatchSummary>& matchSummaries = profile_.matchSummaries;
    int& randomChallengesInProgress = profile_.randomChallengesInProgress;
    std::vector<std::string>& purchasedProductIds = profile_.purchasedProductIds;
    bool& hasPremiumPurchase = profile_.hasPremiumPurchase;
    std::map<std::string, std::set<int>>& purchasableItems = profile_.purchasableItems;
    BannerData& companyBanner = profile_.companyBanner;
    std::vector<BrigadeRecruitable>& recruitableBrigades = profile_.recruitableBrigades;
    std::vector<int>& traitIds = profile_.traitIds;
    std::string& linkedFacebookId = profile_.linkedFacebookId;
    int& statRequestsInFlight = profile_.statRequestsInFlight;
    int& matchListRequestsInFlight = profile_.matchListRequestsInFlight;

    Brigade* getBrigadeWithID(int progressId) { return profile().getBrigadeWithID(progressId); }
    BrigadeType* getBrigadeTypeWithID(int brigadeTypeId) { return profile().getBrigadeTypeWithID(brigadeTypeId); }
    Division* getDivisionWithID(int divisionId) { return profile().getDivisionWithID(divisionId); }
    Contract* getContractWithID(int contractId) { return profile().getContractWithID(contractId); }
    int getContractsUpdateTime() const { return profile().getContractsUpdateTime(); }
    int getMatchSummariesServerTime() const { return profile().getMatchSummariesServerTime(); }

    bool getBannerItemUnlock(int itemType, int itemId) const { return profile().getBannerItemUnlock(itemType, itemId); }
    void addBannerItemUnlock(int itemType, int itemId) { profile().addBannerItemUnlock(itemType, itemId); }
    bool getProductPurchased(const char* productId) const { return profile().getProductPurchased(productId); }
    void addProductPurchasedID(const std::string& productId) { profile().addProductPurchasedID(productId); }

    // Requests to answer and turns to play; 0 while logged out.
    int getApplicationBadgeCountToDisplay() const;
    int getMultiplayerBadgeCountToDisplay() const;
    // Achievements have no service on this platform.
    void updateGameCenterAchievements() {}
    void updateGameCenterFavourAchievements() {}

    void updateMatchWithNewStatus(int matchId, MatchStatus status) {
        profile().updateMatchWithNewStatus(matchId, status);
    }
    void updateMatchWithNewUnreadMessageCount(int matchId, int count) {
        profile().updateMatchWithNewUnreadMessageCount(matchId, count);
    }

    // Reply parsers: each takes the SentOperation of its request, stores its
    // answer in the profile and answers whether it did: false for a failed
    // reply and for a success the parser refuses (the profile unchanged).
    //
    // On success also logs out of a Facebook session that is not the
    // account's linked one, and locks or frees the sidebar for the tutorial
    // state.
    bool storeDataFromRetrieveStat(engine::Ref* sentOperation);
    // storeDataFromRetrieveStat as the stat request's callback.
    void OnRetrieveStat(engine::Ref* sentOperation);
    // On success posts "MatchmakingGameListUpdated" and asks for the player
    // stats unless a stat request is in flight.
    bool storeDataFromMatchMakingGameListRefresh(engine::Ref* sentOperation);
    // On success posts "ContractsUpdated".
    bool storeDataFromRetrieveContracts(engine::Ref* sentOperation);
    // A refusal (-1) empties the list and still answers false.
    bool storeDataFromRetrievePurchasedProducts(engine::Ref* sentOperation);
    // Callers call these two on success only.
    bool storeDataFromRetrieveBanner(engine::Ref* sentOperation);
    bool storeDataFromRetrieveBannerItems(engine::Ref* sentOperation);
    bool storeDataFromGetAllPurchasableItems(engine::Ref* sentOperation);
    bool storeDataFromRecruitBrigade(engine::Ref* sentOperation);
    bool storeDataFromGetTraitsList(engine::Ref* sentOperation);

    int getStatUpdateTime() const { return profile().getStatUpdateTime(); }
    void setStatUpdateTime(int seconds) { profile().setStatUpdateTime(seconds); }
    int getMatchSummariesUpdateTime() const { return profile().getMatchSummariesUpdateTime(); }
    int getLodestoneToSilverValue() const { return profile().getLodestoneToSilverValue(); }
    int getSilverToLodestoneValue() const { return profile().getSilverToLodestoneValue(); }

    int& tutorialState = profile_.tutorialState;
    bool getRenown() const { return profile().getRenown(); }
    void setHasCompletedCampaign(int completed) { profile().setHasCompletedCampaign(completed); }

    // Reads the banner's sigil and colour lists into the profile, sizes the
    // sidebar by its background and starts counting the requests in flight.
    bool init() override;
    ~PlayerStatLayer() override;

    // Empties the match list and sets its server time to 0 (before the whole
    // list is asked for, and on the way back to the login screen).
    void clearMatchSummaries() { profile().clearMatchSummaries(); }
    // Moves every scrolling node up by the top edge of the first one.
    void resetScrollOffsets();

    // Asks for the changes to the match list when the player is logged in,
    // a list is held (its server time above 0) and no list request is in
    // flight; the answer comes back to OnMatchMakingGameListRefreshSilent.
    void updateMatchMakingGameListRefreshSilent();
    // Stores a successful answer; a failure shows nothing.
    void OnMatchMakingGameListRefreshSilent(engine::Ref* sentOperation);

    // --- the sidebar ---
    // Rebuilds the banner picture on the banner button.
    void refreshBanner();
    // Outlines that button as the current screen's; nothing for an id the
    // sidebar has no child of.
    void setSelectedButton(int buttonId);
    int getSelectedButton() const { return selectedButton_; }
    // Dims the sidebar and swallows its touches in tutorial state 300;
    // unlocks it in any other.
    void checkTutorialDisableInput();
    bool isTutorialLocked() const { return tutorialLock_ != nullptr; }

    // Layout: the node goes under the cursor y, centred on x (or anchored
    // on its top left, after an indent), and y moves below it. Each node
    // joins the scroll list at z 1.
    void addNodeCenterForScroll(engine::Node* node, float x, float& y, float gap);
    void addNodeCenterForScroll(engine::Node* node, float x, float& y, float topGap, float bottomGap);
    // A row of two buttons meeting in the middle.
    void addNodeColumnForScroll(int leftButtonId, int rightButtonId, float& y);
    void addNodeLeftForScroll(engine::Node* node, float x, float indent, float& y, float topGap, float bottomGap);

    // The scroll update's scheduled flag is the scroller's glide flag, kept
    // as the scroller schedules and unschedules the update through these.
    using Layer::schedule;
    void schedule(engine::SEL_Schedule selector, float interval) override;
    void unschedule(engine::SEL_Schedule selector) override;
    bool isScrolling() const { return scroller_.isGliding(); }
    float getVelocity() const { return scroller_.velocity(); }
    void updateScrollingButtons(float dt);

    void onEnter() override;
    // Nothing: a sidebar taken out of a scene keeps its scroll update.
    void cleanup() override {}
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    // The exit prompt, in the running scene only. Never handled, so the
    // handlers behind the sidebar get the key too.
    bool keyBackClicked() override;

    // The prompts' confirmations.
    void onForumsPromptYes(engine::Ref* sender);
    void onFacebookPromptYes(engine::Ref* sender);
    void onTwitterPromptYes(engine::Ref* sender);
    void onFeedbackPromptYes(engine::Ref* sender);
    void onLogOutPromptYes(engine::Ref* sender);
    void onQXAPromptYes(engine::Ref* sender);
    void onVorksPromptYes(engine::Ref* sender);
    // Ends the director: the program ends.
    void exitVorks(engine::Ref* sender);

private:
    PlayerStatLayer();

    void rebuildContents();
    engine::Sprite* makeButton(int buttonId);
    engine::Sprite* buttonUnderTouch(engine::Touch* touch) const;
    void setButtonImage(engine::Sprite* button, bool selected);
    void unhighlightButtons();
    void moveScrollNodes(float dy);
    void addScrollNode(engine::Node* node);
    void runButtonAction(int buttonId);
    void openScreen(int buttonId, ScreenFactory::SidebarScreen screen);
    void prompt(const char* key, engine::SEL_CallFuncO onYes, bool feedback = false);

    void onRetrieveStatStart(engine::Ref* sender);
    void onRetrieveStatEnd(engine::Ref* sender);
    void onMatchmakingGameListStart(engine::Ref* sender);
    void onMatchmakingGameListEnd(engine::Ref* sender);

    engine::Size window_;
    float uiScale_ = 1.0f;
    // Its items are children too.
    ListScroller scroller_;
    float leftColumnX_ = 0;
    float rightColumnX_ = 0;
    std::vector<engine::Sprite*> buttons_;
    int selectedButton_ = PSLButtonNone;
    engine::Sprite* background_ = nullptr;
    std::vector<engine::Sprite*> highlighted_;
    engine::LabelTTF* pullDownLabel_ = nullptr;
    TouchCaptureLayerColor* tutorialLock_ = nullptr;

    std::map<int, std::string> unselectedImages_;
    std::map<int, std::string> selectedImages_;
};
