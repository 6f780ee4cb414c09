#include "lobby/CommanderNamePopup.h"

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"

CommanderNamePopup::~CommanderNamePopup() {
    removeAllChildren();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

std::string CommanderNamePopup::cleanName(const std::string& text) {
    std::string cleaned;
    for (char c : text)
        if (c != '\r' && c != '\n') cleaned += c;
    KVGlobals::trim(cleaned, " \t\r\n");
    return cleaned;
}

bool CommanderNamePopup::initFrame() {
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    engine::Sprite* backing = engine::Sprite::create("popup_frame_square.png");
    if (!backing) return false;
    const engine::Size size = backing->getContentSize();
    backing->setPosition(size.width / 2, size.height / 2);
    addChild(backing, 0);
    setContentSize(size);
    ignoreAnchorPointForPosition(false);
    enabled_ = true;
    return true;
}

bool CommanderNamePopup::initNameBox(float width, float x, float y) {
    const float s = uiScale_;
    engine::Scale9Sprite* field = engine::Scale9Sprite::create("multiplayer_challenge_commanderName_field.png");
    if (!field) return false;
    nameBox_ = ExtendedEditBox::create({width * s, 22 * s}, field);
    if (!nameBox_) return false;
    nameBox_->setAnchorPoint({0.5f, 0.5f});
    nameBox_->setPosition(x, y);
    nameBox_->setFontColor({255, 255, 255});
    nameBox_->setPlaceHolder("    " + Localization()("Multiplayer", "CommanderName", nullptr));
    nameBox_->setPlaceholderFontColor({166, 166, 166});
    nameBox_->setText("");
    nameBox_->setMaxLength(kMaxNameLength);
    nameBox_->setReturnType(engine::kKeyboardReturnTypeGo);
    nameBox_->setInputMode(engine::kEditBoxInputModeSingleLine);
    nameBox_->setAutoCorrectType(1);
    nameBox_->setHandlerPriority(kNameBoxPriority);
    nameBox_->setDelegate(this);
    addChild(nameBox_, 20);
    return true;
}

void CommanderNamePopup::setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    cancel_ = {target, selector};
}

std::string CommanderNamePopup::cleanedName() const {
    return nameBox_ ? cleanName(nameBox_->getText()) : std::string();
}

void CommanderNamePopup::disable() {
    enabled_ = false;
    if (nameBox_) nameBox_->setEnabled(false);
}

void CommanderNamePopup::cancelBtnTapped() {
    disable();
    call(cancel_);
}

void CommanderNamePopup::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool CommanderNamePopup::keyBackClicked() {
    if (enabled_) {
        engine::RefPtr<CommanderNamePopup> keep(this);
        cancelBtnTapped();
    }
    return true;
}
