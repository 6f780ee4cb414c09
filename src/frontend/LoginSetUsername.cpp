/*
 * Asks for the commander name, sends it and finishes the login sequence. An accepted name is
 * followed by a fresh profile request, and endLoginSequence runs only once that profile has been
 * stored. A refused name or an unusable profile ends in a message box. formValid_ follows the
 * typed text and decides both the button's colour and whether a tap on it counts, while
 * trackedTouch_ limits the buttons to one finger at a time.
 */
#include "frontend/LoginSetUsername.h"

#include <cstdio>
#include <string>

#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/TransitionScene.h"
#include "frontend/AccountScreenParts.h"
#include "frontend/LoginSplashScene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"

namespace {

using Parts = AccountScreenParts;
constexpr engine::Color3B kWhite = AccountScreenParts::kWhite;
constexpr engine::Color3B kGrey = AccountScreenParts::kGrey;
constexpr const char* kLog = "LoginSetUsername";

}  // namespace

engine::Scene* LoginSetUsername::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginSetUsername::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

bool LoginSetUsername::init() {
    if (!Layer::init()) return false;
    // Read first, because the offsets, margins and font sizes below are multiplied by it.
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    const float w = win.width;
    const float cy = win.height / 2;
    const float s = scale_;

    Parts::addBackdrop(this);

    returnButton_ = engine::Sprite::create("cancel_btn.png");
    if (returnButton_) {
        // Anchored at its top right corner, so the position is the margin from the screen's
        // corner: at scale 2 it lies 40 from the right edge and 20 from the top.
        returnButton_->setAnchorPoint({1.0f, 1.0f});
        returnButton_->setPosition(getContentSize().width - 20 * s, getContentSize().height - 10 * s);
        addChild(returnButton_, 10);
    }

    nameBox_ = Parts::makeBox(s, text("Login2", "Commandername"), Parts::Field::Text, this);
    // The name box is the one image the screen can't do without. The cancel and confirm sprites
    // may be missing, and their setup is then skipped.
    if (!nameBox_) {
        engine::platform::log(engine::platform::LogLevel::Error, kLog, "the form field image is missing");
        return false;
    }
    nameBox_->setPosition(w / 2, cy + 10 * s);
    addChild(nameBox_, 10, kNameBoxTag);
    // Puts the tick 10 scaled units left of the box. With a width of 480, a box 200 wide and scale
    // 1, x is 240 - 100 - 10 = 130.
    nameTick_ = Parts::makeTick(this, w / 2 - nameBox_->getContentSize().width / 2 - 10 * s, cy + 10 * s);

    engine::LabelTTF* help = engine::LabelTTF::create(text("Login2", "HelpCommanderName"), "nextel.ttf", 14 * s);
    help->setPosition(w / 2, cy + 70 * s);
    addChild(help, 10);
    engine::LabelTTF* help2 = engine::LabelTTF::create(text("Login2", "HelpCommanderName2"), "nextel.ttf", 14 * s);
    help2->setPosition(w / 2, cy + 50 * s);
    addChild(help2, 10);

    confirmButton_ = engine::Sprite::create("CompanyBanner_Accept_Unselected.png");
    if (confirmButton_) {
        confirmButton_->setPosition(w / 2, cy - 50 * s);
        // Starts grey like a rejected name, until editBoxTextChanged sees a valid one.
        confirmButton_->setColor(kGrey);
        addChild(confirmButton_, 10);
    }
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

// The box becomes usable only after the entry transition has ended, not while the screen is still
// fading in.
void LoginSetUsername::onEnterTransitionDidFinish() {
    LoginSequence::onEnterTransitionDidFinish();
    enableEditBoxes(nullptr);
}

void LoginSetUsername::enableEditBoxes(engine::Ref* /*sender*/) {
    if (!nameBox_) return;
    nameBox_->setEnabled(true);
    nameBox_->setHidden(false);
}

// The colours and formValid_ change together, so a white confirm button is one that ccTouchEnded
// will accept.
void LoginSetUsername::editBoxTextChanged(engine::EditBox* /*box*/, const std::string& text) {
    formValid_ = SettingsManager::IsValidUsername(text);
    if (nameTick_) nameTick_->setColor(formValid_ ? kWhite : kGrey);
    if (confirmButton_) confirmButton_->setColor(formValid_ ? kWhite : kGrey);
}

void LoginSetUsername::editBoxReturn(engine::EditBox* /*box*/) {
    // Judges the text in the box itself and does not rely on formValid_ being up to date.
    if (SettingsManager::IsValidUsername(nameBox_->getText()) && nameBox_->isClosedByReturn()) confirm();
}

void LoginSetUsername::confirm() {
    // Repeats the check so that the return key and the button pass the same gate before anything
    // is sent.
    if (!SettingsManager::IsValidUsername(nameBox_->getText())) return;
    // Disabled before the request goes out, so the name can't be edited while the server is
    // deciding on it.
    nameBox_->setEnabled(false);
    nameBox_->setHidden(true);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login2", "CommanderNameUpdating"), true);
    ServerLib::getInstance()->callTutorialSetNationCommanderNameAndTutorialState(
        0, nameBox_->getText(), this, engine::callfuncO_selector(&LoginSetUsername::OnSetUsernameOperation));
}

// The name box comes back only when the box with the reason is dismissed:
// typing under it would reach a field the player can't see.
void LoginSetUsername::rejectName(const std::string& message) { showError(message); }

void LoginSetUsername::OnSetUsernameOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    if (answer->returnCode == 1) {
        // The sequence can't end yet: the stored profile still has the tutorial state from before
        // the name was set, so a new one is fetched first.
        ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&LoginSetUsername::OnRetrieveStat));
        return;
    }
    // The callback for both name refusals, run from the message box, so the player can try another
    // name on this screen.
    const auto giveBack = engine::callfuncO_selector(&LoginSequence::removeBusyLayerFromRunningScene);
    // A true result means the code has been dealt with. A -3 shows "CommanderNameInUse", for
    // example, while a code that show does not know falls through to the numbered text below.
    if (replies_.show(answer->returnCode, {sessionRefused(),
                                           {-3, {"Login2", "CommanderNameInUse"}, giveBack},
                                           {-1, {"Login2", "CommanderNameInvalid"}, giveBack}}))
        return;
    char buffer[255];
    std::snprintf(buffer, sizeof buffer, "Register error code %d", answer->returnCode);
    rejectName(buffer);
}

