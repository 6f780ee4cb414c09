#include "frontend/LoginExistingAccountScene.h"

#include <algorithm>
#include <string>

#include "app/FacebookWrapper.h"
#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scale9Sprite.h"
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
constexpr const char* kLog = "LoginExistingAccountScene";

}  // namespace

engine::Scene* LoginExistingAccountScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginExistingAccountScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

LoginExistingAccountScene::~LoginExistingAccountScene() {
    removeAllChildrenWithCleanup(true);
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbinit");
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbcancelled");
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool LoginExistingAccountScene::init() {
    if (!Layer::init()) return false;
    SettingsManager* settings = SettingsManager::sharedInstance();
    scale_ = settings->getDeviceBasedUIScale();
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    const float w = win.width;
    const float cy = win.height / 2;
    const float s = scale_;

    dimLayer_ = AccountScreenParts::addBackdrop(this);

    returnButton_ = engine::Sprite::create("cancel_btn.png");
    if (returnButton_) {
        returnButton_->setAnchorPoint({1.0f, 1.0f});
        returnButton_->setPosition(getContentSize().width - 10 * s, getContentSize().height - 10 * s);
        addChild(returnButton_, 10);
    }
    facebookButton_ = engine::Sprite::create("FBConnect.png");
    if (facebookButton_) {
        facebookButton_->setPosition(w / 2, cy + 65 * s);
        addChild(facebookButton_, 10);
    }
    engine::LabelTTF* orLabel = engine::LabelTTF::create(text("Login2", "or"), "nextel.ttf", 16 * s);
    orLabel->setPosition(w / 2 + 5 * s, cy + 37 * s);
    addChild(orLabel, 10);

    emailBox_ = AccountScreenParts::makeBox(s, text("Login2", "Email"), false, this);
    passwordBox_ = AccountScreenParts::makeBox(s, text("Login2", "Password"), true, this);
    if (!emailBox_ || !passwordBox_) {
        engine::platform::log(engine::platform::LogLevel::Error, kLog, "the form field image is missing");
        return false;
    }
    emailBox_->setPosition(w / 2, cy + 10 * s);
    addChild(emailBox_, 10, kEmailBoxTag);
    passwordBox_->setPosition(w / 2, cy - 20 * s);
    addChild(passwordBox_, 10, kPasswordBoxTag);
    const float tickX = w / 2 - emailBox_->getContentSize().width / 2 - 10 * s;
    emailTick_ = AccountScreenParts::makeTick(this, tickX, cy + 10 * s);
    passwordTick_ = AccountScreenParts::makeTick(this, tickX, cy - 20 * s);
    emailBox_->setNextEditBox(passwordBox_);

    autoLoginBackground_ = engine::Sprite::create("MenuBackingSmall_TickBG.png");
    if (autoLoginBackground_) {
        autoLoginBackground_->setAnchorPoint({0.0f, 0.5f});
        autoLoginBackground_->setPosition(w / 2 - 135 * s, cy - 50 * s);
        addChild(autoLoginBackground_, 10);
        const engine::Size bg = autoLoginBackground_->getContentSize();
        autoLoginTick_ = AccountScreenParts::makeTick(autoLoginBackground_, bg.width / 2, bg.height / 2);
        if (autoLoginTick_) {
            autoLoginTick_->setColor(kWhite);
            autoLoginTick_->setVisible(settings->autoLogin());
        }
    }
    autoLoginLabel_ = engine::LabelTTF::create(text("Login2", "Autolog"), "nextel.ttf", 14 * s);
    autoLoginLabel_->setAnchorPoint({0.0f, 0.5f});
    autoLoginLabel_->setPosition(w / 2 - 102 * s, cy - 49 * s);
    addChild(autoLoginLabel_, 10);

    confirmButton_ = engine::Sprite::create("CompanyBanner_Accept_Selected.png");
    if (confirmButton_) {
        confirmButton_->setPosition(w / 2, cy - 90 * s);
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
        MenuWithPriority* menu = MenuWithPriority::create(kBoxPriority, feedback, nullptr);
        menu->setPosition(0, 0);
        addChild(menu, 2);
    }
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&LoginExistingAccountScene::OnFacebookInit), "fbinit", nullptr);
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&LoginExistingAccountScene::OnFacebookCancelled), "fbcancelled", nullptr);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void LoginExistingAccountScene::onEnter() {
    LoginSequence::onEnter();
    SettingsManager* settings = SettingsManager::sharedInstance();
    emailBox_->setText(settings->ZKNEmail());
    editBoxTextChanged(emailBox_, emailBox_->getText());

    const bool automatic = settings->autoLogin() && (settings->canZKNAutoLogin() || settings->canFacebookAutoLogin());
    if (!automatic || autoLoginStarted_) {
        if (autoLoginStarted_) return;
        for (ExtendedEditBox* box : {emailBox_, passwordBox_}) {
            box->setEnabled(false);
            box->setOpacity(0);
            engine::Action* fade =
                engine::Sequence::create(engine::DelayTime::create(kBoxFadeSeconds), engine::FadeIn::create(kBoxFadeSeconds));
            fade->setTag(kBoxFadeTag);
            box->runAction(fade);
        }
        return;
    }
    disableEditBoxes(true);
    engine::Scene* running = engine::Director::sharedDirector()->getRunningScene();
    // Entering through a transition, the screen's own action starts the login;
    // otherwise the end of the entry does.
    if (running && dynamic_cast<engine::TransitionScene*>(running)) {
        autoLoginStarted_ = true;
        engine::Action* start = engine::CallFunc::create([this] { onEnterAutoLogin(); });
        start->setTag(kAutoLoginActionTag);
        runAction(start);
    }
}

