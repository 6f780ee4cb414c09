#include "frontend/LoginCreateAccountScene.h"

#include <algorithm>
#include <cstdio>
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
#include "frontend/LoginExistingAccountScene.h"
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
constexpr const char* kLog = "LoginCreateAccountScene";

}  // namespace

engine::Scene* LoginCreateAccountScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginCreateAccountScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

LoginCreateAccountScene::~LoginCreateAccountScene() {
    removeAllChildrenWithCleanup(true);
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbinit");
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbcancelled");
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool LoginCreateAccountScene::init() {
    if (!Layer::init()) return false;
    SettingsManager* settings = SettingsManager::sharedInstance();
    scale_ = settings->getDeviceBasedUIScale();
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
        facebookButton_->setPosition(w / 2, cy + 80 * s);
        addChild(facebookButton_, 10);
    }
    engine::LabelTTF* orLabel = engine::LabelTTF::create(text("Login2", "or"), "nextel.ttf", 16 * s);
    orLabel->setPosition(w / 2 + 5 * s, cy + 52 * s);
    addChild(orLabel, 10);

    emailBox_ = Parts::makeBox(s, text("Login2", "Email"), false, this);
    passwordBox_ = Parts::makeBox(s, text("Login2", "Password"), true, this);
    repeatBox_ = Parts::makeBox(s, text("Login2", "RepeatPassword"), true, this);
    if (!emailBox_ || !passwordBox_ || !repeatBox_) {
        engine::platform::log(engine::platform::LogLevel::Error, kLog, "the form field image is missing");
        return false;
    }
    const float tickX = w / 2 - emailBox_->getContentSize().width / 2 - 10 * s;
    const struct {
        ExtendedEditBox* box;
        int tag;
        float y;
        engine::Sprite** tick;
    } rows[] = {{emailBox_, kEmailBoxTag, cy + 25 * s, &emailTick_},
                {passwordBox_, kPasswordBoxTag, cy - 5 * s, &passwordTick_},
                {repeatBox_, kRepeatBoxTag, cy - 35 * s, &repeatTick_}};
    for (const auto& row : rows) {
        row.box->setPosition(w / 2, row.y);
        addChild(row.box, 10, row.tag);
        *row.tick = Parts::makeTick(this, tickX, row.y);
    }
    emailBox_->setNextEditBox(passwordBox_);
    passwordBox_->setNextEditBox(repeatBox_);

    autoLoginBackground_ = engine::Sprite::create("MenuBackingSmall_TickBG.png");
    if (autoLoginBackground_) {
        autoLoginBackground_->setAnchorPoint({0.0f, 0.5f});
        autoLoginBackground_->setPosition(w / 2 - 135 * s, cy - 65 * s);
        addChild(autoLoginBackground_, 10);
        const engine::Size bg = autoLoginBackground_->getContentSize();
        autoLoginTick_ = Parts::makeTick(autoLoginBackground_, bg.width / 2, bg.height / 2);
        if (autoLoginTick_) {
            autoLoginTick_->setColor(kWhite);
            autoLoginTick_->setVisible(settings->autoLogin());
        }
    }
    autoLoginLabel_ = engine::LabelTTF::create(text("Login2", "Autolog"), "nextel.ttf", 14 * s);
    autoLoginLabel_->setAnchorPoint({0.0f, 0.5f});
    autoLoginLabel_->setPosition(w / 2 - 102 * s, cy - 64 * s);
    addChild(autoLoginLabel_, 10);

    confirmButton_ = engine::Sprite::create("CompanyBanner_Accept_Unselected.png");
    if (confirmButton_) {
        confirmButton_->setPosition(w / 2, cy - 105 * s);
        confirmButton_->setColor(kGrey);
        addChild(confirmButton_, 10);
    }

    settings->setServerType(LoginExistingAccountScene::kLiveServerType);

    // Items retain their target: a callback keeps the screen free to go.
    auto* feedback = engine::MenuItemImage::create("Sidebar-Feedback-Unselected.png", "Sidebar-Feedback-Selected.png");
    if (feedback) {
        feedback->setCallback([this](engine::MenuItem* item) { feedbackTapped(item); });
        feedback->setAnchorPoint({1.0f, 0.0f});
        feedback->setPosition(w - 2 * s, 2 * s);
        MenuWithPriority* menu = MenuWithPriority::create(Parts::kBoxPriority, feedback, nullptr);
        menu->setPosition(0, 0);
        addChild(menu, 2);
    }
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&LoginCreateAccountScene::OnFacebookInit), "fbinit", nullptr);
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&LoginCreateAccountScene::OnFacebookCancelled), "fbcancelled", nullptr);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void LoginCreateAccountScene::onEnter() {
    LoginSequence::onEnter();
    for (ExtendedEditBox* box : {emailBox_, passwordBox_, repeatBox_}) {
        box->setEnabled(false);
        box->setOpacity(0);
        engine::Action* fade =
            engine::Sequence::create(engine::DelayTime::create(kBoxFadeSeconds), engine::FadeIn::create(kBoxFadeSeconds));
        fade->setTag(kBoxFadeTag);
        box->runAction(fade);
    }
}

