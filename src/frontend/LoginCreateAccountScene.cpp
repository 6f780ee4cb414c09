/*
 * Builds the registration form and drives two chains of server calls from it. On the e-mail path
 * confirm registers, OnRegisterOperation logs in with the text still in the boxes, and
 * OnLoginOperation calls rememberEmailLogin. The Facebook path goes from sendFacebookOperation
 * through OnRegisterFacebookOperation to a Facebook login. A reply handler moves on when
 * returnCode is 1, gives a timeout to replies_, and turns other codes into a message. While the
 * player types, the edit box callbacks keep the ticks and formValid_ in step with the three boxes.
 */
#include "frontend/LoginCreateAccountScene.h"

#include <cstdio>
#include <string>

#include "app/FacebookWrapper.h"
#include "app/SettingsManager.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "frontend/AccountScreenParts.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"

namespace {

using Parts = AccountScreenParts;
constexpr engine::Color3B kWhite = AccountScreenParts::kWhite;
constexpr engine::Color3B kGrey = AccountScreenParts::kGrey;
constexpr const char* kLog = "LoginCreateAccountScene";

}  // namespace

// If create() gives null, the scene is still returned, just without a child, so a lookup by
// kLayerTag can find nothing.
engine::Scene* LoginCreateAccountScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginCreateAccountScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

bool LoginCreateAccountScene::init() {
    if (!Layer::init()) return false;
    addHeader(80);
    emailBox_ = Parts::makeBox(scale_, text("Login2", "Email"), Parts::Field::Email, this);
    passwordBox_ = Parts::makeBox(scale_, text("Login2", "Password"), Parts::Field::Password, this);
    repeatBox_ = Parts::makeBox(scale_, text("Login2", "RepeatPassword"), Parts::Field::Password, this);
    // Must come before the rows and the links below, which use all three boxes without a null
    // check.
    if (!emailBox_ || !passwordBox_ || !repeatBox_) {
        engine::platform::log(engine::platform::LogLevel::Error, kLog, "the form field image is missing");
        return false;
    }
    // The rows and the footer step down by 30: 25, -5, -35, then -65. A further row means moving
    // what lies below it.
    addBoxRow(emailBox_, kEmailBoxTag, 25, emailTick_);
    addBoxRow(passwordBox_, kPasswordBoxTag, -5, passwordTick_);
    addBoxRow(repeatBox_, kRepeatBoxTag, -35, repeatTick_);
    // The repeat box ends the chain and has no next box, which is why editBoxReturn confirms from
    // that one.
    emailBox_->setNextEditBox(passwordBox_);
    passwordBox_->setNextEditBox(repeatBox_);
    addFooter(-65, "CompanyBanner_Accept_Unselected.png");
    return true;
}

void LoginCreateAccountScene::onEnter() {
    AccountFormScene::onEnter();
    fadeInBoxes();
}

void LoginCreateAccountScene::onEnterTransitionDidFinish() {
    AccountFormScene::onEnterTransitionDidFinish();
    showBoxes();
}

// The repeated password needs no format check here, because it must equal a password that has
// already passed one.
void LoginCreateAccountScene::updateFormValidity() {
    setFormValid(SettingsManager::IsValidEmail(emailBox_->getText()) &&
                 SettingsManager::IsValidPassword(passwordBox_->getText()) &&
                 passwordBox_->getText() == repeatBox_->getText());
}

// Either password box updates both password ticks, since the repeat tick depends on the two texts
// together. If both hold the same valid password and the first is then edited, the repeat tick
// turns grey although its own box was not touched.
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
    if (box == emailBox_) tidyEmailBox();
    // Runs after tidyEmailBox, so formValid_ is judged on the text the box holds from then on.
    updateFormValidity();
    if (formValid_ && box == repeatBox_ && repeatBox_->isClosedByReturn()) confirm();
}

// Makes no validity check of its own: editBoxReturn tests formValid_ first, and a new caller has
// to do the same.
void LoginCreateAccountScene::confirm() {
    disableEditBoxes(true);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
    // Every new account chooses its commander name after its first login.
    ServerLib::getInstance()->callRegisterOperationWithCommanderName(
        "", emailBox_->getText(), passwordBox_->getText(), this,
        engine::callfuncO_selector(&LoginCreateAccountScene::OnRegisterOperation));
}

void LoginCreateAccountScene::sendFacebookOperation() {
    ServerLib::getInstance()->callRegisterFacebookOperation(
        this, engine::callfuncO_selector(&LoginCreateAccountScene::OnRegisterFacebookOperation));
}

void LoginCreateAccountScene::showRegisterError(int returnCode) {
    engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                          "registration answered " + std::to_string(returnCode));
    char buffer[255];
    // A returnCode of -4 gives "Register error code -4". The longest int still fits the buffer
    // easily.
    std::snprintf(buffer, sizeof buffer, "Register error code %d", returnCode);
    showError(buffer);
}

// The cast is unchecked, so this may only be the callback of a call that passes back a
// SentOperation. The same holds for the other reply handlers.
void LoginCreateAccountScene::OnRegisterOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1:
            // The busy layer stays up through the login.
            ServerLib::getInstance()->callLoginOperation(
                emailBox_->getText(), passwordBox_->getText(), this,
                engine::callfuncO_selector(&LoginCreateAccountScene::OnLoginOperation));
            return;
        case ServerLib::kTimeoutReturnCode: replies_.show(answer->returnCode); return;
        // The codes belong to this operation: -2 has a different text in
        // OnRegisterFacebookOperation, so the two switches can't be merged.
        case -8: showError(text("Login", "InvalidPassword")); return;
        case -3: showError(text("Login", "InvalidEmail")); return;
        case -2: showError(text("Login", "EmailAlreadyUsed")); return;
        default: showRegisterError(answer->returnCode); return;
    }
}

// Answers the login that OnRegisterOperation asks for, so a failure here is worded as a login
// error and not as a registration error.
void LoginCreateAccountScene::OnLoginOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1: rememberEmailLogin(); return;
        case ServerLib::kTimeoutReturnCode: replies_.show(answer->returnCode); return;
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
        case ServerLib::kTimeoutReturnCode: replies_.show(answer->returnCode); return;
        // The one case in this switch that logs out of Facebook before its message; -5 and -2 show
        // theirs and leave the session alone.
        case -6:
            FacebookWrapper::LogoutFacebook();
            showError(text("Login2", "InvalidFacebookLogin"));
            return;
        case -5: showError(text("Login2", "FBIDInUse")); return;
        case -2: showError(text("Login2", "FBEmailAlreadyUsed")); return;
        default: showRegisterError(answer->returnCode); return;
    }
}
