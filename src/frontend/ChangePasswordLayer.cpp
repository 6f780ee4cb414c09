/*
 * Runs a popup that changes the account's password, from typing to the server's answer. Each edit
 * recolours the ticks and recomputes formValid_, which gates both the change button and the return
 * key. Sending turns controlsEnabled_ off and hides the boxes until
 * removeBusyLayerFromRunningScene restores them. The popup does not remove itself: it calls the OK
 * or cancel callback and leaves that to its owner. closed_ marks a cancelled popup, so that a late
 * answer does not bring its boxes back.
 */
#include "frontend/ChangePasswordLayer.h"

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "engine/UserDefault.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "ui/Create.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/PressTracker.h"
#include "ui/ReplyOutcomes.h"

namespace {

constexpr engine::Color3B kWhite{255, 255, 255};
constexpr engine::Color3B kGrey{166, 166, 166};
constexpr int kReturnGo = 4;
constexpr const char* kChangeImage = "LoginLayer-ChangePassword-Unselected.png";
constexpr const char* kChangeSelectedImage = "LoginLayer-ChangePassword-Selected.png";

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

}  // namespace

ChangePasswordLayer* ChangePasswordLayer::create(int touchPriority) {
    return createWith(new ChangePasswordLayer(), &ChangePasswordLayer::initWithPriority, touchPriority);
}

// Children are removed first, so their textures count as unused when the cache is cleaned.
ChangePasswordLayer::~ChangePasswordLayer() {
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// A missing frame, box or box background makes the whole popup fail, because later code uses the
// three boxes unchecked. The buttons and ticks may be missing and are tested for null wherever
// they are used.
bool ChangePasswordLayer::initWithPriority(int touchPriority) {
    if (!Layer::init()) return false;
    touchPriority_ = touchPriority;
    engine::Sprite* frame = engine::Sprite::create("popup_frame_square.png");
    if (!frame) return false;
    frame->setAnchorPoint({0, 0});
    frame->setPosition(0, 0);
    addChild(frame, 0);
    const engine::Size size = frame->getContentSize();
    setContentSize(size);
    // A layer ignores its anchor point by default; with this off, the owner's setPosition places
    // the popup by its anchor, as it would a sprite.
    ignoreAnchorPointForPosition(false);
    const float w = size.width;
    const float h = size.height;

    engine::LabelTTF* title = engine::LabelTTF::create(text("OptionsMenu", "ChangePassword"), "nextel.ttf", 15);
    title->setAnchorPoint({0.5f, 1});
    title->setPosition(w / 2, h - 33);
    addChild(title, 10);

    closeButton_ = engine::Sprite::create("cancel_btn.png");
    if (closeButton_) {
        closeButton_->setAnchorPoint({1, 1});
        closeButton_->setPosition(0.92f * w, 0.9f * h);
        addChild(closeButton_, 20);
    }

    struct PasswordBox {
        // Points at the member to fill, so one loop can create all three boxes and still set
        // currentBox_, newBox_ and repeatBox_.
        ExtendedEditBox** box;
        int tag;
        float y;
        const char* placeholder;
        int maxLength;
    };
    // Heights are fractions of the frame: at 300 points high the boxes sit at 204, 159 and 114.
    // The new and repeated passwords share one length limit, since a shorter limit on the second
    // could make a match impossible.
    const PasswordBox boxes[] = {
        {&currentBox_, kCurrentBoxTag, 0.68f * h, "CurrentPassword", kCurrentMaxLength},
        {&newBox_, kNewBoxTag, 0.53f * h, "NewPassword", kNewMaxLength},
        {&repeatBox_, kRepeatBoxTag, 0.38f * h, "RepeatPassword", kNewMaxLength},
    };
    for (const PasswordBox& field : boxes) {
        engine::Scale9Sprite* background =
            engine::Scale9Sprite::create("multiplayer_challenge_commanderName_field.png");
        if (!background) return false;
        ExtendedEditBox* box = ExtendedEditBox::create({168, 22}, background);
        if (!box) return false;
        box->setAnchorPoint({0.5f, 0.5f});
        box->setFontColor(kWhite);
        box->setPlaceholderFontColor(kGrey);
        box->setPlaceHolder(text("OptionsMenu", field.placeholder));
        box->setText("");
        box->setMaxLength(field.maxLength);
        box->setReturnType(static_cast<engine::KeyboardReturnType>(kReturnGo));
        box->setInputMode(engine::kEditBoxInputModeSingleLine);
        box->setInputFlag(engine::kEditBoxInputFlagPassword);
        box->setAutoCorrectType(1);
        box->setDelegate(this);
        box->setPosition(w / 2, field.y);
        addChild(box, 20, field.tag);
        *field.box = box;

        engine::Sprite* tick = engine::Sprite::create("TickIcon.png");
        if (tick) {
            tick->setAnchorPoint({0.5f, 0.5f});
            tick->setPosition(w / 2 - box->getContentSize().width / 2 - 10, field.y);
            tick->setColor(kGrey);
            if (engine::Sprite* stroke = KVGlobals::createStroke(tick, 2, {0, 0, 0})) {
                stroke->setPosition(tick->getContentSize().width / 2, tick->getContentSize().height / 2);
                tick->addChild(stroke, -1);
            }
            addChild(tick, 10);
        }
        // The tags must be 1, 2 and 3 in the order current, new, repeat, because
        // editBoxTextChanged addresses the ticks by fixed index 0, 1 and 2.
        ticks_[field.tag - 1] = tick;
    }

    changeButton_ = engine::Sprite::create(kChangeImage);
    if (changeButton_) {
        changeButton_->setAnchorPoint({0.5f, 0.5f});
        changeButton_->setPosition(w / 2, 0.18f * h);
        changeButton_->setColor(kGrey);
        addChild(changeButton_, 20);
    }
    // The chain ends at the repeat box, whose return key submits the form in editBoxReturn.
    currentBox_->setNextEditBox(newBox_);
    newBox_->setNextEditBox(repeatBox_);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

// Null for a tag outside 1 to 3, and also when the tick's picture was missing.
engine::Sprite* ChangePasswordLayer::getTick(int boxTag) const {
    return boxTag >= 1 && boxTag <= 3 ? ticks_[boxTag - 1] : nullptr;
}

void ChangePasswordLayer::setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    okTarget_ = target;
    okSelector_ = selector;
}

void ChangePasswordLayer::setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    cancelTarget_ = target;
    cancelSelector_ = selector;
}

