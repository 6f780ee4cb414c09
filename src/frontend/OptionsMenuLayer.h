#pragma once

#include <vector>

#include "engine/Layer.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
class Array;
class LabelTTF;
class LayerColor;
class MenuItem;
class Scene;
}  // namespace engine
class ChangePasswordLayer;
class CreditsLayer;
class MenuWithPriority;
class Slider;
class Tab;
class TouchCaptureLayerColor;

// The options screen: battle speed and grid display, the two volumes, the
// password change and the Facebook link, and the credits, one tab at a time.
// Inside the main menu the sidebar is the way out; pushed over a battle it
// has a close button (and takes the back key) that pops its scene. Setting
// changes reach the disk 5 s after the last one, and when the screen goes.
class OptionsMenuLayer : public engine::Layer {
public:
    enum OptionsMenuState { Gameplay = 0, Audio = 1, Account = 2, Credits = 3 };

    static constexpr int kSceneLayerTag = 100;
    static constexpr int kBattlePriority = -1100;
    static constexpr int kMainMenuPriority = -40;
    static constexpr float kSaveDelay = 5.0f;
    static constexpr float kCloseSeconds = 0.6f;
    static constexpr float kTabSeconds = 0.1f;
    static constexpr float kPopupFadeSeconds = 0.15f;
    static constexpr int kDimPriority = -66;
    static constexpr const char* kClickSound = "BRFD_SFX_Click_Select.caf";
    static constexpr const char* kPreviewSound = "BRFD_SFX_Dirur_Attack_01.caf";
    static constexpr const char* kBattleSpeedChanged = "BattleSpeedChanged";

    // Null on failure. The battle flag is set when the screen is pushed over
    // a battle.
    static OptionsMenuLayer* createWithSize(const engine::Size& size, bool battle);
    // A new scene holding a new screen with tag 100.
    static engine::Scene* sceneWithSize(const engine::Size& size, bool battle);

    ~OptionsMenuLayer() override;
    bool initWithSize(const engine::Size& size, bool battle);

    void setToMenuState(int tab, float duration, bool force);

    void tabTapped(engine::Ref* sender);
    void battleSpeedTapped(engine::Ref* sender);
    void gridOptionTapped(engine::Ref* sender);
    void fxSliderCallback(engine::Ref* sender);
    void bgmSliderCallback(engine::Ref* sender);
    void fadeInChangePasswordLayer(engine::Ref* sender);
    void linkZKNAccountToFacebook(engine::Ref* sender);
    // The close button and the back key.
    void returnToMainMenuTapped(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);
    void removeBusyLayer(engine::Ref* sender);

    void OnVorkLinkZKNToFacebook(engine::Ref* sender);
    void OnRetrieveStat(engine::Ref* sender);
    void OnChangePasswordLayerOK(engine::Ref* sender);
    void OnChangePasswordLayerCancel(engine::Ref* sender);
    void OnFacebookInit(engine::Ref* sender);
    void OnFacebookCancelled(engine::Ref* sender);

    void saveSettings(float dt);

    void registerWithTouchDispatcher() override;
    void onEnter() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    int getState() const { return state_; }
    int getBasePriority() const { return basePriority_; }
    bool isBattle() const { return battle_; }
    Tab* getTab(int index) const;
    engine::MenuItem* getCloseButton() const { return closeButton_; }
    MenuWithPriority* getCloseMenu() const { return closeMenu_; }
    engine::LayerColor* getContentPanel() const { return panel_; }
    MenuWithPriority* getBattleSpeedMenu() const { return speedMenu_; }
    MenuWithPriority* getGridMenu() const { return gridMenu_; }
    engine::LabelTTF* getBattleSpeedLabel() const { return speedLabel_; }
    engine::LabelTTF* getGridLabel() const { return gridLabel_; }
    Slider* getFxSlider() const { return fxSlider_; }
    Slider* getBgmSlider() const { return bgmSlider_; }
    engine::MenuItem* getChangePasswordItem() const { return changePasswordItem_; }
    engine::MenuItem* getFacebookItem() const { return facebookItem_; }
    ChangePasswordLayer* getChangePasswordLayer() const { return passwordLayer_; }
    TouchCaptureLayerColor* getDimLayer() const { return dimLayer_; }
    CreditsLayer* getCreditsLayer() const { return credits_; }

private:
    OptionsMenuLayer() = default;

    void buildGameplay(float cx, float cy);
    void buildAudio(float cx, float cy);
    void buildAccount();
    MenuWithPriority* choiceMenu(int count, int chosen, void (OptionsMenuLayer::*handler)(engine::Ref*));
    static void colourChoices(MenuWithPriority* menu, int chosen);
    void setLabelText(engine::LabelTTF* label, const std::string& text, int strokeTag);
    void showSpeedLabel();
    void showGridLabel();
    void restartSaveTimer();
    void removePasswordLayer();
    float screenWidth() const;

    float scale_ = 1;
    engine::Size size_;
    int basePriority_ = kBattlePriority;
    bool battle_ = false;
    bool firstEntry_ = true;
    bool facebookAsked_ = false;
    int state_ = Gameplay;
    CreditsLayer* credits_ = nullptr;  // retained
    MenuWithPriority* closeMenu_ = nullptr;
    engine::MenuItem* closeButton_ = nullptr;
    engine::Array* tabs_ = nullptr;  // retained
    engine::LayerColor* panel_ = nullptr;
    TouchCaptureLayerColor* dimLayer_ = nullptr;
    MenuWithPriority* speedMenu_ = nullptr;
    engine::LabelTTF* speedLabel_ = nullptr;
    MenuWithPriority* gridMenu_ = nullptr;
    engine::LabelTTF* gridLabel_ = nullptr;
    // Whole wall-clock seconds of the last preview sound; the first slider
    // call after the tab is built (its initial value) only arms the preview.
    long lastPreview_ = 0;
    bool previewArmed_ = false;
    float soundVolume_ = 0;
    float musicVolume_ = 0;
    Slider* fxSlider_ = nullptr;
    Slider* bgmSlider_ = nullptr;
    engine::MenuItem* changePasswordItem_ = nullptr;
    engine::MenuItem* facebookItem_ = nullptr;
    ChangePasswordLayer* passwordLayer_ = nullptr;
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&OptionsMenuLayer::removeBusyLayer),
                           engine::callfuncO_selector(&OptionsMenuLayer::returnToLoginScene)};
};
