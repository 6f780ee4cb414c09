#pragma once

#include "engine/Callbacks.h"
#include "engine/Geometry.h"
#include "engine/Layer.h"

namespace engine {
class Array;
class LabelTTF;
class Node;
class Sprite;
}  // namespace engine
class BattleScene;

// A scripted conversation over the battle: a bar at the bottom with one line
// at a time and the speaker's name on a bouncing arrow. A tap advances; after
// the last line the bar fades, the battle speed comes back and the follow-up
// continues the script.
class BattleSceneDialogueLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -900;
    static constexpr int kBarZ = 30;
    static constexpr int kFadeTag = 203948;
    static constexpr int kOldTextTag = 293485;
    static constexpr int kOldNameTag = 922514;
    static constexpr float kFade = 0.3f;
    static constexpr float kCrossFade = 0.15f;
    static constexpr const char* kClickSound = "BRFD_SFX_Click_Select.caf";

    // Lines may be null (no lines): the dialogue then ends at once.
    static BattleSceneDialogueLayer* create(BattleScene* scene, engine::Array* lines, engine::Ref* target,
                                            engine::SEL_CallFunc followUp);
    ~BattleSceneDialogueLayer() override;
    using engine::Layer::init;
    virtual bool init(BattleScene* scene, engine::Array* lines, engine::Ref* target, engine::SEL_CallFunc followUp);

    void runNextDialogueLine();
    void endDialogue();
    void endDialoguePart2();

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    int getLineIndex() const { return lineIndex_; }
    engine::Sprite* getBar() const { return bar_; }
    engine::LabelTTF* getTextLabel() const { return textLabel_; }
    engine::LabelTTF* getNameLabel() const { return nameLabel_; }
    engine::Sprite* getLeftArrow() const { return leftArrow_; }
    engine::Sprite* getRightArrow() const { return rightArrow_; }

private:
    BattleSceneDialogueLayer() = default;
    engine::Node* shownNodes(int i) const;
    void fadeShownNodes(std::uint8_t opacity);
    // A label like `old` with another text, faded in after the old one fades out.
    engine::LabelTTF* crossFadeLabel(engine::LabelTTF* old, const std::string& text, engine::Node* parent, int oldTag);

    float uiScale_ = 1;
    engine::Size winSize_;
    BattleScene* scene_ = nullptr;    // not retained: the scene outlives its dialogue
    engine::Array* lines_ = nullptr;  // retained
    engine::Ref* target_ = nullptr;
    engine::SEL_CallFunc followUp_ = nullptr;
    int lineIndex_ = 0;
    bool ending_ = false;
    engine::Sprite* bar_ = nullptr;
    engine::LabelTTF* textLabel_ = nullptr;
    engine::Sprite* leftArrow_ = nullptr;
    engine::Sprite* rightArrow_ = nullptr;
    engine::LabelTTF* nameLabel_ = nullptr;
};
