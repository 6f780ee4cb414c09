#pragma once

#include <string>

#include "engine/EditBox.h"
#include "engine/Scene.h"
#include "frontend/AccountScreenParts.h"
#include "profile/sidebar/LoginSequence.h"

namespace engine {
class Sprite;
class Touch;
}  // namespace engine
class ExtendedEditBox;

// The commander-name screen, opened by the login sequence for a new player:
// the name is stored on the server, then the sequence opens the next screen.
class LoginSetUsername : public LoginSequence, public engine::EditBoxDelegate {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kNameBoxTag = 4;
    static constexpr int kTouchPriority = -30;
    static constexpr int kBoxPriority = AccountScreenParts::kBoxPriority;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginSetUsername)
    bool init() override;
    void onEnterTransitionDidFinish() override;

    // Turns the commander-name box back on (sender unused).
    void enableEditBoxes(engine::Ref* sender) override;

    void OnSetUsernameOperation(engine::Ref* sender);
    void OnRetrieveStat(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);

    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

    bool isFormValid() const { return formValid_; }
    ExtendedEditBox* getNameBox() const { return nameBox_; }
    engine::Sprite* getConfirmButton() const { return confirmButton_; }

private:
    void confirm();
    void returnToSplash();
    // The box with the reason, the name box usable again at once.
    void rejectName(const std::string& message);
    // ("Menus", "TokenInvalid"), OK leading back to the login scene.
    static ReplyCase sessionRefused();

    float scale_ = 1.0f;
    engine::Touch* trackedTouch_ = nullptr;
    bool formValid_ = false;
    engine::Sprite* returnButton_ = nullptr;
    ExtendedEditBox* nameBox_ = nullptr;
    engine::Sprite* nameTick_ = nullptr;
    engine::Sprite* confirmButton_ = nullptr;
};
