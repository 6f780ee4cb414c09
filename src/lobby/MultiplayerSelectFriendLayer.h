#pragma once

#include <string>
#include <vector>

#include "engine/Callbacks.h"
#include "engine/Layer.h"
#include "lobby/LobbyScreenParts.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"
#include "ui/ReplyOutcomes.h"
#include "profile/MultiplayerFriend.h"

namespace engine {
class Array;
class MenuItemSprite;
class Sprite;
}  // namespace engine
namespace RT {
class Hashtable;
}
class MultiplayerAddFriendLayer;
class MultiplayerSelectDivisionLayer;
class TouchCaptureLayerColor;

// Who a new challenge goes to, or which challenge is being accepted.
enum OpponentType : int {
    OpponentTypeAccountFriends = 0,
    OpponentTypeFacebookFriends = 1,
    OpponentTypeNamed = 2,
    OpponentTypeRandom = 3,
    OpponentTypeAccept = 4,
};

// The lobby's full-screen step before a challenge: the opponent (a friend
// from a list, a named commander, anybody) and the division, then the
// challenge is sent; or the division with which a received challenge is
// accepted. In the account-friends mode friends are also added and removed.
// The lobby hears of success, cancel and a failed friends list through the
// three callbacks and removes the screen.
//
// Touches: priority -50, swallowing every touch; its menu -55, the division
// picker -53, the dim layer -66 while the add-friend popup (-250) is open.
class MultiplayerSelectFriendLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -50;
    static constexpr int kMenuPriority = -55;
    static constexpr int kDimPriority = -66;
    static constexpr int kFriendTitleTag = 72513;
    static constexpr int kEmptyListTag = 13752;
    static constexpr int kRowZ = 15;
    static constexpr int kPromptBytes = 255;

    // The name is the opponent's in the named and accept modes; the request
    // id the challenge to accept, -1 otherwise.
    static MultiplayerSelectFriendLayer* create(OpponentType mode, const std::string& name, int requestId);
    ~MultiplayerSelectFriendLayer() override;
    bool initWithType(OpponentType mode, const std::string& name, int requestId);

    // Each called with the screen. Targets are not retained: they are the parent.
    void setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setRetrieveErrorCallback(engine::Ref* target, engine::SEL_CallFuncO selector);

    // One friend of a friends-list reply; values of another type read as
    // empty or 0.
    static MultiplayerFriend friendFromReply(const RT::Hashtable& entry, int kind);

    OpponentType getMode() const { return mode_; }
    const std::string& getName() const { return name_; }
    int getRequestId() const { return requestId_; }
    const std::vector<MultiplayerFriend>& getFriends() const { return friends_; }
    const std::vector<engine::Node*>& getRows() const { return rows_; }
    engine::Array* getRemoveButtons() const { return removeButtons_; }
    int getSelectedFriend() const { return selectedFriend_; }
    int getSelectedDivision() const { return selectedDivision_; }
    MultiplayerSelectDivisionLayer* getPicker() const { return picker_; }
    engine::MenuItemSprite* getOKItem() const { return okItem_; }
    engine::MenuItemSprite* getCancelItem() const { return cancelItem_; }
    engine::MenuItemSprite* getAddFriendItem() const { return addFriendItem_; }
    MultiplayerAddFriendLayer* getAddFriendLayer() const { return addFriendLayer_; }
    TouchCaptureLayerColor* getDimLayer() const { return dimLayer_; }
    const ListScroller& scroller() const { return scroller_; }

    void onEnter() override;

    void OnFriendListGetList(engine::Ref* operation);
    void OnFriendListGetListFacebook(engine::Ref* operation);
    void refreshFriendsList();
    void onDivisionSelect(engine::Ref* picker);
    void refreshOKButton();

    void okBtnTapped(engine::Ref* sender);
    void okBtnTappedPart2(engine::Ref* box);
    void OnMatchMakingRequest(engine::Ref* operation);
    void OnMatchMakingGameAccept(engine::Ref* operation);
    void refreshData();
    void OnRetrieveStat(engine::Ref* operation);
    void OnMatchMakingGameList(engine::Ref* operation);
    // Ends a sent challenge: the OK callback runs the first time only.
    void challengeOK(engine::Ref* box);
    void refreshStats(engine::Ref* box);
    void OnRetrieveStat2(engine::Ref* operation);

    void fadeInAddFriendLayer(engine::Ref* sender);
    void OnAddFriendLayerOK(engine::Ref* popup);
    void OnAddFriendLayerCancel(engine::Ref* popup);
    void endFadeOutAddFriendLayer();
    void onRemoveFriendConfirm(engine::Ref* box);
    void OnFriendListAdd(engine::Ref* operation);
    void OnFriendListRemove(engine::Ref* operation);

    void cancelBtnTapped(engine::Ref* sender);
    void retrieveError(engine::Ref* box);
    void removeBusyLayerFromRunningScene(engine::Ref* box);
    void returnToLoginScene(engine::Ref* box);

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
    using Callback = LobbyScreenParts::Callback;
    MultiplayerSelectFriendLayer();
    void call(const Callback& callback) { callback(this); }
    void onFriendsReply(engine::Ref* operation, int kind);
    // An add or a remove answered: the list again, or the error of its code.
    void onFriendListChange(engine::Ref* operation, const char* selfError, const char* listError,
                            const char* otherError);
    void showBusy(const std::string& text);
    void tapAt(engine::Touch* touch);
    void selectRow(int index);

    float uiScale_ = 1;
    float width_ = 0;
    float height_ = 0;
    float topBarHeight_ = 0;
    float rowWidth_ = 0;
    OpponentType mode_ = OpponentTypeAccountFriends;
    std::string name_;
    int requestId_ = -1;
    Callback ok_;
    Callback cancel_;
    Callback retrieveError_;
    ListScroller scroller_;
    PressTracker presses_;
    std::vector<engine::Node*> rows_;         // children
    engine::Array* removeButtons_ = nullptr;  // retained
    std::vector<MultiplayerFriend> friends_;
    int selectedFriend_ = -1;
    int selectedDivision_ = -1;
    int pendingReplies_ = 0;
    bool challengeDone_ = false;
    std::string friendInWork_;
    MultiplayerAddFriendLayer* addFriendLayer_ = nullptr;  // child while open
    TouchCaptureLayerColor* dimLayer_ = nullptr;
    engine::Sprite* topBar_ = nullptr;
    engine::MenuItemSprite* okItem_ = nullptr;
    engine::MenuItemSprite* cancelItem_ = nullptr;
    engine::MenuItemSprite* addFriendItem_ = nullptr;
    MultiplayerSelectDivisionLayer* picker_ = nullptr;
    ReplyOutcomes replies_{this,
                           engine::callfuncO_selector(&MultiplayerSelectFriendLayer::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&MultiplayerSelectFriendLayer::returnToLoginScene)};
};