void ChangePasswordLayer::call(engine::Ref* target, engine::SEL_CallFuncO selector) {
    // The parent removes the popup from inside the callback.
    retain();
    // The extra reference is dropped later by the autorelease pool, not on return from here, so
    // ccTouchEnded can still call ccTouchCancelled after the callback has removed the popup.
    autorelease();
    if (target && selector) (target->*selector)(this);
}

// --- the form ---

void ChangePasswordLayer::editBoxTextChanged(engine::EditBox* box, const std::string& value) {
    if (box == currentBox_) {
        if (ticks_[0]) ticks_[0]->setColor(SettingsManager::IsValidPassword(value) ? kWhite : kGrey);
    } else if (box == newBox_ || box == repeatBox_) {
        // An edit to either box refreshes both ticks, as the match depends on both texts. If they
        // match and a letter is added to the new password, the repeat tick turns grey although its
        // own box was not touched.
        const std::string& fresh = newBox_->getText();
        const std::string& repeat = repeatBox_->getText();
        if (ticks_[1]) ticks_[1]->setColor(SettingsManager::IsValidPassword(fresh) ? kWhite : kGrey);
        if (ticks_[2])
            ticks_[2]->setColor(SettingsManager::IsValidPassword(repeat) && repeat == fresh ? kWhite : kGrey);
    }
    updateConfirmButton();
}

void ChangePasswordLayer::editBoxReturn(engine::EditBox* box) {
    editBoxTextChanged(box, box->getText());
    // The handler above has just refreshed formValid_ from the final text. Submitting also needs
    // the repeat box to have been closed by the return key, so ending the edit in another way
    // sends nothing.
    if (formValid_ && box == repeatBox_ && repeatBox_->isClosedByReturn()) changePasswordTapped(nullptr);
}

// Also puts the unselected picture back, so a press in progress loses its look when the text
// changes.
void ChangePasswordLayer::updateConfirmButton() {
    setImage(changeButton_, kChangeImage);
    const std::string& fresh = newBox_->getText();
    // The repeated text needs no validity test of its own: it must equal the new password, which
    // has already passed.
    formValid_ = SettingsManager::IsValidPassword(currentBox_->getText()) && SettingsManager::IsValidPassword(fresh) &&
                 repeatBox_->getText() == fresh;
    if (changeButton_) changeButton_->setColor(formValid_ ? kWhite : kGrey);
}

// Sending uses disabled and hidden, and the restore uses enabled and shown. Cancelling does not
// come through here; it disables the boxes and leaves them visible.
void ChangePasswordLayer::setBoxes(bool enabled, bool hidden) {
    for (ExtendedEditBox* box : {currentBox_, newBox_, repeatBox_}) {
        box->setEnabled(enabled);
        box->setHidden(hidden);
    }
}

// --- touches ---

bool ChangePasswordLayer::inside(engine::Touch* touch, engine::Node* node) { return PressTracker::holds(node, touch); }

