/*
 * Builds and runs a form of edit boxes, from layout through touches to the follow-up of a login. A
 * derived screen calls addHeader first, because it sets the scale_ that addBoxRow and addFooter
 * multiply their offsets by. One tracked touch drives the sprite buttons, and formValid_, set
 * through setFormValid, decides whether confirm can be reached. Facebook login takes two steps
 * joined by facebookAsked_: authorizeFacebook raises the flag, and the "fbinit" or "fbcancelled"
 * notification lowers it and goes on or gives up. A successful login ends in startPatchList.
 */
#include "frontend/AccountFormScene.h"

#include <algorithm>
#include <string>

#include "app/FacebookWrapper.h"
#include "app/JavaWrapperJNI.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TransitionScene.h"
#include "engine/UserDefault.h"
#include "frontend/AccountScreenParts.h"
#include "frontend/LoginSplashScene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

namespace {

using Parts = AccountScreenParts;
constexpr engine::Color3B kWhite = AccountScreenParts::kWhite;
constexpr engine::Color3B kGrey = AccountScreenParts::kGrey;
constexpr float kBoxFadeSeconds = 0.3f;

}  // namespace

// The children go first so that their textures are no longer in use when removeUnusedTextures
// runs. The two observers are the ones addFooter registers; the names must match.
AccountFormScene::~AccountFormScene() {
    removeAllChildrenWithCleanup(true);
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbinit");
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbcancelled");
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Offsets are scaled around the window's centre. With facebookY 100 and a scale of 2, the button
// sits 200 above the centre and the "or" label (100 - 28) * 2 = 144 above it.
void AccountFormScene::addHeader(float facebookY) {
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    const float w = win.width;
    const float cy = win.height / 2;
    const float s = scale_;

    dimLayer_ = Parts::addBackdrop(this);
    returnButton_ = engine::Sprite::create("cancel_btn.png");
    if (returnButton_) {
        returnButton_->setAnchorPoint({1.0f, 1.0f});
        returnButton_->setPosition(getContentSize().width - 10 * s, getContentSize().height - 10 * s);
        addChild(returnButton_, 10);
    }
    facebookButton_ = engine::Sprite::create("FBConnect.png");
    if (facebookButton_) {
        facebookButton_->setPosition(w / 2, cy + facebookY * s);
        addChild(facebookButton_, 10);
    }
    engine::LabelTTF* orLabel = engine::LabelTTF::create(text("Login2", "or"), "nextel.ttf", 16 * s);
    orLabel->setPosition(w / 2 + 5 * s, cy + (facebookY - 28) * s);
    addChild(orLabel, 10);
}

// The box must not be null, although makeBox can return null. Only boxes passed through here join
// boxes_, the list that every fade, enable and hide loop walks. The tick's centre lies 10 scaled
// points left of the box's edge: with a window 480 wide, a box 200 wide and scale 1, that is 240 -
// 100 - 10 = 130. The tick may come back null.
void AccountFormScene::addBoxRow(ExtendedEditBox* box, int tag, float y, engine::Sprite*& tick) {
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    const float cy = win.height / 2;
    box->setPosition(win.width / 2, cy + y * scale_);
    addChild(box, 10, tag);
    tick = Parts::makeTick(this, win.width / 2 - box->getContentSize().width / 2 - 10 * scale_, cy + y * scale_);
    boxes_.push_back(box);
}

// With autoLoginY -60 and scale 1, the tick background is 60 below the centre, the label 59 and
// the confirm button 100.
void AccountFormScene::addFooter(float autoLoginY, const char* confirmImage) {
    SettingsManager* settings = SettingsManager::sharedInstance();
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    const float w = win.width;
    const float cy = win.height / 2;
    const float s = scale_;

    autoLoginBackground_ = engine::Sprite::create("MenuBackingSmall_TickBG.png");
    if (autoLoginBackground_) {
        autoLoginBackground_->setAnchorPoint({0.0f, 0.5f});
        autoLoginBackground_->setPosition(w / 2 - 135 * s, cy + autoLoginY * s);
        addChild(autoLoginBackground_, 10);
        const engine::Size bg = autoLoginBackground_->getContentSize();
        // The tick is a child of its background, so its position is in the background's own space.
        // Without the background there is no tick, hence the null check in toggleAutoLogin.
        autoLoginTick_ = Parts::makeTick(autoLoginBackground_, bg.width / 2, bg.height / 2);
        if (autoLoginTick_) {
            // makeTick leaves ticks grey, the look of a field not yet valid. This one shows its
            // state by being visible or not, so its colour stays white.
            autoLoginTick_->setColor(kWhite);
            autoLoginTick_->setVisible(settings->autoLogin());
        }
    }
    autoLoginLabel_ = engine::LabelTTF::create(text("Login2", "Autolog"), "nextel.ttf", 14 * s);
    autoLoginLabel_->setAnchorPoint({0.0f, 0.5f});
    autoLoginLabel_->setPosition(w / 2 - 102 * s, cy + (autoLoginY + 1) * s);
    addChild(autoLoginLabel_, 10);

    confirmButton_ = engine::Sprite::create(confirmImage);
    if (confirmButton_) {
        confirmButton_->setPosition(w / 2, cy + (autoLoginY - 40) * s);
        // Grey matches the initial formValid_ of false; setFormValid changes both together.
        confirmButton_->setColor(kGrey);
        addChild(confirmButton_, 10);
    }

    settings->setServerType(kLiveServerType);

    // Items retain their target: a callback keeps the screen free to go.
    auto* feedback = engine::MenuItemImage::create("Sidebar-Feedback-Unselected.png", "Sidebar-Feedback-Selected.png");
    if (feedback) {
        feedback->setCallback([this](engine::MenuItem* item) { feedbackTapped(item); });
        feedback->setAnchorPoint({1.0f, 0.0f});
        feedback->setPosition(w - 2 * s, 2 * s);
        // The menu listens at -32, ahead of this screen's -30. The screen claims each touch it is
        // offered, so a menu behind it would not receive any.
        MenuWithPriority* menu = MenuWithPriority::create(Parts::kBoxPriority, feedback, nullptr);
        menu->setPosition(0, 0);
        addChild(menu, 2);
    }
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&AccountFormScene::OnFacebookInit), "fbinit", nullptr);
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&AccountFormScene::OnFacebookCancelled), "fbcancelled", nullptr);
    // Input comes on last, since the touch handlers rely on the label and buttons made above.
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

