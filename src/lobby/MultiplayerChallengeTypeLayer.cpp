#include "lobby/MultiplayerChallengeTypeLayer.h"

#include "app/FacebookWrapper.h"
#include "app/Localization.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"

namespace {

std::string text(const char* key) { return Localization()("Multiplayer", key, nullptr); }

using Parts = LobbyScreenParts;

}  // namespace

bool MultiplayerChallengeTypeLayer::init() {
    if (!Layer::init() || !initFrame()) return false;
    const float s = uiScale_;
    const engine::Size size = getContentSize();

    engine::LabelTTF* title = engine::LabelTTF::create(text("NewChallenge"), "nextel.ttf", 22 * s);
    title->setAnchorPoint({0.5f, 1});
    title->setPosition(size.width / 2, size.height - 35 * s);
    if (engine::Sprite* stroke = KVGlobals::createStroke(title, 2 * s, {0, 0, 0})) {
        // Made for the title's parent; moved into the title's own space.
        const engine::Size size = title->getContentSize();
        const engine::Point anchor = title->getAnchorPoint();
        stroke->setPosition(stroke->getPosition().x - title->getPosition().x + size.width * anchor.x,
                            stroke->getPosition().y - title->getPosition().y + size.height * anchor.y);
        title->addChild(stroke, -1);
    }
    addChild(title, 10);

    cancelButton_ = engine::Sprite::create("cancel_btn.png");
    if (cancelButton_) {
        cancelButton_->setAnchorPoint({1, 1});
        cancelButton_->setPosition(size.width - 25 * s, size.height - 25 * s);
        addChild(cancelButton_, 20);
    }
    friendsButton_ = engine::Sprite::create("ZKNFriendBtn.png");
    if (friendsButton_) {
        friendsButton_->setPosition(size.width / 2, 0.4f * size.height);
        addChild(friendsButton_, 20);
    }
    facebookButton_ = engine::Sprite::create("FacebookFriendBtn.png");
    if (facebookButton_) {
        facebookButton_->setPosition(size.width / 2, 0.17f * size.height);
        addChild(facebookButton_, 20);
    }

    if (!initNameBox(170, size.width / 2, 0.63f * size.height)) return false;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void MultiplayerChallengeTypeLayer::setNamedCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    named_ = {target, selector};
}
void MultiplayerChallengeTypeLayer::setZKNCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    friends_ = {target, selector};
}
void MultiplayerChallengeTypeLayer::setFacebookCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    facebook_ = {target, selector};
}

void MultiplayerChallengeTypeLayer::zknBtnTapped() {
    disable();
    call(friends_);
}

void MultiplayerChallengeTypeLayer::facebookBtnTapped() {
    disable();
    // Only whether there is a token matters here; it is never shown.
    if (FacebookWrapper::FBSessionKey().empty()) {
        KVGlobals::messageBox(this, text("FacebookLoginNeeded"), "OkBtn.png", "OkBtn_selected.png", this,
                              engine::callfuncO_selector(&MultiplayerChallengeTypeLayer::facebookNotLoggedInTapped));
        KVGlobals::fadeOutRecurse(this, 0);
        return;
    }
    call(facebook_);
}

void MultiplayerChallengeTypeLayer::facebookNotLoggedInTapped(engine::Ref* /*box*/) {
    KVGlobals::fadeToRecurse(this, 0, 255);
    if (nameBox_) nameBox_->setOpacity(0);
    scheduleOnce(engine::schedule_selector(&MultiplayerChallengeTypeLayer::facebookNotLoggedInTappedPart2), 0);
}

void MultiplayerChallengeTypeLayer::facebookNotLoggedInTappedPart2(float /*elapsed*/) {
    if (nameBox_) {
        nameBox_->setOpacity(255);
        nameBox_->setEnabled(true);
    }
    enabled_ = true;
}

void MultiplayerChallengeTypeLayer::editBoxReturn(engine::EditBox* /*box*/) {
    if (!nameBox_) return;
    const std::string cleaned = cleanName(nameBox_->getText());
    nameBox_->setText(cleaned);
    if (!nameBox_->isClosedByReturn() || cleaned.empty() || !enabled_) return;
    disable();
    call(named_);
}

void MultiplayerChallengeTypeLayer::editBoxTextChanged(engine::EditBox* /*box*/, const std::string& /*text*/) {}

bool MultiplayerChallengeTypeLayer::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    ccTouchMoved(touch, event);
    return true;
}

void MultiplayerChallengeTypeLayer::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (!enabled_) return;
    Parts::setSpriteImage(cancelButton_,
                          Parts::inside(touch, cancelButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
    Parts::setSpriteImage(friendsButton_,
                          Parts::inside(touch, friendsButton_) ? "ZKNFriendBtn_Selected.png" : "ZKNFriendBtn.png");
    Parts::setSpriteImage(facebookButton_, Parts::inside(touch, facebookButton_) ? "FacebookFriendBtn_Selected.png"
                                                                                 : "FacebookFriendBtn.png");
}

void MultiplayerChallengeTypeLayer::ccTouchEnded(engine::Touch* touch, engine::Event* /*event*/) {
    if (!enabled_) return;
    engine::RefPtr<MultiplayerChallengeTypeLayer> keep(this);
    if (Parts::inside(touch, cancelButton_)) {
        Parts::setSpriteImage(cancelButton_, "cancel_btn.png");
        cancelBtnTapped();
    } else if (Parts::inside(touch, friendsButton_)) {
        Parts::setSpriteImage(friendsButton_, "ZKNFriendBtn.png");
        zknBtnTapped();
    } else if (Parts::inside(touch, facebookButton_)) {
        Parts::setSpriteImage(facebookButton_, "FacebookFriendBtn.png");
        facebookBtnTapped();
    } else if (Parts::inside(touch, nameBox_)) {
        nameBox_->setFocus();
    }
}

void MultiplayerChallengeTypeLayer::ccTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/) {}