void LoginExistingAccountScene::onEnterTransitionDidFinish() {
    LoginSequence::onEnterTransitionDidFinish();
    SettingsManager* settings = SettingsManager::sharedInstance();
    const bool automatic = settings->autoLogin() && (settings->canZKNAutoLogin() || settings->canFacebookAutoLogin());
    if (automatic && !autoLoginStarted_) {
        engine::Scene* running = engine::Director::sharedDirector()->getRunningScene();
        if (!running || !dynamic_cast<engine::TransitionScene*>(running)) {
            autoLoginStarted_ = true;
            onEnterAutoLogin();
        }
        return;
    }
    if (automatic || KVGlobals::isBusyLayerOfFirstSceneParentVisible(this)) return;
    for (ExtendedEditBox* box : {emailBox_, passwordBox_}) {
        box->stopActionByTag(kBoxFadeTag);
        box->setOpacity(255);
    }
    enableEditBoxes(nullptr);
}

void LoginExistingAccountScene::onExitTransitionDidStart() {
    LoginSequence::onExitTransitionDidStart();
    for (ExtendedEditBox* box : {emailBox_, passwordBox_}) {
        box->setEnabled(false);
        engine::Action* fade = engine::FadeOut::create(kBoxFadeSeconds);
        fade->setTag(kBoxFadeTag);
        box->runAction(fade);
    }
}

void LoginExistingAccountScene::onExit() {
    // Actions hold their nodes: a screen leaving the stage for good must not
    // be kept alive by its fades.
    stopActionByTag(kAutoLoginActionTag);
    for (ExtendedEditBox* box : {emailBox_, passwordBox_}) box->stopActionByTag(kBoxFadeTag);
    LoginSequence::onExit();
}

void LoginExistingAccountScene::enableEditBoxes(engine::Ref* /*sender*/) {
    for (ExtendedEditBox* box : {emailBox_, passwordBox_}) {
        box->setEnabled(true);
        box->setHidden(false);
    }
}

void LoginExistingAccountScene::disableEditBoxes(bool hide) {
    for (ExtendedEditBox* box : {emailBox_, passwordBox_}) {
        box->setEnabled(false);
        if (hide) box->setHidden(true);
    }
}

void LoginExistingAccountScene::onEnterAutoLogin() {
    SettingsManager* settings = SettingsManager::sharedInstance();
    if (settings->canFacebookAutoLogin()) {
        engine::platform::log(engine::platform::LogLevel::Info, kLog, "logging in with the stored Facebook session");
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
        ServerLib::getInstance()->callLoginFacebookOperation(
            this, engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginFacebookOperation));
        return;
    }
    if (settings->canZKNAutoLogin()) {
        engine::platform::log(engine::platform::LogLevel::Info, kLog, "logging in with the stored account");
        emailBox_->setText(settings->ZKNEmail());
        passwordBox_->setText(settings->ZKNPass());
        editBoxTextChanged(emailBox_, emailBox_->getText());
        editBoxTextChanged(passwordBox_, passwordBox_->getText());
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
        ServerLib::getInstance()->callLoginOperation(
            settings->ZKNEmail(), settings->ZKNPass(), this,
            engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginOperation));
        return;
    }
    removeBusyLayerFromRunningScene(nullptr);
}