// Leaves the boxes disabled even once they are visible; enableEditBoxes or showBoxes has to turn
// them on.
void AccountFormScene::fadeInBoxes() {
    for (ExtendedEditBox* box : boxes_) {
        box->setEnabled(false);
        box->setOpacity(0);
        engine::Action* fade = engine::Sequence::create(engine::DelayTime::create(kBoxFadeSeconds),
                                                        engine::FadeIn::create(kBoxFadeSeconds));
        // The tag goes on the whole sequence, so showBoxes and onExit can stop it during the pause
        // as well as during the fade.
        fade->setTag(kBoxFadeTag);
        box->runAction(fade);
    }
}

// The fade is stopped before the opacity is set; a fade still running would overwrite the 255 on
// its next step.
void AccountFormScene::showBoxes() {
    for (ExtendedEditBox* box : boxes_) {
        box->stopActionByTag(kBoxFadeTag);
        box->setOpacity(255);
    }
    enableEditBoxes(nullptr);
}

void AccountFormScene::onExitTransitionDidStart() {
    LoginSequence::onExitTransitionDidStart();
    for (ExtendedEditBox* box : boxes_) {
        box->setEnabled(false);
        engine::Action* fade = engine::FadeOut::create(kBoxFadeSeconds);
        fade->setTag(kBoxFadeTag);
        box->runAction(fade);
    }
}

void AccountFormScene::onExit() {
    // Actions hold their nodes: a screen leaving the stage for good must not
    // be kept alive by its fades.
    for (ExtendedEditBox* box : boxes_) box->stopActionByTag(kBoxFadeTag);
    LoginSequence::onExit();
}