void LoginCreateAccountScene::onEnterTransitionDidFinish() {
    LoginSequence::onEnterTransitionDidFinish();
    for (ExtendedEditBox* box : {emailBox_, passwordBox_, repeatBox_}) {
        box->stopActionByTag(kBoxFadeTag);
        box->setOpacity(255);
    }
    enableEditBoxes(nullptr);
}

void LoginCreateAccountScene::onExitTransitionDidStart() {
    LoginSequence::onExitTransitionDidStart();
    for (ExtendedEditBox* box : {emailBox_, passwordBox_, repeatBox_}) {
        box->setEnabled(false);
        engine::Action* fade = engine::FadeOut::create(kBoxFadeSeconds);
        fade->setTag(kBoxFadeTag);
        box->runAction(fade);
    }
}

void LoginCreateAccountScene::onExit() {
    // Actions hold their nodes: a screen leaving the stage for good must not
    // be kept alive by its fades.
    for (ExtendedEditBox* box : {emailBox_, passwordBox_, repeatBox_}) box->stopActionByTag(kBoxFadeTag);
    LoginSequence::onExit();
}

void LoginCreateAccountScene::enableEditBoxes(engine::Ref* /*sender*/) {
    for (ExtendedEditBox* box : {emailBox_, passwordBox_, repeatBox_}) {
        box->setEnabled(true);
        box->setHidden(false);
    }
}

void LoginCreateAccountScene::disableEditBoxes(bool hide) {
    for (ExtendedEditBox* box : {emailBox_, passwordBox_, repeatBox_}) {
        box->setEnabled(false);
        if (hide) box->setHidden(true);
    }
}

void LoginCreateAccountScene::updateFormValidity() {
    formValid_ = SettingsManager::IsValidEmail(emailBox_->getText()) &&
                 SettingsManager::IsValidPassword(passwordBox_->getText()) &&
                 passwordBox_->getText() == repeatBox_->getText();
    if (confirmButton_) confirmButton_->setColor(formValid_ ? kWhite : kGrey);
}

void LoginCreateAccountScene::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
    if (box == emailBox_) {
        if (emailTick_) emailTick_->setColor(SettingsManager::IsValidEmail(text) ? kWhite : kGrey);
    } else if (box == passwordBox_ || box == repeatBox_) {
        const std::string password = passwordBox_->getText();
        const std::string repeat = repeatBox_->getText();
        if (passwordTick_) passwordTick_->setColor(SettingsManager::IsValidPassword(password) ? kWhite : kGrey);
        if (repeatTick_)
            repeatTick_->setColor(SettingsManager::IsValidPassword(repeat) && repeat == password ? kWhite : kGrey);
    }
    updateFormValidity();
}

void LoginCreateAccountScene::editBoxReturn(engine::EditBox* box) {
    if (box == emailBox_) {
        std::string address = emailBox_->getText();
        std::erase_if(address, [](char c) { return c == '\r' || c == '\n'; });
        KVGlobals::trim(address, " \t\r\n");
        emailBox_->setText(address);
        editBoxTextChanged(emailBox_, emailBox_->getText());
    }
    updateFormValidity();
    if (formValid_ && box == repeatBox_ && repeatBox_->isClosedByReturn()) confirm();
}