void LoginExistingAccountScene::updateFormValidity() {
    formValid_ = SettingsManager::IsValidEmail(emailBox_->getText()) &&
                 SettingsManager::IsValidPassword(passwordBox_->getText());
    if (confirmButton_) confirmButton_->setColor(formValid_ ? kWhite : kGrey);
}

void LoginExistingAccountScene::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
    if (box == emailBox_ && emailTick_)
        emailTick_->setColor(SettingsManager::IsValidEmail(text) ? kWhite : kGrey);
    else if (box == passwordBox_ && passwordTick_)
        passwordTick_->setColor(SettingsManager::IsValidPassword(text) ? kWhite : kGrey);
    updateFormValidity();
}

void LoginExistingAccountScene::editBoxReturn(engine::EditBox* box) {
    if (box == emailBox_) {
        std::string address = emailBox_->getText();
        std::erase_if(address, [](char c) { return c == '\r' || c == '\n'; });
        KVGlobals::trim(address, " \t\r\n");
        emailBox_->setText(address);
        editBoxTextChanged(emailBox_, emailBox_->getText());
    }
    updateFormValidity();
    if (formValid_ && box == passwordBox_ && passwordBox_->isClosedByReturn()) confirm();
}

void LoginExistingAccountScene::confirm() {
    disableEditBoxes(true);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
    ServerLib::getInstance()->callLoginOperation(
        emailBox_->getText(), passwordBox_->getText(), this,
        engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginOperation));
}

void LoginExistingAccountScene::returnToSplash() {
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(LoginSequence::kFadeSeconds, LoginSplashScene::scene()));
}

void LoginExistingAccountScene::facebookLogin() {
    disableEditBoxes(true);
    facebookAsked_ = true;
    FacebookWrapper::FacebookAuthorize();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login2", "ContactingFacebook"), true);
}

void LoginExistingAccountScene::toggleAutoLogin() {
    SettingsManager* settings = SettingsManager::sharedInstance();
    const bool on = !settings->autoLogin();
    settings->setAutoLogin(on);
    if (autoLoginTick_) autoLoginTick_->setVisible(on);
    if (!on) settings->setZKNPass("");
    engine::UserDefault::getInstance()->flush();
}

void LoginExistingAccountScene::startPatchList() {
    ServerLib::getInstance()->callPatchList(this, engine::callfuncO_selector(&LoginSequence::OnPatchList));
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "CheckingForPatches"), true);
}

void LoginExistingAccountScene::showBox(const std::string& message) { showError(message); }

void LoginExistingAccountScene::OnLoginOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    SettingsManager* settings = SettingsManager::sharedInstance();
    switch (answer->returnCode) {
        case 1:
            settings->setZKNEmail(emailBox_->getText().c_str());
            settings->setZKNPass(settings->autoLogin() ? passwordBox_->getText().c_str() : "");
            engine::UserDefault::getInstance()->flush();
            startPatchList();
            return;
        case ServerLib::kTimeoutReturnCode: showBox(KVGlobals::getTimeOutMessage()); return;
        default:
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "login answered " + std::to_string(answer->returnCode));
            KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
            KVGlobals::messageBox(this, text("Login2", "InvalidLogin"), "RetrievePasswordBtn.png",
                                  "RetrievePasswordBtn_selected.png", this,
                                  engine::callfuncO_selector(&LoginExistingAccountScene::retrievePasswordTapped),
                                  "OkBtn.png", "OkBtn_selected.png", this,
                                  engine::callfuncO_selector(&LoginSequence::removeBusyLayerFromRunningScene), 2);
            return;
    }
}