void AccountFormScene::enableEditBoxes(engine::Ref* /*sender*/) {
    for (ExtendedEditBox* box : boxes_) {
        box->setEnabled(true);
        box->setHidden(false);
    }
}

// With hide false a box keeps its present hidden state; only enableEditBoxes shows it again.
void AccountFormScene::disableEditBoxes(bool hide) {
    for (ExtendedEditBox* box : boxes_) {
        box->setEnabled(false);
        if (hide) box->setHidden(true);
    }
}

// The flag is what the touch handlers test; the colour only shows it.
void AccountFormScene::setFormValid(bool valid) {
    formValid_ = valid;
    if (confirmButton_) confirmButton_->setColor(formValid_ ? kWhite : kGrey);
}

// Line breaks are removed anywhere in the text, blanks only at its ends: " ab\ncd \r\n" becomes "
// abcd " and then "abcd". The change handler is then called directly, so the form's validity is
// judged on the tidied text.
void AccountFormScene::tidyEmailBox() {
    std::string address = emailBox_->getText();
    std::erase_if(address, [](char c) { return c == '\r' || c == '\n'; });
    KVGlobals::trim(address, " \t\r\n");
    emailBox_->setText(address);
    editBoxTextChanged(emailBox_, emailBox_->getText());
}

void AccountFormScene::returnToSplash() {
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(LoginSequence::kFadeSeconds, LoginSplashScene::scene()));
}

void AccountFormScene::authorizeFacebook() {
    disableEditBoxes(true);
    // Raised before the request, so an answer arriving while FacebookAuthorize is still running
    // passes the check in OnFacebookInit.
    facebookAsked_ = true;
    FacebookWrapper::FacebookAuthorize();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login2", "ContactingFacebook"), true);
}

// Switching off erases the stored password at once. Switching on stores only the setting; the
// password is saved by the next rememberEmailLogin.
void AccountFormScene::toggleAutoLogin() {
    SettingsManager* settings = SettingsManager::sharedInstance();
    const bool on = !settings->autoLogin();
    settings->setAutoLogin(on);
    if (autoLoginTick_) autoLoginTick_->setVisible(on);
    if (!on) settings->setZKNPass("");
    engine::UserDefault::getInstance()->flush();
}

// The address is kept in either case. Without automatic login an empty password is written, which
// also replaces one saved earlier.
void AccountFormScene::rememberEmailLogin() {
    SettingsManager* settings = SettingsManager::sharedInstance();
    settings->setZKNEmail(emailBox_->getText().c_str());
    settings->setZKNPass(settings->autoLogin() ? passwordBox_->getText().c_str() : "");
    engine::UserDefault::getInstance()->flush();
    startPatchList();
}

void AccountFormScene::startPatchList() {
    ServerLib::getInstance()->callPatchList(this, engine::callfuncO_selector(&LoginSequence::OnPatchList));
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "CheckingForPatches"), true);
}

// The sender must be a SentOperation, as the cast is unchecked. Each branch either starts the
// patch list or shows a message.
void AccountFormScene::OnLoginFacebookOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    SettingsManager* settings = SettingsManager::sharedInstance();
    switch (answer->returnCode) {
        case 1:
            // A Facebook login clears the stored e-mail account, so the settings do not keep
            // credentials from an earlier e-mail login.
            settings->setZKNEmail("");
            settings->setZKNPass("");
            engine::UserDefault::getInstance()->flush();
            startPatchList();
            return;
        case ServerLib::kTimeoutReturnCode: replies_.show(answer->returnCode); return;
        case -5: showError(text("Login2", "FBIDNotInUse")); return;
        case -4:
            // Only this code also logs out of Facebook; -5 and the unlisted codes leave that
            // session as it is.
            FacebookWrapper::LogoutFacebook();
            showError(text("Login2", "InvalidFacebookLogin"));
            return;
        default:
            // No case of its own: the box gives the form back.
            engine::platform::log(engine::platform::LogLevel::Warn, logTag_,
                                  "Facebook login answered " + std::to_string(answer->returnCode));
            showError(text("Login2", "InvalidFacebookLogin"));
            return;
    }
}

