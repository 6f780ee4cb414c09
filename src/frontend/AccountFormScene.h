#pragma once

#include <string>
#include <vector>

#include "engine/EditBox.h"
#include "profile/sidebar/LoginSequence.h"

namespace engine {
class LabelTTF;
class LayerColor;
class Sprite;
class Touch;
}  // namespace engine
class ExtendedEditBox;

// The form the login and the registration screens share: the return and
// Facebook buttons over the e-mail and password boxes, the automatic-login
// tick, the confirm button and the feedback button. A screen builds it with
// addHeader, addBoxRow for each of its boxes and addFooter, and supplies the
// confirmation and the Facebook request.
class AccountFormScene : public LoginSequence, public engine::EditBoxDelegate {
public:
    // Every session uses the live game server.
    static constexpr int kLiveServerType = 3;
    static constexpr int kEmailBoxTag = 1;
    static constexpr int kPasswordBoxTag = 2;
    static constexpr int kTouchPriority = -30;
    static constexpr int kBoxFadeTag = 1234;

    ~AccountFormScene() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    // Turns the form's boxes back on (sender unused).
    void enableEditBoxes(engine::Ref* sender) override;

    void OnLoginFacebookOperation(engine::Ref* sender);
    // "fbinit" and "fbcancelled" from the Java side.
    void OnFacebookInit(engine::Ref* sender);
    void OnFacebookCancelled(engine::Ref* sender);
    void feedbackTapped(engine::Ref* sender);
    void onFeedbackPromptYes(engine::Ref* sender);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

    bool isFormValid() const { return formValid_; }
    ExtendedEditBox* getEmailBox() const { return emailBox_; }
    ExtendedEditBox* getPasswordBox() const { return passwordBox_; }
    engine::Sprite* getConfirmButton() const { return confirmButton_; }
    engine::Sprite* getReturnButton() const { return returnButton_; }
    engine::Sprite* getFacebookButton() const { return facebookButton_; }
    engine::Sprite* getAutoLoginTick() const { return autoLoginTick_; }
    engine::LabelTTF* getAutoLoginLabel() const { return autoLoginLabel_; }

protected:
    // The log tag of the screen.
    explicit AccountFormScene(const char* logTag) : logTag_(logTag) {}

    // Heights are in points above the window's centre (below when negative).
    // The backdrop, the return button, the Facebook button and "or" under it.
    void addHeader(float facebookY);
    // A box of the form with its validity tick to its left.
    void addBoxRow(ExtendedEditBox* box, int tag, float y, engine::Sprite*& tick);
    // The automatic-login tick and label, the confirm button under them and
    // the feedback button; observers, touches and the back key on.
    void addFooter(float autoLoginY, const char* confirmImage);

    // The boxes as a screen enters: hidden, fading in after a pause.
    void fadeInBoxes();
    // The boxes fully shown and usable at once.
    void showBoxes();
    void disableEditBoxes(bool hide);
    void setFormValid(bool valid);
    // The e-mail box's text without line breaks and surrounding blanks.
    void tidyEmailBox();

    // Sends the form's request; called only with a valid form.
    virtual void confirm() = 0;
    // The server request once the Facebook session is open.
    virtual void sendFacebookOperation() = 0;
    void authorizeFacebook();
    // Stores the account the boxes logged in with, then the login sequence.
    void rememberEmailLogin();
    void startPatchList();

    const char* logTag_;
    float scale_ = 1.0f;
    bool formValid_ = false;
    ExtendedEditBox* emailBox_ = nullptr;
    engine::Sprite* emailTick_ = nullptr;
    ExtendedEditBox* passwordBox_ = nullptr;
    engine::Sprite* passwordTick_ = nullptr;
    engine::Sprite* autoLoginTick_ = nullptr;

private:
    void returnToSplash();
    void toggleAutoLogin();
    bool onAutoLogin(engine::Touch* touch) const;

    engine::Touch* trackedTouch_ = nullptr;
    bool facebookAsked_ = false;
    std::vector<ExtendedEditBox*> boxes_;
    engine::Sprite* returnButton_ = nullptr;
    engine::Sprite* facebookButton_ = nullptr;
    engine::Sprite* autoLoginBackground_ = nullptr;
    engine::LabelTTF* autoLoginLabel_ = nullptr;
    engine::Sprite* confirmButton_ = nullptr;
    engine::LayerColor* dimLayer_ = nullptr;
};
