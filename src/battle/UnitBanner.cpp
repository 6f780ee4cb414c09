/*
 * Draws a unit's banner from stacked sprites, a health gauge and a number label, and passes taps
 * on it to the battle scene. init() makes the fixed parts once, then setUp() gives them their
 * starting look and adds the type icon; reuse() runs the same setUp() for another unit, so the two
 * paths can't drift apart. Later calls change single parts: health, icon, scale, move-order number
 * or order overlay. The unit is a plain pointer that detachUnit() clears, after which health,
 * icon, bounce and taps do nothing.
 */
#include "battle/UnitBanner.h"

#include <cmath>
#include <string>
#include <typeinfo>

#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/Actions.h"
#include "engine/LabelTTF.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "profile/AttachmentData.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"

namespace {

constexpr int kStandardBearerUnitID = 70;
constexpr float kCentreHeight = 140.0f;

// The names made once: every banner of every rebuild asks for them.
struct PartPictures {
    std::string border{"BannerIcon-Border.png"};
    std::string health{"BannerIcon-Health.png"};
    std::string white{"BannerIcon-White.png"};
    std::string innerBorder{"BannerIcon-InnerBorder.png"};
};

const PartPictures& parts() {
    static const PartPictures names;
    return names;
}

float uiScale() { return SettingsManager::sharedInstance()->getDeviceBasedUIScale(); }

// A unit without a faction is neutral: white.
engine::Color3B factionColour(const Unit* unit) {
    const Faction* faction = unit ? unit->getFaction() : nullptr;
    return faction ? faction->getFactionColor() : engine::colors::white;
}

// A name that is not a bare file name, such as one with no picture to show, gives a blank sprite
// instead of a load by that name.
engine::Sprite* picture(const std::string& name) {
    return BattleUnit::isBareFileName(name) ? engine::Sprite::create(name) : engine::Sprite::create();
}

}  // namespace

UnitBanner* UnitBanner::create(Unit* unit) { return createWith(new UnitBanner(), &UnitBanner::init, unit); }

// The numbers given to addChild() are the drawing order, from the border at 1 to the overlay at
// 12. The type icon's place, 5, is left for setUp(), which needs the other parts to exist already.
bool UnitBanner::init(Unit* unit) {
    if (!engine::Layer::init() || !unit) return false;
    setAnchorPoint({0.5f, 0.0f});
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);

    border_ = engine::Sprite::create(parts().border);
    addChild(border_, 1);
    gauge_ = engine::ProgressTimer::create(engine::Sprite::create(parts().health));
    gauge_->setType(engine::kProgressTimerTypeBar);
    // With the midpoint at the bottom and change only along y, the gauge fills from the bottom
    // upwards.
    gauge_->setMidpoint({0.5f, 0.0f});
    gauge_->setBarChangeRate({0, 1});
    addChild(gauge_, 3);
    background_ = engine::Sprite::create(parts().white);
    addChild(background_, 4);
    initiativeBackground_ = engine::Sprite::create(parts().white);
    addChild(initiativeBackground_, 6);
    initiativeLabel_ = engine::LabelTTF::create("", "nextel.ttf", 45 * uiScale());
    initiativeLabel_->setAnchorPoint({0.5f, 0.5f});
    initiativeBackground_->addChild(initiativeLabel_);
    innerBorder_ = engine::Sprite::create(parts().innerBorder);
    addChild(innerBorder_, 8);
    mask_ = engine::Sprite::create(parts().border);
    addChild(mask_, 11);
    overlay_ = engine::Sprite::create(parts().border);
    addChild(overlay_, 12);

    setUp(unit);
    return true;
}

// The label sits on the move-order background and not on the banner, so it isn't among the eight
// parts and is checked by its own count.
bool UnitBanner::isReusable() const {
    return getChildrenCount() == kPartCount && typeIcon_ && typeIcon_->getParent() == this &&
           initiativeBackground_->getChildrenCount() == 1;
}

bool UnitBanner::reuse(Unit* unit) {
    if (!unit || !isReusable()) return false;
    setUp(unit);
    return true;
}

