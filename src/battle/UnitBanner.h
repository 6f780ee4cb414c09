#pragma once

#include <cstdint>

#include "engine/Geometry.h"
#include "engine/Layer.h"

class BattleScene;
class Unit;

namespace engine {
class LabelTTF;
class ProgressTimer;
class Sprite;
}  // namespace engine

// 0 the banners show the unit-type icon, 1 the move-order number.
enum UnitBannerDisplayState : int {
    UnitBannerDisplayStateUnitType = 0,
    UnitBannerDisplayStateInitiative = 1,
};

// The small banner over a unit: its health in the faction's colour, its
// kind (or attachment, or move-order number), whether it has its order, and
// whether it can be chosen now. A tap on it is how a unit is picked.
class UnitBanner : public engine::Layer {
public:
    static constexpr int kZOrder = 2147483547;
    static constexpr int kTouchPriority = -600;
    static constexpr int kHealthActionTag = 239857;
    static constexpr int kBounceTag = 93586;
    static constexpr float kPartScale = 0.49f;

    static UnitBanner* create(Unit* unit);
    virtual bool init(Unit* unit);
    // Whether the banner can become another unit's: nothing else has put a
    // node on it.
    bool isReusable() const;
    // Makes the banner the one a new banner for the unit would be, wherever
    // it stands. False (and the banner untouched) when it is not reusable.
    bool reuse(Unit* unit);

    Unit* getUnit() const { return unit_; }
    // The unit is going away.
    void detachUnit() { unit_ = nullptr; }

    // Health over maximum health; an empty gauge for a maximum of 0 or less.
    void updateHealth(float duration);
    void updateAttachmentIcon();
    // Smaller parts for a unit in a line of two or three.
    void updateScale();
    void setInitiativeLabel(int n);
    void setBannerToggleState(UnitBannerDisplayState state);
    void showCommandIssuedOverlay();
    void hideCommandIssuedOverlay();
    bool isOrderGiven() const { return orderGiven_; }
    void setBannerMaskOpacity(std::uint8_t opacity);
    // Called whenever the formation's action or order changes.
    void updateOrders() {}

    void setVisible(bool visible) override;
    // Shows or hides without touching the remembered visibility.
    void setVisibleReal(bool visible);
    bool getRememberedVisibility() const { return rememberedVisible_; }

    void startBannerBounce();
    void stopBannerBounce();

    // The banner's centre in its parent's space (the border's position).
    engine::Point getCentre() const;
    float getScaleFactor() const { return scaleFactor_; }
    engine::Sprite* getBorder() const { return border_; }
    engine::ProgressTimer* getHealthGauge() const { return gauge_; }
    engine::Sprite* getBackground() const { return background_; }
    engine::Node* getTypeIcon() const { return typeIcon_; }
    engine::Sprite* getInitiativeBackground() const { return initiativeBackground_; }
    engine::LabelTTF* getInitiativeLabel() const { return initiativeLabel_; }
    engine::Sprite* getInnerBorder() const { return innerBorder_; }
    engine::Sprite* getMask() const { return mask_; }
    engine::Sprite* getOrderGivenOverlay() const { return overlay_; }

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch*, engine::Event*) override {}
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch*, engine::Event*) override {}

private:
    // Border, gauge, background, type icon, move-order background, inner
    // border, mask and order overlay.
    static constexpr std::size_t kPartCount = 8;

    void setUp(Unit* unit);
    BattleScene* scene() const;
    bool isInside(const engine::Touch* touch) const;
    engine::Node* makeTypeIcon(bool standardBearer) const;
    void replaceTypeIcon(engine::Node* icon);

    Unit* unit_ = nullptr;  // not retained
    bool rememberedVisible_ = true;
    float scaleFactor_ = 1.0f;
    bool orderGiven_ = false;
    engine::Sprite* border_ = nullptr;
    engine::ProgressTimer* gauge_ = nullptr;
    engine::Sprite* background_ = nullptr;
    engine::Node* typeIcon_ = nullptr;
    engine::Sprite* initiativeBackground_ = nullptr;
    engine::LabelTTF* initiativeLabel_ = nullptr;
    engine::Sprite* innerBorder_ = nullptr;
    engine::Sprite* mask_ = nullptr;
    engine::Sprite* overlay_ = nullptr;
};
