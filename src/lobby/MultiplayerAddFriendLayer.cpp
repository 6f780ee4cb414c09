#include "lobby/MultiplayerAddFriendLayer.h"

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "lobby/MultiplayerChallengeTypeLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"

namespace {

constexpr engine::Color3B kGrey{166, 166, 166};
constexpr engine::Color3B kWhite{255, 255, 255};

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

MultiplayerAddFriendLayer* MultiplayerAddFriendLayer::create() {
    auto* layer = new MultiplayerAddFriendLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

MultiplayerAddFriendLayer::~MultiplayerAddFriendLayer() {
    removeAllChildren();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool MultiplayerAddFriendLayer::init() {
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
    trackedTouch_ = nullptr;
    enabled_ = true;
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

    engine::Scale9Sprite* field = engine::Scale9Sprite::create("multiplayer_challenge_commanderName_field.png");
    if (!field) return false;
    nameBox_ = ExtendedEditBox::create({168 * s, 22 * s}, field);
    if (!nameBox_) return false;
    nameBox_->setAnchorPoint({0.5f, 0.5f});
    nameBox_->setPosition(size.width / 2, 0.55f * size.height);
    nameBox_->setFontColor(kWhite);
    nameBox_->setPlaceHolder("    " + text("CommanderName"));
    nameBox_->setPlaceholderFontColor(kGrey);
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

void MultiplayerAddFriendLayer::setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    ok_ = {target, selector};
}
void MultiplayerAddFriendLayer::setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    cancel_ = {target, selector};
}

std::string MultiplayerAddFriendLayer::getFriendName() const {
    return nameBox_ ? MultiplayerChallengeTypeLayer::cleanName(nameBox_->getText()) : std::string();
}

void MultiplayerAddFriendLayer::call(const Callback& callback) {
    if (callback.target && callback.selector) (callback.target->*callback.selector)(this);
}

void MultiplayerAddFriendLayer::disable() {
    enabled_ = false;
    if (nameBox_) nameBox_->setEnabled(false);
}

void MultiplayerAddFriendLayer::cancelBtnTapped() {
    disable();
    call(cancel_);
}

void MultiplayerAddFriendLayer::addFriendTapped() {
    // The cleaned name: a name of blanks is no name, and the parent never
    // gets one with a trailing space or line break.
    if (getFriendName().empty()) return;
    disable();
    call(ok_);
}

void MultiplayerAddFriendLayer::editBoxTextChanged(engine::EditBox* /*box*/, const std::string& changed) {
    showImage(addButton_, "addFriend_btn.png");
    addEnabled_ = !MultiplayerChallengeTypeLayer::cleanName(changed).empty();
    if (addButton_) addButton_->setColor(addEnabled_ ? kWhite : kGrey);
}

void MultiplayerAddFriendLayer::editBoxReturn(engine::EditBox* /*box*/) {
    if (!nameBox_) return;
    const std::string cleaned = MultiplayerChallengeTypeLayer::cleanName(nameBox_->getText());
    nameBox_->setText(cleaned);
    if (nameBox_->isClosedByReturn() && !cleaned.empty() && enabled_) addFriendTapped();
}

void MultiplayerAddFriendLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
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
    showImage(cancelButton_, inside(touch, cancelButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
    if (addEnabled_)
        showImage(addButton_, inside(touch, addButton_) ? "addFriend_btn_selected.png" : "addFriend_btn.png");
}

void MultiplayerAddFriendLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (touch != trackedTouch_) return;
    engine::RefPtr<MultiplayerAddFriendLayer> keep(this);
    if (enabled_) {
        if (inside(touch, cancelButton_))
            cancelBtnTapped();
        else if (addEnabled_ && inside(touch, addButton_))
            addFriendTapped();
        else if (inside(touch, nameBox_))
            nameBox_->setFocus();
    }
    ccTouchCancelled(touch, event);
}

void MultiplayerAddFriendLayer::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    trackedTouch_ = nullptr;
    if (inside(touch, cancelButton_)) showImage(cancelButton_, "cancel_btn.png");
    if (addEnabled_ && inside(touch, addButton_)) showImage(addButton_, "addFriend_btn.png");
}

bool MultiplayerAddFriendLayer::keyBackClicked() {
    if (enabled_) {
        engine::RefPtr<MultiplayerAddFriendLayer> keep(this);
        cancelBtnTapped();
    }
    return true;
}