void LoginExistingAccountScene::OnLoginFacebookOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    SettingsManager* settings = SettingsManager::sharedInstance();
    switch (answer->returnCode) {
        case 1:
            settings->setZKNEmail("");
            settings->setZKNPass("");
            engine::UserDefault::getInstance()->flush();
            startPatchList();
            return;
        case ServerLib::kTimeoutReturnCode: showBox(KVGlobals::getTimeOutMessage()); return;
        case -5: showBox(text("Login2", "FBIDNotInUse")); return;
        case -4:
            FacebookWrapper::LogoutFacebook();
            showBox(text("Login2", "InvalidFacebookLogin"));
            return;
        default:
            // No case of its own: the box gives the form back.
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "Facebook login answered " + std::to_string(answer->returnCode));
            showBox(text("Login2", "InvalidFacebookLogin"));
            return;
    }
}

void LoginExistingAccountScene::retrievePasswordTapped(engine::Ref* /*sender*/) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login2", "RetrievingPassword"), true);
    ServerLib::getInstance()->callRetrievePassword(
        emailBox_->getText(), this, engine::callfuncO_selector(&LoginExistingAccountScene::OnRetrievePassword));
}

void LoginExistingAccountScene::OnRetrievePassword(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    std::string message;
    if (answer->returnCode == ServerLib::kTimeoutReturnCode) {
        message = KVGlobals::getTimeOutMessage();
    } else {
        const char* key = answer->returnCode == 1 ? "PasswordRetrievalSent" : "PasswordRetrievalError";
        message = Localization::format(text("Login2", key), emailBox_->getText());
    }
    showBox(message);
}

void LoginExistingAccountScene::OnFacebookInit(engine::Ref* /*sender*/) {
    // Another screen's Facebook login is none of this screen's business.
    if (!facebookAsked_) return;
    facebookAsked_ = false;
    ServerLib::getInstance()->callLoginFacebookOperation(
        this, engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginFacebookOperation));
}

void LoginExistingAccountScene::OnFacebookCancelled(engine::Ref* /*sender*/) {
    if (!facebookAsked_) return;
    facebookAsked_ = false;
    removeBusyLayerFromRunningScene(nullptr);
}

void LoginExistingAccountScene::feedbackTapped(engine::Ref* /*sender*/) {
    disableEditBoxes(true);
    KVGlobals::messageBox(this, text("PlayerStat", "FeedbackPrompt"), "CancelBtn.png", "CancelBtn_selected.png", this,
                          engine::callfuncO_selector(&LoginExistingAccountScene::enableEditBoxes), "OkBtn.png",
                          "OkBtn_selected.png", this,
                          engine::callfuncO_selector(&LoginExistingAccountScene::onFeedbackPromptYes), 1);
}

void LoginExistingAccountScene::onFeedbackPromptYes(engine::Ref* /*sender*/) {
    enableEditBoxes(nullptr);
    JavaWrapperJNI::openFeedbackEmailJni(JavaWrapperJNI::getVersionStringJni().c_str());
}

void LoginExistingAccountScene::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool LoginExistingAccountScene::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!trackedTouch_) {
        trackedTouch_ = touch;
        ccTouchMoved(touch, event);
    }
    return true;
}

void LoginExistingAccountScene::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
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

void LoginExistingAccountScene::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (touch != trackedTouch_) return;
    // The action may replace the scene and release this screen.
    engine::RefPtr<LoginExistingAccountScene> keep(this);
    bool acted = false;
    if (Parts::inside(touch, returnButton_)) {
        returnToSplash();
        acted = true;
    } else if (Parts::inside(touch, facebookButton_)) {
        facebookLogin();
        acted = true;
    }
    if (Parts::inside(touch, autoLoginLabel_) || Parts::inside(touch, autoLoginBackground_)) toggleAutoLogin();
    if (!acted && formValid_ && Parts::inside(touch, confirmButton_)) confirm();
    ccTouchCancelled(touch, event);
}

void LoginExistingAccountScene::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    trackedTouch_ = nullptr;
    if (Parts::inside(touch, returnButton_)) Parts::setSpriteImage(returnButton_, "cancel_btn.png");
    if (Parts::inside(touch, autoLoginLabel_) || Parts::inside(touch, autoLoginBackground_))
        autoLoginLabel_->setColor(kWhite);
    if (formValid_ && Parts::inside(touch, confirmButton_))
        Parts::setSpriteImage(confirmButton_, "CompanyBanner_Accept_Unselected.png");
}

bool LoginExistingAccountScene::keyBackClicked() {
    returnToSplash();
    return true;
}
