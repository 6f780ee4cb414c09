/*
 * Logs an existing account in, with typed credentials, stored ones or Facebook. onEnter and
 * onEnterTransitionDidFinish share autoLoginStarted_, so that whichever of them finds the right
 * moment starts the automatic login and the other does not start a second. Typed and stored e-mail
 * logins both end in OnLoginOperation, which offers password retrieval when the login is refused.
 * Retrieval takes the address from the e-mail box, so that box has to hold the address that was
 * tried.
 */
#include "frontend/LoginExistingAccountScene.h"

#include <string>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TransitionScene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"

namespace {

using Parts = AccountScreenParts;
constexpr engine::Color3B kWhite = AccountScreenParts::kWhite;
constexpr engine::Color3B kGrey = AccountScreenParts::kGrey;
constexpr const char* kLog = "LoginExistingAccountScene";

}  // namespace

engine::Scene* LoginExistingAccountScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginExistingAccountScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

bool LoginExistingAccountScene::init() {
    if (!Layer::init()) return false;
    addHeader(65);
    emailBox_ = Parts::makeBox(scale_, text("Login2", "Email"), Parts::Field::Email, this);
    passwordBox_ = Parts::makeBox(scale_, text("Login2", "Password"), Parts::Field::Password, this);
    // Checked before the boxes are placed and linked. Returning false here leaves scene() with a
    // scene that has no login layer.
    if (!emailBox_ || !passwordBox_) {
        engine::platform::log(engine::platform::LogLevel::Error, kLog, "the form field image is missing");
        return false;
    }
    // Same spacing of 30 as between the last row and the footer: 10, -20, -50.
    addBoxRow(emailBox_, kEmailBoxTag, 10, emailTick_);
    addBoxRow(passwordBox_, kPasswordBoxTag, -20, passwordTick_);
    emailBox_->setNextEditBox(passwordBox_);
    addFooter(-50, "CompanyBanner_Accept_Selected.png");
    return true;
}

// Has three outcomes: the boxes fade in when there is no automatic login, nothing more happens
// when one was already started, and otherwise the boxes are disabled and the login is started here
// or left to onEnterTransitionDidFinish.
void LoginExistingAccountScene::onEnter() {
    AccountFormScene::onEnter();
    SettingsManager* settings = SettingsManager::sharedInstance();
    emailBox_->setText(settings->ZKNEmail());
    // Called by hand so that the tick and formValid_ match the prefilled address, whether or not
    // setText reports the change itself.
    editBoxTextChanged(emailBox_, emailBox_->getText());

    // The setting alone is not enough. With autoLogin on but neither kind of credentials usable,
    // this is false and the player gets the form.
    const bool automatic = settings->autoLogin() && (settings->canZKNAutoLogin() || settings->canFacebookAutoLogin());
    if (!automatic || autoLoginStarted_) {
        // Entering again after the start must neither fade the boxes in over the login nor send a
        // second request.
        if (autoLoginStarted_) return;
        fadeInBoxes();
        return;
    }
    disableEditBoxes(true);
    engine::Scene* running = engine::Director::sharedDirector()->getRunningScene();
    // Entering through a transition, the screen's own action starts the login;
    // otherwise the end of the entry does.
    if (running && dynamic_cast<engine::TransitionScene*>(running)) {
        // Set before the action runs, so that onEnterTransitionDidFinish sees the login as started
        // even if the action has not had its turn.
        autoLoginStarted_ = true;
        engine::Action* start = engine::CallFunc::create([this] { onEnterAutoLogin(); });
        // The tag is how onExit finds this action. The lambda holds a plain this, so the action
        // must not outlive the screen's time on stage.
        start->setTag(kAutoLoginActionTag);
        runAction(start);
    }
}

void LoginExistingAccountScene::onEnterTransitionDidFinish() {
    AccountFormScene::onEnterTransitionDidFinish();
    SettingsManager* settings = SettingsManager::sharedInstance();
    const bool automatic = settings->autoLogin() && (settings->canZKNAutoLogin() || settings->canFacebookAutoLogin());
    // Covers an entry without a transition, where onEnter disabled the boxes but queued no action.
    if (automatic && !autoLoginStarted_) {
        engine::Scene* running = engine::Director::sharedDirector()->getRunningScene();
        if (!running || !dynamic_cast<engine::TransitionScene*>(running)) {
            autoLoginStarted_ = true;
            onEnterAutoLogin();
        }
        return;
    }
    // If automatic is still true here, the login has already been started, so the boxes stay away.
    // A visible busy layer keeps them away too, as a request may be under way.
    if (automatic || KVGlobals::isBusyLayerOfFirstSceneParentVisible(this)) return;
    showBoxes();
}