void AccountFormScene::OnFacebookInit(engine::Ref* /*sender*/) {
    // Another screen's Facebook login is none of this screen's business.
    if (!facebookAsked_) return;
    // Lowered before sending, so a repeated notification cannot send a second request for one tap.
    facebookAsked_ = false;
    sendFacebookOperation();
}

void AccountFormScene::OnFacebookCancelled(engine::Ref* /*sender*/) {
    if (!facebookAsked_) return;
    facebookAsked_ = false;
    removeBusyLayerFromRunningScene(nullptr);
}

// The boxes stay hidden while the prompt is up. Both answers bring them back: cancel calls
// enableEditBoxes directly, and OK does so through onFeedbackPromptYes.
void AccountFormScene::feedbackTapped(engine::Ref* /*sender*/) {
    disableEditBoxes(true);
    KVGlobals::messageBox(this, text("PlayerStat", "FeedbackPrompt"), "CancelBtn.png", "CancelBtn_selected.png", this,
                          engine::callfuncO_selector(&AccountFormScene::enableEditBoxes), "OkBtn.png",
                          "OkBtn_selected.png", this,
                          engine::callfuncO_selector(&AccountFormScene::onFeedbackPromptYes), 1);
}

void AccountFormScene::onFeedbackPromptYes(engine::Ref* /*sender*/) {
    enableEditBoxes(nullptr);
    JavaWrapperJNI::openFeedbackEmailJni(JavaWrapperJNI::getVersionStringJni().c_str());
}

void AccountFormScene::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool AccountFormScene::onAutoLogin(engine::Touch* touch) const {
    return Parts::inside(touch, autoLoginLabel_) || Parts::inside(touch, autoLoginBackground_);
}

// Only the first finger is tracked, but further ones are claimed too and then ignored. The call to
// ccTouchMoved gives the pressed look at once, without waiting for a movement.
bool AccountFormScene::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!trackedTouch_) {
        trackedTouch_ = touch;
        ccTouchMoved(touch, event);
    }
    return true;
}

// Each look is worked out afresh from the touch's position, so sliding off a button restores it.
// The confirm button's picture is left alone while the form is invalid.
void AccountFormScene::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    Parts::setSpriteImage(returnButton_,
                          Parts::inside(touch, returnButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
    autoLoginLabel_->setColor(onAutoLogin(touch) ? kGrey : kWhite);
    if (formValid_)
        Parts::setSpriteImage(confirmButton_, Parts::inside(touch, confirmButton_)
                                                  ? "CompanyBanner_Accept_Selected.png"
                                                  : "CompanyBanner_Accept_Unselected.png");
}

void AccountFormScene::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (touch != trackedTouch_) return;
    // The action may replace the scene and release this screen.
    engine::RefPtr<AccountFormScene> keep(this);
    // Keeps one touch from also confirming the form after it has left the screen or started a
    // Facebook login, should the areas overlap.
    bool acted = false;
    if (Parts::inside(touch, returnButton_)) {
        returnToSplash();
        acted = true;
    } else if (Parts::inside(touch, facebookButton_)) {
        authorizeFacebook();
        acted = true;
    }
    if (onAutoLogin(touch)) toggleAutoLogin();
    if (!acted && formValid_ && Parts::inside(touch, confirmButton_)) confirm();
    ccTouchCancelled(touch, event);
}

// Also the last step of ccTouchEnded. Dropping trackedTouch_ lets the next touch be followed. Only
// what lies under the finger needs resetting, as ccTouchMoved restored whatever it had left.
void AccountFormScene::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    trackedTouch_ = nullptr;
    if (Parts::inside(touch, returnButton_)) Parts::setSpriteImage(returnButton_, "cancel_btn.png");
    if (onAutoLogin(touch)) autoLoginLabel_->setColor(kWhite);
    if (formValid_ && Parts::inside(touch, confirmButton_))
        Parts::setSpriteImage(confirmButton_, "CompanyBanner_Accept_Unselected.png");
}

bool AccountFormScene::keyBackClicked() {
    returnToSplash();
    return true;
}