// Everything a banner's life can change, as a new banner has it: a fresh
// banner and a reused one draw the same.
void UnitBanner::setUp(Unit* unit) {
    // Set before the rest because makeTypeIcon() reads the unit from the field.
    unit_ = unit;
    // Leftover actions, such as a bounce, would otherwise go on moving the banner after the reset
    // below.
    stopAllActions();
    unscheduleAllSelectors();
    setTouchEnabled(false);
    setPosition({0, 0});
    setScale(1);
    setRotation(0);
    engine::Layer::setVisible(true);
    rememberedVisible_ = true;
    scaleFactor_ = 1.0f;
    orderGiven_ = false;

    const float s = uiScale();
    const engine::Point centre{0, kCentreHeight * s};
    const engine::Color3B colour = factionColour(unit);
    // Puts one part back to its starting state; taking any node type lets the gauge and the
    // sprites share it.
    auto part = [&](auto* node, const engine::Color3B& tint, std::uint8_t opacity, bool visible) {
        node->stopAllActions();
        node->setPosition(centre);
        node->setScale(kPartScale);
        node->setRotation(0);
        node->setVisible(visible);
        node->setColor(tint);
        node->setOpacity(opacity);
    };
    part(border_, engine::colors::black, 255, true);
    part(gauge_, colour, 255, true);
    // A placeholder: the real health shows only once updateHealth() is called.
    gauge_->setPercentage(50);
    part(background_, colour, 255, true);
    part(initiativeBackground_, engine::colors::black, 255, false);
    part(innerBorder_, engine::colors::black, 255, true);
    // The mask has the border's picture in black and starts fully transparent;
    // setBannerMaskOpacity() darkens the banner with it.
    part(mask_, engine::colors::black, 0, true);
    part(overlay_, engine::colors::white, 150, false);

    initiativeLabel_->stopAllActions();
    initiativeLabel_->setString("");
    initiativeLabel_->setFontSize(45 * s);
    initiativeLabel_->setColor(engine::colors::white);
    initiativeLabel_->setOpacity(255);
    initiativeLabel_->setVisible(true);
    const engine::Size bg = initiativeBackground_->getContentSize();
    initiativeLabel_->setPosition({bg.width / 2, bg.height / 2});

    // A new or reused banner starts without the standard bearer's flag; updateAttachmentIcon() is
    // what asks for it.
    engine::Node* icon = makeTypeIcon(false);
    if (!icon) icon = engine::Sprite::create();
    icon->stopAllActions();
    icon->setPosition(centre);
    icon->setScale(kPartScale);
    icon->setRotation(0);
    icon->setVisible(true);
    if (auto* sprite = dynamic_cast<engine::Sprite*>(icon)) {
        sprite->setColor(engine::colors::white);
        sprite->setOpacity(255);
    }
    // makeTypeIcon() may hand back the icon already on the banner, which must not be added a
    // second time. Otherwise the old one goes first, keeping the part count at eight.
    if (icon == typeIcon_) return;
    if (typeIcon_) removeChild(typeIcon_, true);
    typeIcon_ = icon;
    addChild(typeIcon_, 5);
}

BattleScene* UnitBanner::scene() const { return unit_ ? BattleScene::sceneOf(unit_->getBoard()) : nullptr; }

void UnitBanner::updateHealth(float duration) {
    if (!unit_ || !gauge_) return;
    // For example, 45 of 60 gives 75 percent. A maximum of 0 or less skips the division.
    float percent = unit_->maxHealth > 0 ? unit_->getHealth() / unit_->maxHealth * 100.0f : 0.0f;
    if (std::isnan(percent)) percent = 0;
    if (percent >= 99.9f) percent = 99.99f;
    // An earlier progress still running would go on setting the percentage against the new one.
    gauge_->stopActionByTag(kHealthActionTag);
    // Written as a negation so that a NaN duration also sets the gauge at once.
    if (!(duration > 0)) {
        gauge_->setPercentage(percent);
        return;
    }
    engine::Action* progress = gauge_->runAction(engine::ProgressTo::create(duration, percent));
    progress->setTag(kHealthActionTag);
}

// Picks the first that applies: the standard bearer's flag, for a faction with a player id above
// 0; the attachment's icon; the unit type's picture; else a blank sprite. The current icon is
// returned only if it is exactly a Sprite with the same image name, so callers must compare the
// result with typeIcon_ before adding it.
engine::Node* UnitBanner::makeTypeIcon(bool standardBearer) const {
    const float s = uiScale();
    const Faction* faction = unit_->getFaction();
    if (standardBearer && unit_->unitDataID == kStandardBearerUnitID && faction && faction->playerId > 0) {
        engine::Node* flag = KVGlobals::standardBearerIcon(faction->banner, 80 * s);
        if (flag) {
            flag->setAnchorPoint({0.5f, 0.5f});
            return flag;
        }
    }
    const char* attachment =
        unit_->attachmentID >= 1 ? AttachmentData::getAttachmentIcon(unit_->attachmentID) : nullptr;
    const char* type = unit_->getUnitTypeSpriteName();
    const std::string name = attachment && *attachment ? attachment : type ? type : "";
    // The icon showing that picture already stays: a rebuild asks for it twice.
    if (typeIcon_ && typeid(*typeIcon_) == typeid(engine::Sprite) && BattleUnit::isBareFileName(name) &&
        static_cast<const engine::Sprite*>(typeIcon_)->getImageName() == name)
        return typeIcon_;
    return picture(name);
}