void LoginCreateAccountScene::confirm() {
    disableEditBoxes(true);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
    // Every new account chooses its commander name after its first login.
    ServerLib::getInstance()->callRegisterOperationWithCommanderName(
        "", emailBox_->getText(), passwordBox_->getText(), this,
        engine::callfuncO_selector(&LoginCreateAccountScene::OnRegisterOperation));
}

void LoginCreateAccountScene::returnToSplash() {
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(LoginSequence::kFadeSeconds, LoginSplashScene::scene()));
}

void LoginCreateAccountScene::facebookRegistration() {
    disableEditBoxes(true);
    facebookAsked_ = true;
    FacebookWrapper::FacebookAuthorize();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login2", "ContactingFacebook"), true);
}

void LoginCreateAccountScene::toggleAutoLogin() {
    SettingsManager* settings = SettingsManager::sharedInstance();
    const bool on = !settings->autoLogin();
    settings->setAutoLogin(on);
    if (autoLoginTick_) autoLoginTick_->setVisible(on);
    if (!on) settings->setZKNPass("");
    engine::UserDefault::getInstance()->flush();
}

void LoginCreateAccountScene::startPatchList() {
    ServerLib::getInstance()->callPatchList(this, engine::callfuncO_selector(&LoginSequence::OnPatchList));
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "CheckingForPatches"), true);
}

void LoginCreateAccountScene::showRegisterError(int returnCode) {
    engine::platform::log(engine::platform::LogLevel::Warn, kLog, "registration answered " + std::to_string(returnCode));
    char buffer[255];
    std::snprintf(buffer, sizeof buffer, "Register error code %d", returnCode);
    showError(buffer);
}

void LoginCreateAccountScene::OnRegisterOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1:
            // The busy layer stays up through the login.
            ServerLib::getInstance()->callLoginOperation(
                emailBox_->getText(), passwordBox_->getText(), this,
                engine::callfuncO_selector(&LoginCreateAccountScene::OnLoginOperation));
            return;
        case ServerLib::kTimeoutReturnCode: showError(KVGlobals::getTimeOutMessage()); return;
        case -8: showError(text("Login", "InvalidPassword")); return;
        case -3: showError(text("Login", "InvalidEmail")); return;
        case -2: showError(text("Login", "EmailAlreadyUsed")); return;
        default: showRegisterError(answer->returnCode); return;
    }
}

void LoginCreateAccountScene::OnLoginOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    SettingsManager* settings = SettingsManager::sharedInstance();
    switch (answer->returnCode) {
        case 1:
            settings->setZKNEmail(emailBox_->getText().c_str());
            settings->setZKNPass(settings->autoLogin() ? passwordBox_->getText().c_str() : "");
            engine::UserDefault::getInstance()->flush();
            startPatchList();
            return;
        case ServerLib::kTimeoutReturnCode: showError(KVGlobals::getTimeOutMessage()); return;
        default:
            // The account exists: the player can log in from the login screen.
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "login after the registration answered " + std::to_string(answer->returnCode));
            showError(text("Login2", "InvalidLogin"));
            return;
    }
}

void LoginCreateAccountScene::OnRegisterFacebookOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1:
            KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
            ServerLib::getInstance()->callLoginFacebookOperation(
                this, engine::callfuncO_selector(&LoginCreateAccountScene::OnLoginFacebookOperation));
            return;
        case ServerLib::kTimeoutReturnCode: showError(KVGlobals::getTimeOutMessage()); return;
        case -6:
            FacebookWrapper::LogoutFacebook();
            showError(text("Login2", "InvalidFacebookLogin"));
            return;
        case -5: showError(text("Login2", "FBIDInUse")); return;
        case -2: showError(text("Login2", "FBEmailAlreadyUsed")); return;
        default: showRegisterError(answer->returnCode); return;
    }
}