void ChangePasswordLayer::setImage(engine::Sprite* sprite, const char* file) {
    if (!sprite) return;
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file))
        sprite->setTexture(texture);
}

void ChangePasswordLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, touchPriority_, true);
}

// Claims touches wherever they fall, even outside the frame, so they do not go on to delegates
// behind the popup. Only the first finger is followed.
bool ChangePasswordLayer::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!trackedTouch_) {
        trackedTouch_ = touch;
        ccTouchMoved(touch, event);
    }
    return true;
}

void ChangePasswordLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    // While a change is being sent the buttons keep their look and do not respond.
    if (touch != trackedTouch_ || !controlsEnabled_) return;
    setImage(closeButton_, inside(touch, closeButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
    if (formValid_) setImage(changeButton_, inside(touch, changeButton_) ? kChangeSelectedImage : kChangeImage);
}

void ChangePasswordLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (touch == trackedTouch_ && controlsEnabled_) {
        if (inside(touch, closeButton_)) {
            setImage(closeButton_, "cancel_btn_selected.png");
            cancelBtnTapped(nullptr);
        } else if (formValid_ && inside(touch, changeButton_)) {
            changePasswordTapped(nullptr);
        } else {
            // The popup handles taps on its boxes itself by giving the focus to the first box hit.
            for (ExtendedEditBox* box : {currentBox_, newBox_, repeatBox_})
                if (inside(touch, box)) {
                    box->setFocus();
                    break;
                }
        }
    }
    ccTouchCancelled(touch, event);
}

// Does not look at controlsEnabled_, so a touch that began before the controls went off is still
// let go and the next one can be tracked.
void ChangePasswordLayer::ccTouchCancelled(engine::Touch* touch, engine::Event*) {
    if (touch != trackedTouch_) return;
    trackedTouch_ = nullptr;
    if (inside(touch, closeButton_)) setImage(closeButton_, "cancel_btn.png");
    if (formValid_ && inside(touch, changeButton_)) setImage(changeButton_, kChangeImage);
}

bool ChangePasswordLayer::keyBackClicked() {
    cancelBtnTapped(nullptr);
    return true;
}

// --- closing and changing ---

void ChangePasswordLayer::cancelBtnTapped(engine::Ref*) {
    // The close button and the back key both lead here; the cancel callback must run only once.
    if (closed_) return;
    closed_ = true;
    controlsEnabled_ = false;
    for (ExtendedEditBox* box : {currentBox_, newBox_, repeatBox_}) box->setEnabled(false);
    call(cancelTarget_, cancelSelector_);
}

void ChangePasswordLayer::changePasswordTapped(engine::Ref*) {
    // Reached from the button and from the return key. The controlsEnabled_ test stops a second
    // request while the first is still unanswered.
    if (!formValid_ || !controlsEnabled_) return;
    controlsEnabled_ = false;
    setBoxes(false, true);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("OptionsMenu", "ChangingPassword"), true);
    ServerLib::getInstance()->callChangePassword(currentBox_->getText(), newBox_->getText(), this,
                                                 engine::callfuncO_selector(&ChangePasswordLayer::OnChangePassword));
}

void ChangePasswordLayer::removeBusyLayerFromRunningScene(engine::Ref*) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    // The back key can close the popup while a request is running. The busy layer is still taken
    // down then, but the controls stay off.
    if (closed_) return;
    controlsEnabled_ = true;
    setBoxes(true, false);
}

void ChangePasswordLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

// The sender must be a SentOperation, as the cast is unchecked. Code 1 means the password was
// changed; the other codes go to ReplyOutcomes.
void ChangePasswordLayer::OnChangePassword(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    const auto back = engine::callfuncO_selector(&ChangePasswordLayer::removeBusyLayerFromRunningScene);
    switch (answer->returnCode) {
        case 1: {
            // The form is restored before the OK callback, because the owner may remove the popup
            // inside it.
            removeBusyLayerFromRunningScene(nullptr);
            SettingsManager* settings = SettingsManager::sharedInstance();
            // Kept only where the login screen keeps it: with automatic login.
            settings->setZKNPass(settings->autoLogin() ? newBox_->getText().c_str() : "");
            settings->Flush();
            // Comes last, after the new password has been read from its box and the settings are
            // flushed.
            call(okTarget_, okSelector_);
            return;
        }
        default:
            // Codes without an outcome of their own show this popup's error text, with back as the
            // callback that makes the form usable for another try.
            ReplyOutcomes(this, back, engine::callfuncO_selector(&ChangePasswordLayer::returnToLoginScene))
                .show(answer->returnCode, {{ReplyCase::kOtherCodes, {"OptionsMenu", "ErrorChangePassword"}, back}});
            return;
    }
}