// The new icon takes over the old one's position, scale and visibility, so a change of picture
// keeps what updateScale() and setBannerToggleState() have set.
void UnitBanner::replaceTypeIcon(engine::Node* icon) {
    if (!icon || icon == typeIcon_) return;
    if (typeIcon_) {
        icon->setPosition(typeIcon_->getPosition());
        icon->setScale(typeIcon_->getScale());
        icon->setVisible(typeIcon_->isVisible());
        removeChild(typeIcon_, true);
    }
    typeIcon_ = icon;
    addChild(typeIcon_, 5);
}

void UnitBanner::updateAttachmentIcon() {
    if (unit_) replaceTypeIcon(makeTypeIcon(true));
}

void UnitBanner::updateScale() {
    const Formation* formation = unit_ ? unit_->getFormation() : nullptr;
    // In a formation of two or more the listed parts get 0.8 * 0.49 = 0.392, otherwise 0.49.
    scaleFactor_ = formation && formation->getUnitCount() > 1 ? 0.8f : 1.0f;
    const float scale = scaleFactor_ * kPartScale;
    for (engine::Node* part :
         {static_cast<engine::Node*>(background_), typeIcon_, static_cast<engine::Node*>(initiativeBackground_),
          static_cast<engine::Node*>(mask_), static_cast<engine::Node*>(border_), static_cast<engine::Node*>(gauge_)})
        if (part) part->setScale(scale);
}

// A negative number means no move order yet given to show: the label reads "--" and sits 8 scaled
// units above the middle instead of 1.
void UnitBanner::setInitiativeLabel(int n) {
    const float s = uiScale();
    const bool none = n < 0;
    initiativeLabel_->setString(none ? "--" : std::to_string(n));
    initiativeLabel_->setFontSize(45 * s);
    const engine::Size bg = initiativeBackground_->getContentSize();
    initiativeLabel_->setPosition({bg.width / 2, bg.height / 2 + (none ? 8 : 1) * s});
}

// The icon and the number share the same spot, so at most one of them is visible.
void UnitBanner::setBannerToggleState(UnitBannerDisplayState state) {
    if (typeIcon_) typeIcon_->setVisible(state == UnitBannerDisplayStateUnitType);
    initiativeBackground_->setVisible(state == UnitBannerDisplayStateInitiative);
}

void UnitBanner::showCommandIssuedOverlay() {
    orderGiven_ = true;
    overlay_->setVisible(true);
}

void UnitBanner::hideCommandIssuedOverlay() {
    orderGiven_ = false;
    overlay_->setVisible(false);
}

void UnitBanner::setBannerMaskOpacity(std::uint8_t opacity) { mask_->setOpacity(opacity); }

void UnitBanner::setVisible(bool visible) {
    rememberedVisible_ = visible;
    engine::Layer::setVisible(visible);
}

void UnitBanner::setVisibleReal(bool visible) { engine::Layer::setVisible(visible); }

void UnitBanner::startBannerBounce() {
    BattleScene* battle = scene();
    if (!battle || !unit_) return;
    // Calling this again restarts the bounce instead of stacking a second one.
    stopBannerBounce();
    const float s = uiScale();
    const engine::Point home = battle->positionAt(unit_->getX(), unit_->getY());
    float duration = 0.4f * s * (getPositionY() - home.y);
    if (!(duration > 0)) duration = 0.015f;
    auto* bob = engine::RepeatForever::create(
        engine::Sequence::create(engine::MoveBy::create(2.0f, {0, 5 * s}), engine::MoveBy::create(2.0f, {0, -5 * s})));
    bob->setTag(kBounceTag);
    // The bob is not run until the first move ends, so the callback's reference keeps it alive
    // until then.
    engine::RefPtr<engine::Action> held(bob);
    engine::Action* settle = runAction(engine::Sequence::create(
        engine::MoveTo::create(duration, home), engine::CallFunc::create([this, held] { runAction(held.get()); })));
    // Both phases carry the same tag, so stopBannerBounce() ends the bounce in either one; its
    // loop is there because more than one tagged action can be present.
    settle->setTag(kBounceTag);
}

void UnitBanner::stopBannerBounce() {
    while (getActionByTag(kBounceTag)) stopActionByTag(kBounceTag);
}

engine::Point UnitBanner::getCentre() const { return getPosition() + border_->getPosition(); }

// The border's box is in the banner's own space, so the touch is converted to that space first.
bool UnitBanner::isInside(const engine::Touch* touch) const {
    return border_ && border_->boundingBox().containsPoint(convertTouchToNodeSpace(touch));
}

// Returning true claims the touch, and as the banner swallows touches, layers of lower priority
// don't get it, even while the battle is not taking banner taps.
bool UnitBanner::ccTouchBegan(engine::Touch* touch, engine::Event*) { return isVisible() && isInside(touch); }

void UnitBanner::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    BattleScene* battle = scene();
    // Everything is checked again at the release: the finger may have slid off, or the banner been
    // hidden or its unit detached since the touch began.
    if (isVisible() && battle && battle->canTapUnitBanners() && isInside(touch)) battle->unitBannerTapped(this);
}