void LoginCreateAccountScene::OnLoginFacebookOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    SettingsManager* settings = SettingsManager::sharedInstance();
    switch (answer->returnCode) {
        case 1:
            settings->setZKNEmail("");
            settings->setZKNPass("");
            engine::UserDefault::getInstance()->flush();
            startPatchList();
            return;
        case ServerLib::kTimeoutReturnCode: showError(KVGlobals::getTimeOutMessage()); return;
        case -5: showError(text("Login2", "FBIDNotInUse")); return;
        case -4:
            FacebookWrapper::LogoutFacebook();
            showError(text("Login2", "InvalidFacebookLogin"));
            return;
        default:
            // No case of its own: the box gives the form back.
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "Facebook login answered " + std::to_string(answer->returnCode));
            showError(text("Login2", "InvalidFacebookLogin"));
            return;
    }
}

void LoginCreateAccountScene::OnFacebookInit(engine::Ref* /*sender*/) {
    // Another screen's Facebook login is none of this screen's business.
    if (!facebookAsked_) return;
    facebookAsked_ = false;
    ServerLib::getInstance()->callRegisterFacebookOperation(
        this, engine::callfuncO_selector(&LoginCreateAccountScene::OnRegisterFacebookOperation));
}

void LoginCreateAccountScene::OnFacebookCancelled(engine::Ref* /*sender*/) {
    if (!facebookAsked_) return;
    facebookAsked_ = false;
    removeBusyLayerFromRunningScene(nullptr);
}

void LoginCreateAccountScene::feedbackTapped(engine::Ref* /*sender*/) {
    disableEditBoxes(true);
    KVGlobals::messageBox(this, text("PlayerStat", "FeedbackPrompt"), "CancelBtn.png", "CancelBtn_selected.png", this,
                          engine::callfuncO_selector(&LoginCreateAccountScene::enableEditBoxes), "OkBtn.png",
                          "OkBtn_selected.png", this,
                          engine::callfuncO_selector(&LoginCreateAccountScene::onFeedbackPromptYes), 1);
}

void LoginCreateAccountScene::onFeedbackPromptYes(engine::Ref* /*sender*/) {
    enableEditBoxes(nullptr);
    JavaWrapperJNI::openFeedbackEmailJni(JavaWrapperJNI::getVersionStringJni().c_str());
}

void LoginCreateAccountScene::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool LoginCreateAccountScene::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!trackedTouch_) {
        trackedTouch_ = touch;
        ccTouchMoved(touch, event);
    }
    return true;
}

void LoginCreateAccountScene::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    Parts::setSpriteImage(returnButton_,
                          Parts::inside(touch, returnButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
    const bool onLabel = Parts::inside(touch, autoLoginLabel_) || Parts::inside(touch, autoLoginBackground_);
    autoLoginLabel_->setColor(onLabel ? kGrey : kWhite);
    if (formValid_)
        Parts::setSpriteImage(confirmButton_, Parts::inside(touch, confirmButton_)
                                                  ? "CompanyBanner_Accept_Selected.png"
                                                  : "CompanyBanner_Accept_Unselected.png");
}

void LoginCreateAccountScene::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (touch != trackedTouch_) return;
    // The action may replace the scene and release this screen.
    engine::RefPtr<LoginCreateAccountScene> keep(this);
    bool acted = false;
    if (Parts::inside(touch, returnButton_)) {
        returnToSplash();
        acted = true;
    } else if (Parts::inside(touch, facebookButton_)) {
        facebookRegistration();
        acted = true;
    }
    if (Parts::inside(touch, autoLoginLabel_) || Parts::inside(touch, autoLoginBackground_)) toggleAutoLogin();
    if (!acted && formValid_ && Parts::inside(touch, confirmButton_)) confirm();
    ccTouchCancelled(touch, event);
}

void LoginCreateAccountScene::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    trackedTouch_ = nullptr;
    if (Parts::inside(touch, returnButton_)) Parts::setSpriteImage(returnButton_, "cancel_btn.png");
    if (Parts::inside(touch, autoLoginLabel_) || Parts::inside(touch, autoLoginBackground_))
        autoLoginLabel_->setColor(kWhite);
    if (formValid_ && Parts::inside(touch, confirmButton_))
        Parts::setSpriteImage(confirmButton_, "CompanyBanner_Accept_Unselected.png");
}

bool LoginCreateAccountScene::keyBackClicked() {
    returnToSplash();
    return true;
}
