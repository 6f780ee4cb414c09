#include "lobby/MultiplayerAddFriendLayer.h"

#include "app/Localization.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "ui/ExtendedEditBox.h"

namespace {

constexpr engine::Color3B kGrey{166, 166, 166};
constexpr engine::Color3B kWhite{255, 255, 255};

std::string text(const char* key) { return Localization()("Multiplayer", key, nullptr); }

using Parts = LobbyScreenParts;

}  // namespace

bool MultiplayerAddFriendLayer::init() {
    if (!Layer::init() || !initFrame()) return false;
    const float s = uiScale_;
    const engine::Size size = getContentSize();
    trackedTouch_ = nullptr;
    addEnabled_ = false;

    float titleY = 0.9f * size.height;
    cancelButton_ = engine::Sprite::create("cancel_btn.png");
    if (cancelButton_) {
        cancelButton_->setAnchorPoint({1, 1});
        cancelButton_->setPosition(0.92f * size.width, 0.9f * size.height);
        addChild(cancelButton_, 20);
        titleY -= cancelButton_->getContentSize().height * cancelButton_->getScale() / 2;
    }
    engine::LabelTTF* title = engine::LabelTTF::create(text("AddFriend"), "nextel.ttf", 20 * s);
    title->setPosition(size.width / 2, titleY);
    title->setColor({80, 40, 0});
    addChild(title, 10);

    addButton_ = engine::Sprite::create("addFriend_btn.png");
    if (addButton_) {
        addButton_->setPosition(size.width / 2, 0.25f * size.height);
        addButton_->setColor(kGrey);
        addChild(addButton_, 20);
    }

    if (!initNameBox(168, size.width / 2, 0.55f * size.height)) return false;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void MultiplayerAddFriendLayer::setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    ok_ = {target, selector};
}

void MultiplayerAddFriendLayer::addFriendTapped() {
    // The cleaned name: a name of blanks is no name, and the parent never
    // gets one with a trailing space or line break.
    if (getFriendName().empty()) return;
    disable();
    call(ok_);
}

void MultiplayerAddFriendLayer::editBoxTextChanged(engine::EditBox* /*box*/, const std::string& changed) {
    Parts::setSpriteImage(addButton_, "addFriend_btn.png");
    addEnabled_ = !cleanName(changed).empty();
    if (addButton_) addButton_->setColor(addEnabled_ ? kWhite : kGrey);
}

void MultiplayerAddFriendLayer::editBoxReturn(engine::EditBox* /*box*/) {
    if (!nameBox_) return;
    const std::string cleaned = cleanName(nameBox_->getText());
    nameBox_->setText(cleaned);
    if (nameBox_->isClosedByReturn() && !cleaned.empty() && enabled_) addFriendTapped();
}

bool MultiplayerAddFriendLayer::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!trackedTouch_) {
        trackedTouch_ = touch;
        ccTouchMoved(touch, event);
    }
    return true;
}

void MultiplayerAddFriendLayer::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_ || !enabled_) return;
    Parts::setSpriteImage(cancelButton_,
                          Parts::inside(touch, cancelButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
    if (addEnabled_)
        Parts::setSpriteImage(addButton_,
                              Parts::inside(touch, addButton_) ? "addFriend_btn_selected.png" : "addFriend_btn.png");
}

void MultiplayerAddFriendLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (touch != trackedTouch_) return;
    engine::RefPtr<MultiplayerAddFriendLayer> keep(this);
    if (enabled_) {
        if (Parts::inside(touch, cancelButton_)) cancelBtnTapped();
        else if (addEnabled_ && Parts::inside(touch, addButton_)) addFriendTapped();
        else if (Parts::inside(touch, nameBox_)) nameBox_->setFocus();
    }
    ccTouchCancelled(touch, event);
}

void MultiplayerAddFriendLayer::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    trackedTouch_ = nullptr;
    if (Parts::inside(touch, cancelButton_)) Parts::setSpriteImage(cancelButton_, "cancel_btn.png");
    if (addEnabled_ && Parts::inside(touch, addButton_)) Parts::setSpriteImage(addButton_, "addFriend_btn.png");
}
