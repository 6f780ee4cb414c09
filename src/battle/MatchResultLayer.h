#pragma once

#include <array>
#include <string>

#include "engine/Geometry.h"
#include "engine/Layer.h"

namespace engine {
class Array;
class LabelTTF;
}  // namespace engine
class BattleScene;
class SentOperation;

// The summary of a finished match from its reward reply: the player's
// banner, name and experience bar, and the four brigades of the deployed
// division with the experience each gained. Building it credits the
// brigades' experience and cooldowns to the profile; closing it credits the
// player's experience. It swallows every touch behind it.
class MatchResultLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -900;
    static constexpr int kCloseMenuPriority = -902;
    static constexpr int kXPBarFullTag = 68572;
    static constexpr int kXPLabelTag = 32767;
    static constexpr int kXPGainLabelTag = 48572;
    static constexpr int kParentOverlayTag = 28475;
    static constexpr int kGainLabelTag = 15;
    static constexpr std::size_t kMaxMessageLength = 254;

    // Null when the initialisation fails.
    static MatchResultLayer* create(BattleScene* battle, SentOperation* rewardReply);
    virtual bool init(BattleScene* battle, SentOperation* rewardReply);
    ~MatchResultLayer() override;

    void closeBtnTapped(engine::Ref* sender);
    // The brigade rows of the deployed division, each with its gain.
    void updateAllBrigadeUnderlays();
    void OnBrigadeSummaryClosed(engine::Ref* object);
    void facebookBtnTapped(engine::Ref* sender);
    void twitterBtnTapped(engine::Ref* sender);
    void updateXP(float dt);
    void updateXPLabels();

    // The match message for the social services: by the battle's match type
    // and status, empty for the others.
    std::string matchMessage() const;
    // The picture the Facebook post carries, by the result.
    std::string matchPictureAddress() const;

    int getStartingXP() const { return startingXP_; }
    int getXPGained() const { return xpGained_; }
    int getTargetXP() const { return targetXP_; }
    // Slots 1 to 4; 0 outside.
    int getSlotGain(int slot) const { return slot >= 1 && slot <= 4 ? slotGains_[slot - 1] : 0; }
    // The node standing for the slot: its brigade row after a refresh.
    engine::Node* getSlotNode(int slot) const;
    const engine::Size& getPanelSize() const { return size_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

private:
    MatchResultLayer() = default;
    void readReward(const SentOperation* reply);

    BattleScene* battle_ = nullptr;  // not retained: the battle outlives its panels
    float uiScale_ = 1;
    engine::Size size_;
    int startingXP_ = 0;
    int xpGained_ = 0;
    int targetXP_ = 0;
    std::array<int, 4> slotGains_{};
    engine::Array* slotNodes_ = nullptr;  // retained
    engine::Array* spare_ = nullptr;      // retained
};
