#pragma once

#include <functional>
#include <string>

#include "engine/Layer.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
class Scene;
}

// The start of a session once the player has logged in: the protocol check,
// the catalog patches, the seven account requests and the first screen. The
// account scenes derive from it; after their own login has succeeded they
// send the patch list with OnPatchList as the callback, and the sequence runs
// on them from there, its progress and errors shown over their scene.
class LoginSequence : public engine::Layer {
public:
    // The protocol this client speaks.
    static constexpr int kProtocolVersion = 9;
    // Tutorial states that choose the first screen.
    static constexpr int kStateCommanderName = 100;
    static constexpr int kStateBattleTutorialOne = 200;
    static constexpr int kStateCampaignTutorial = 300;
    static constexpr int kStateBattleTutorialTwo = 400;
    static constexpr int kCampaignTutorialPin = 113;
    static constexpr float kFadeSeconds = 0.6f;
    static constexpr int kAccountRequests = 7;

    // Gives the scene's text boxes back (enabled and shown); the sequence
    // calls it with no sender when one of its boxes is dismissed.
    virtual void enableEditBoxes(engine::Ref* sender);

    // The patch-list answer: protocol check, then a patch for every outdated
    // catalog.
    void OnPatchList(engine::Ref* sender);
    // The account stage once every patch has arrived, else the progress.
    void checkIfPatchingFinished();

    void OnPatchBrigadeRank(engine::Ref* sender);
    void OnPatchIapList(engine::Ref* sender);
    void OnPatchBrigadeList(engine::Ref* sender);
    void OnPatchUnitList(engine::Ref* sender);
    void OnPatchAbilityList(engine::Ref* sender);
    void OnPatchAttachment(engine::Ref* sender);
    void OnPatchDivisionPrice(engine::Ref* sender);
    void OnPatchPlayerLvl(engine::Ref* sender);
    void OnPatchMedalList(engine::Ref* sender);
    void OnPatchTraitsList(engine::Ref* sender);
    void OnPatchAdvisorsList(engine::Ref* sender);

    void OnRetrieveStat(engine::Ref* sender);
    void OnGetContracts(engine::Ref* sender);
    void OnGetAllIAPPurchased(engine::Ref* sender);
    void OnBannerRetrieve(engine::Ref* sender);
    void OnBannerRetrieveItems(engine::Ref* sender);
    void OnMatchMakingGameList(engine::Ref* sender);
    void OnIAPGetPurchasableItems(engine::Ref* sender);
    // Of the same shape; nothing sends their requests.
    void OnRecruitBrigadeShop(engine::Ref* sender);
    void OnTraitListGet(engine::Ref* sender);

    // Replaces the running scene with the first screen the tutorial state
    // chooses.
    void endLoginSequence();
    void checkIfRetrieveCommanderFinished();

    void OnGetBattleTutorialPartOneMatch(engine::Ref* sender);
    void OnGetBattleTutorialPartTwoMatch(engine::Ref* sender);
    void OnGetBattleTutorialPartThreeMatch(engine::Ref* sender);

    // Both take the busy layer off and give the text boxes back; no store
    // page opens.
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void redirectToAppStore(engine::Ref* sender);

    int getExpectedReplies() const { return expectedReplies_; }
    int getRepliesDone() const { return repliesDone_; }
    bool isErrorShown() const { return errorShown_; }

protected:
    // The one-button box over this scene, the screen kept blocked under it.
    void showError(const std::string& text, engine::SEL_CallFuncO onOk = nullptr);
    // The table and key's localized text.
    static std::string text(const char* table, const char* key);

    // A refused session shows ("Login", "TokenInvalid") and stays: every OK
    // gives the login screen back.
    ReplyOutcomes replies_{this,
                           engine::callfuncO_selector(&LoginSequence::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&LoginSequence::removeBusyLayerFromRunningScene),
                           {"Login", "TokenInvalid"}};

private:
    // A patch answer of the catalog: stored and cached on 1, else its box.
    template <class Catalog>
    void onPatch(engine::Ref* sender, const char* errorKey);
    // An account answer: counted when it succeeded and its parser took it,
    // else its box once; a success the parser refused is handled like -1, as
    // is a code the answer has no case for.
    void onAccountReply(engine::Ref* sender, bool success, const std::function<bool()>& parse, const char* errorTable,
                        const char* errorKey);
    void onTutorialMatch(engine::Ref* sender, const char* wrongStateKey, const char* errorKey);
    // Shows the first-error box of the stage; false when one is showing.
    bool claimError();
    void replaceRunningScene(engine::Scene* scene);

    int expectedReplies_ = 0;
    int repliesDone_ = 0;
    bool errorShown_ = false;
};
