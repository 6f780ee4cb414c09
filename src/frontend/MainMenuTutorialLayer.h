#pragma once

#include "engine/Layer.h"

namespace engine {
class LabelTTF;
class NodeRGBA;
class Sprite;
}  // namespace engine
class TouchCaptureLayerColor;

// The main menu's walk through the sidebar: a hopping arrow with a pulsing
// circle and groups of pulsing frames point at sidebar buttons while a page
// explains each, and a tap moves on. Nothing opens it yet: a parent sets the
// step (the intro leaves step 0 only that way) and removes it when done.
class MainMenuTutorialLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -40;
    static constexpr int kCatcherPriority = -210;
    static constexpr int kPointerZOrder = 100;
    static constexpr float kPageFade = 0.2f;
    static constexpr float kIntroFade = 0.4f;
    static constexpr const char* kSlidingIntoView = "PSLSlidingIntoView";
    static constexpr const char* kSlidingOutOfView = "PSLSlidingOutOfView";
    static constexpr const char* kHallTapped = "PSLHallTapped";
    static constexpr const char* kStatsTapped = "PSLStatsTapped";

    ENGINE_CREATE_FUNC(MainMenuTutorialLayer)
    ~MainMenuTutorialLayer() override;
    bool init() override;

    void onEnter() override;
    void onEnterPart2();

    void onSlidingIntoView(engine::Ref* sender);
    void onSlidingOutOfView(engine::Ref* sender);
    void onHallTapped(engine::Ref* sender);
    void onStatsTapped(engine::Ref* sender);
    // A tap on the touch catcher.
    void advance();
    void changePage();

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    int getStep() const { return step_; }
    void setStep(int step) { step_ = step; }
    bool isTransitioning() const { return transitioning_; }
    engine::Node* getPointer() const { return pointer_; }
    engine::Node* getFrameGroup(int index) const { return index == 0 ? frameA_ : frameB_; }
    engine::LabelTTF* getTapLabel() const { return tapLabel_; }
    TouchCaptureLayerColor* getTouchCatcher() const { return catcher_; }
    engine::Sprite* getPage() const { return page_; }
    engine::NodeRGBA* getIntroNode(int index) const { return index == 0 ? intro1_ : intro2_; }

private:
    MainMenuTutorialLayer() = default;

    // Moves the group onto the sidebar button, or drops it when the sidebar
    // has none with that tag.
    void frameOnSidebar(engine::Node*& group, int tag);
    void pointAt(engine::Node* parent, const engine::Point& position, int z);
    void startArrowHop();
    void startCirclePulse();
    static void startRectanglePulse(engine::Node* group);
    static void detach(engine::Node*& node);

    float scale_ = 1;
    int step_ = 0;
    bool transitioning_ = false;
    engine::Node* pointer_ = nullptr;  // retained
    engine::Node* frameA_ = nullptr;   // retained
    engine::Node* frameB_ = nullptr;   // retained
    engine::LabelTTF* tapLabel_ = nullptr;
    TouchCaptureLayerColor* catcher_ = nullptr;
    engine::Sprite* page_ = nullptr;
    engine::NodeRGBA* intro1_ = nullptr;
    engine::NodeRGBA* intro2_ = nullptr;
};