void LoginExistingAccountScene::onExit() {
    // Cancels a queued automatic login that has not run yet, so no request starts from a screen
    // that has left the stage.
    stopActionByTag(kAutoLoginActionTag);
    AccountFormScene::onExit();
}

void LoginExistingAccountScene::onEnterAutoLogin() {
    SettingsManager* settings = SettingsManager::sharedInstance();
    // Facebook is tested first, so it wins when both kinds of credentials are stored.
    if (settings->canFacebookAutoLogin()) {
        engine::platform::log(engine::platform::LogLevel::Info, kLog, "logging in with the stored Facebook session");
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
        ServerLib::getInstance()->callLoginFacebookOperation(
            this, engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginFacebookOperation));
        return;
    }
    if (settings->canZKNAutoLogin()) {
        engine::platform::log(engine::platform::LogLevel::Info, kLog, "logging in with the stored account");
        // The request below takes its values from the settings, yet the boxes are filled as well:
        // if the login is refused, retrievePasswordTapped reads the address from emailBox_.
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
    // With neither kind stored no request goes out and no reply will come, so this takes the same
    // way back as the OK button of the refused login box.
    removeBusyLayerFromRunningScene(nullptr);
}

void LoginExistingAccountScene::updateFormValidity() {
    setFormValid(SettingsManager::IsValidEmail(emailBox_->getText()) &&
                 SettingsManager::IsValidPassword(passwordBox_->getText()));
}

// A missing tick only skips the colouring; the validity is still worked out below.
void LoginExistingAccountScene::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
    if (box == emailBox_ && emailTick_) emailTick_->setColor(SettingsManager::IsValidEmail(text) ? kWhite : kGrey);
    else if (box == passwordBox_ && passwordTick_)
        passwordTick_->setColor(SettingsManager::IsValidPassword(text) ? kWhite : kGrey);
    updateFormValidity();
}

void LoginExistingAccountScene::editBoxReturn(engine::EditBox* box) {
    if (box == emailBox_) tidyEmailBox();
    updateFormValidity();
    // Return in the e-mail box never submits, even with both fields valid. Only the password box,
    // the last in the chain, does.
    if (formValid_ && box == passwordBox_ && passwordBox_->isClosedByReturn()) confirm();
}

void LoginExistingAccountScene::confirm() {
    disableEditBoxes(true);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
    // Uses the same callback as the stored login, so a refusal gets the same choice of retrieving
    // the password.
    ServerLib::getInstance()->callLoginOperation(
        emailBox_->getText(), passwordBox_->getText(), this,
        engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginOperation));
}

void LoginExistingAccountScene::sendFacebookOperation() {
    ServerLib::getInstance()->callLoginFacebookOperation(
        this, engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginFacebookOperation));
}

void LoginExistingAccountScene::OnLoginOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1: rememberEmailLogin(); return;
        case ServerLib::kTimeoutReturnCode: replies_.show(answer->returnCode); return;
        // Every other code gets the same text, and its number goes only to the log.
        default:
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "login answered " + std::to_string(answer->returnCode));
            KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
            // The first button leads to retrievePasswordTapped, which puts a new text on the busy
            // layer for its own request. The second sends nothing and goes to
            // removeBusyLayerFromRunningScene.
            KVGlobals::messageBox(this, text("Login2", "InvalidLogin"), "RetrievePasswordBtn.png",
                                  "RetrievePasswordBtn_selected.png", this,
                                  engine::callfuncO_selector(&LoginExistingAccountScene::retrievePasswordTapped),
                                  "OkBtn.png", "OkBtn_selected.png", this,
                                  engine::callfuncO_selector(&LoginSequence::removeBusyLayerFromRunningScene), 2);
            return;
    }
}

void LoginExistingAccountScene::retrievePasswordTapped(engine::Ref* /*sender*/) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login2", "RetrievingPassword"), true);
    ServerLib::getInstance()->callRetrievePassword(
        emailBox_->getText(), this, engine::callfuncO_selector(&LoginExistingAccountScene::OnRetrievePassword));
}

// Success, failure and timeout all end in the same message box; showError serves here for the good
// news too.
void LoginExistingAccountScene::OnRetrievePassword(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    std::string message;
    if (answer->returnCode == ServerLib::kTimeoutReturnCode) {
        message = KVGlobals::getTimeOutMessage();
    } else {
        // A returnCode of 1 picks "PasswordRetrievalSent" and any other code but the timeout picks
        // "PasswordRetrievalError". Both texts are formatted with the address from the box.
        const char* key = answer->returnCode == 1 ? "PasswordRetrievalSent" : "PasswordRetrievalError";
        message = Localization::format(text("Login2", key), emailBox_->getText());
    }
    showError(message);
}
