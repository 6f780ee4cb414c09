#pragma once

#include <string>

#include "engine/Callbacks.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"

namespace engine {
class Sprite;
class Touch;
}  // namespace engine
class ExtendedEditBox;

// The password change of the options screen: the current password, the new
// one and its repeat in masked boxes, a change button that works only while
// the three agree, and a close button. Its parent places it, fades it and
// removes it when the OK or the cancel callback comes.
class ChangePasswordLayer : public engine::Layer, public engine::EditBoxDelegate {
public:
    static constexpr int kCurrentBoxTag = 1;
    static constexpr int kNewBoxTag = 2;
    static constexpr int kRepeatBoxTag = 3;
    // The current password takes what a login takes, so every password that
    // logs in can be changed; a new one keeps the registration's limit.
    static constexpr int kCurrentMaxLength = 160;
    static constexpr int kNewMaxLength = 25;

    static ChangePasswordLayer* create(int touchPriority);
    ~ChangePasswordLayer() override;
    bool initWithPriority(int touchPriority);

    // Called with the popup; a null target: none.
    void setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector);

    void cancelBtnTapped(engine::Ref* sender);
    void changePasswordTapped(engine::Ref* sender);
    void OnChangePassword(engine::Ref* sender);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);
    void updateConfirmButton();

    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

    bool isFormValid() const { return formValid_; }
    bool areControlsEnabled() const { return controlsEnabled_; }
    int getTouchPriorityGiven() const { return touchPriority_; }
    ExtendedEditBox* getCurrentBox() const { return currentBox_; }
    ExtendedEditBox* getNewBox() const { return newBox_; }
    ExtendedEditBox* getRepeatBox() const { return repeatBox_; }
    engine::Sprite* getChangeButton() const { return changeButton_; }
    engine::Sprite* getCloseButton() const { return closeButton_; }
    engine::Sprite* getTick(int boxTag) const;

private:
    ChangePasswordLayer() = default;

    void setBoxes(bool enabled, bool hidden);
    static bool inside(engine::Touch* touch, engine::Node* node);
    static void setImage(engine::Sprite* sprite, const char* file);
    void call(engine::Ref* target, engine::SEL_CallFuncO selector);

    engine::Ref* okTarget_ = nullptr;  // not retained: the parent outlives the popup
    engine::SEL_CallFuncO okSelector_ = nullptr;
    engine::Ref* cancelTarget_ = nullptr;
    engine::SEL_CallFuncO cancelSelector_ = nullptr;
    engine::Sprite* closeButton_ = nullptr;
    engine::Sprite* changeButton_ = nullptr;
    ExtendedEditBox* currentBox_ = nullptr;
    ExtendedEditBox* newBox_ = nullptr;
    ExtendedEditBox* repeatBox_ = nullptr;
    engine::Sprite* ticks_[3] = {};
    int touchPriority_ = 0;
    engine::Touch* trackedTouch_ = nullptr;
    bool controlsEnabled_ = true;
    bool formValid_ = false;
    bool closed_ = false;
};
