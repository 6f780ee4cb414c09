#include "lobby/MultiplayerChallengeTypeLayer.h"

#include "app/FacebookWrapper.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"

namespace {

std::string text(const char* key) { return Localization()("Multiplayer", key, nullptr); }

void showImage(engine::Sprite* sprite, const char* file) {
    if (!sprite) return;
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file))
        sprite->setTexture(texture);
}

bool inside(const engine::Touch* touch, const engine::Node* node) {
    if (!node || !node->getParent()) return false;
    return node->boundingBox().containsPoint(node->getParent()->convertToNodeSpace(touch->getLocation()));
}

}  // namespace

MultiplayerChallengeTypeLayer* MultiplayerChallengeTypeLayer::create() {
    auto* layer = new MultiplayerChallengeTypeLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

MultiplayerChallengeTypeLayer::~MultiplayerChallengeTypeLayer() {
    removeAllChildren();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

std::string MultiplayerChallengeTypeLayer::cleanName(const std::string& text) {
    std::string cleaned;
    for (char c : text)
        if (c != '\r' && c != '\n') cleaned += c;
    KVGlobals::trim(cleaned, " \t\r\n");
    return cleaned;
}

bool MultiplayerChallengeTypeLayer::init() {
    if (!Layer::init()) return false;
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = uiScale_;
    engine::Sprite* backing = engine::Sprite::create("popup_frame_square.png");
    if (!backing) return false;
    const engine::Size size = backing->getContentSize();
    backing->setPosition(size.width / 2, size.height / 2);
    addChild(backing, 0);
    setContentSize(size);
    ignoreAnchorPointForPosition(false);
    enabled_ = true;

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

    engine::Scale9Sprite* field = engine::Scale9Sprite::create("multiplayer_challenge_commanderName_field.png");
    if (!field) return false;
    nameBox_ = ExtendedEditBox::create({170 * s, 22 * s}, field);
    if (!nameBox_) return false;
    nameBox_->setAnchorPoint({0.5f, 0.5f});
    nameBox_->setPosition(size.width / 2, 0.63f * size.height);
    nameBox_->setFontColor({255, 255, 255});
    nameBox_->setPlaceHolder("    " + text("CommanderName"));
    nameBox_->setPlaceholderFontColor({166, 166, 166});
    nameBox_->setText("");
    nameBox_->setMaxLength(kMaxNameLength);
    nameBox_->setReturnType(engine::kKeyboardReturnTypeGo);
    nameBox_->setInputMode(engine::kEditBoxInputModeSingleLine);
    nameBox_->setAutoCorrectType(1);
    nameBox_->setHandlerPriority(kNameBoxPriority);
    nameBox_->setDelegate(this);
    addChild(nameBox_, 20);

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
void MultiplayerChallengeTypeLayer::setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    cancel_ = {target, selector};
}

std::string MultiplayerChallengeTypeLayer::getOpponentName() const {
    return nameBox_ ? cleanName(nameBox_->getText()) : std::string();
}

void MultiplayerChallengeTypeLayer::call(const Callback& callback) {
    if (callback.target && callback.selector) (callback.target->*callback.selector)(this);
}

void MultiplayerChallengeTypeLayer::disable() {
    enabled_ = false;
    if (nameBox_) nameBox_->setEnabled(false);
}

void MultiplayerChallengeTypeLayer::cancelBtnTapped() {
    disable();
    call(cancel_);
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

void MultiplayerChallengeTypeLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool MultiplayerChallengeTypeLayer::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    ccTouchMoved(touch, event);
    return true;
}

void MultiplayerChallengeTypeLayer::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (!enabled_) return;
    showImage(cancelButton_, inside(touch, cancelButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
    showImage(friendsButton_, inside(touch, friendsButton_) ? "ZKNFriendBtn_Selected.png" : "ZKNFriendBtn.png");
    showImage(facebookButton_,
              inside(touch, facebookButton_) ? "FacebookFriendBtn_Selected.png" : "FacebookFriendBtn.png");
}

void MultiplayerChallengeTypeLayer::ccTouchEnded(engine::Touch* touch, engine::Event* /*event*/) {
    if (!enabled_) return;
    engine::RefPtr<MultiplayerChallengeTypeLayer> keep(this);
    if (inside(touch, cancelButton_)) {
        showImage(cancelButton_, "cancel_btn.png");
        cancelBtnTapped();
    } else if (inside(touch, friendsButton_)) {
        showImage(friendsButton_, "ZKNFriendBtn.png");
        zknBtnTapped();
    } else if (inside(touch, facebookButton_)) {
        showImage(facebookButton_, "FacebookFriendBtn.png");
        facebookBtnTapped();
    } else if (inside(touch, nameBox_)) {
        nameBox_->setFocus();
    }
}

void MultiplayerChallengeTypeLayer::ccTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/) {}

bool MultiplayerChallengeTypeLayer::keyBackClicked() {
    if (enabled_) {
        engine::RefPtr<MultiplayerChallengeTypeLayer> keep(this);
        cancelBtnTapped();
    }
    return true;
}