// Shared by both reply handlers, so that a refused session has the same text and the same way out
// whichever request meets it.
ReplyCase LoginSetUsername::sessionRefused() {
    return {ServerLib::kSessionRefusedReturnCode, ReplyOutcomes::kTokenInvalidText,
            engine::callfuncO_selector(&LoginSetUsername::returnToLoginScene)};
}

// Both an unusable reply and an unknown code leave the switch by break and share the log line and
// message at the end.
void LoginSetUsername::OnRetrieveStat(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1:
            // A reply the parser refuses leaves the tutorial state of before,
            // which would choose this screen again.
            if (PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sender)) {
                endLoginSequence();
                return;
            }
            break;
        case ServerLib::kTimeoutReturnCode:
            // The name has already been accepted at this point, so a timeout repeats only the
            // profile request and does not bother the player with a message.
            ServerLib::getInstance()->callRetrieveStat(this,
                                                       engine::callfuncO_selector(&LoginSetUsername::OnRetrieveStat));
            return;
        case ServerLib::kSessionRefusedReturnCode: replies_.show(answer->returnCode, {sessionRefused()}); return;
        default: break;
    }
    // No case of its own: the box gives the name box back.
    engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                          "profile answered " + std::to_string(answer->returnCode) +
                              (answer->returnCode == 1 ? " with a reply that cannot be used" : ""));
    // Also reached with returnCode 1 when the reply could not be stored, which the suffix in the
    // log line tells apart from a real error code.
    showError(text("Login", "LoginFailed"));
}

// Wraps the call in a member with the callback signature, which sessionRefused needs for its
// selector.
void LoginSetUsername::returnToLoginScene(engine::Ref* /*sender*/) { KVGlobals::returnToLoginScene(); }

// The common way out for the cancel button and the back key.
void LoginSetUsername::returnToSplash() {
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(LoginSequence::kFadeSeconds, LoginSplashScene::scene()));
}

void LoginSetUsername::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Claims every touch but follows only the first. A second finger is accepted and then ignored by
// the other handlers, because it is not trackedTouch_.
bool LoginSetUsername::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!trackedTouch_) {
        trackedTouch_ = touch;
        // Highlights the cancel button at once, without waiting for the finger to move.
        ccTouchMoved(touch, event);
    }
    return true;
}

void LoginSetUsername::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_ || !returnButton_) return;
    // Chosen anew on each move, so sliding off the button takes the highlight away and sliding
    // back restores it.
    Parts::setSpriteImage(returnButton_,
                          Parts::inside(touch, returnButton_) ? "cancel_btn_selected.png" : "cancel_btn.png");
}

void LoginSetUsername::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (touch != trackedTouch_) return;
    // returnToSplash replaces the scene, which may drop the last other reference to this layer.
    // The extra one keeps it alive until ccTouchCancelled below has used its members.
    engine::RefPtr<LoginSetUsername> keep(this);
    if (Parts::inside(touch, returnButton_)) returnToSplash();
    else if (formValid_ && Parts::inside(touch, confirmButton_)) confirm();
    // Ends the tracking after either button or none, so the clean-up is written once.
    ccTouchCancelled(touch, event);
}

void LoginSetUsername::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) {
    if (touch != trackedTouch_) return;
    // Without this reset ccTouchBegan would never take up another touch and both buttons would
    // stop responding.
    trackedTouch_ = nullptr;
    Parts::setSpriteImage(returnButton_, "cancel_btn.png");
}

bool LoginSetUsername::keyBackClicked() {
    returnToSplash();
    return true;
}
