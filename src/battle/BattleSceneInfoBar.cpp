// The HUD category, continued: the unit information bar that slides down from
// the top edge while a unit is selected, with its buff menu and buff bubble.
#include <algorithm>
#include <cstdio>

#include "app/Localization.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "battle/model/Buff.h"
#include "battle/model/Faction.h"
#include "battle/model/Unit.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "profile/UnitData.h"
#include "ui/BuffBubble.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
const engine::Color3B kBrown{80, 40, 0};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

engine::LabelTTF* brownLabel(const std::string& string, float size) {
    engine::LabelTTF* label = engine::LabelTTF::create(string, kFont, size);
    label->setColor(kBrown);
    return label;
}

std::string printed(const char* format, double value) {
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    return line;
}

std::string printed(const char* format, int value) {
    char line[32];
    std::snprintf(line, sizeof line, format, value);
    return line;
}

}  // namespace

bool BattleScene::canTapUnitBanners() const { return !hud_.infoBar || hud_.infoBar->getNumberOfRunningActions() == 0; }

void BattleScene::showInfoPanel(Unit* unit) {
    if (!hud_.infoBar) return;
    const float s = uiScale_, W = winSize_.width, H = winSize_.height;
    hud_.infoBar->stopAllActions();
    if (hud_.rangeToggleMenu) hud_.rangeToggleMenu->stopAllActions();
    if (!unit) {
        hud_.infoBar->runAction(
            engine::Sequence::create(engine::EaseExponentialOut::create(engine::MoveTo::create(0.4f, {W / 2, H})),
                                     engine::CallFunc::create([this] { endInfoPanelMoveOut(); })));
        // Absolute moves: a second hide or show in a row does not drift the toggle.
        if (hud_.rangeToggleMenu) {
            hud_.rangeToggleMenu->runAction(
                engine::EaseExponentialOut::create(engine::MoveTo::create(0.3f, {0, -60 * s})));
            hud_.rangeToggleMenu->setEnabled(false);
        }
        for (engine::Node* child : hud_.infoBar->getChildren())
            if (auto* menu = dynamic_cast<MenuWithPriority*>(child)) {
                menu->setEnabled(false);
                menu->setTouchEnabled(false);
            }
        if (engine::Node* buffs = getChildByTag(kBuffMenuTag)) buffs->removeFromParentAndCleanup(true);
        return;
    }

    buildInfoBarContent(unit);
    const float barHeight = std::trunc(hud_.infoBar->getContentSize().height);
    hud_.infoBar->setPosition(W / 2, H);
    hud_.infoBar->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(0.3f, {W / 2, H - barHeight})));
    if (hud_.rangeToggleMenu) {
        hud_.rangeToggleMenu->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(0.3f, {0, 0})));
        hud_.rangeToggleMenu->setEnabled(true);
    }
}

void BattleScene::buildInfoBarContent(Unit* unit) {
    const float s = uiScale_, H = winSize_.height;
    endInfoPanelMoveOut();
    if (engine::Node* buffs = getChildByTag(kBuffMenuTag)) buffs->removeFromParentAndCleanup(true);
    const engine::Size bar = hud_.infoBar->getContentSize();
    const float a = std::trunc(bar.width);
    const float b = static_cast<float>(static_cast<int>(bar.height) / 2);

    engine::Sprite* silhouette = engine::Sprite::create("BannerIcon-White.png");
    silhouette->setAnchorPoint({0.095f, 0.468f});
    silhouette->setScale(0.37f);
    silhouette->setColor({0, 0, 0});
    silhouette->setPosition(6 * s, b - 0.1f * s);
    hud_.infoBar->addChild(silhouette, 10);

    engine::Sprite* banner = engine::Sprite::create("BannerIcon-White.png");
    banner->setAnchorPoint({0, 0.46f});
    banner->setScale(0.3f);
    banner->setPosition(6 * s, b - 0.1f * s);
    if (const Faction* faction = unit->getFaction()) banner->setColor(faction->getFactionColor());
    hud_.infoBar->addChild(banner, 10);
    if (engine::Sprite* kind = engine::Sprite::create(unit->getUnitTypeSpriteName())) {
        kind->setPosition(banner->getContentSize().width / 2, banner->getContentSize().height / 2);
        banner->addChild(kind, 1);
    }

    engine::LabelTTF* name = brownLabel(unit->name, 12 * s);
    name->setAnchorPoint({0.6f, 0});
    name->setPosition(0.645f * a, banner->getContentSize().height * banner->getScale() - 15 * s);
    if (name->getContentSize().width > 200 * s) {
        name =
            engine::LabelTTF::create(unit->name, kFont, 12 * s, engine::Size(160 * s, 0), engine::kTextAlignmentCenter);
        name->setColor(kBrown);
        name->setAnchorPoint({0.6f, 0});
        name->setPosition(a / 2, b - 2 * s);
    }
    hud_.infoBar->addChild(name);

    engine::LabelTTF* hint = brownLabel(text("BattleScene", "TapToCenter"), 7 * s);
    hint->setAnchorPoint({0.5f, 1});
    hint->setPosition(0.6f * a, std::trunc(bar.height) - 6 * s);
    hud_.infoBar->addChild(hint);

    MenuWithPriority* buffs = MenuWithPriority::create(kHUDMenuPriority);
    buffs->setPosition(0, 0);
    int index = 0;
    for (const auto& buff : unit->getBuffs()) {
        engine::Sprite* normal = engine::Sprite::create(buff->icon);
        engine::Sprite* selected = engine::Sprite::create(buff->icon);
        if (!normal || !selected) {
            engine::platform::logf(engine::platform::LogLevel::Warn, "BattleScene", "no buff icon \"%s\"",
                                   buff->icon.c_str());
            ++index;
            continue;
        }
        engine::MenuItemSprite* item = engine::MenuItemSprite::create(normal, selected);
        item->setCallback([this](engine::MenuItem* sender) { buffTouch(sender); });
        item->setAnchorPoint({0, 1});
        item->setPosition(8 * s, H - 10 * s - 30 * s * static_cast<float>(index));
        buffs->addChild(item, 0, index);
        ++index;
    }
    addChild(buffs, hud_.infoBar->getZOrder(), kBuffMenuTag);
    KVGlobals::fadeInRecurse(buffs, 0.3f);

    // The whole bar centres the camera on the unit.
    MenuWithPriority* tapArea = MenuWithPriority::create(kHUDMenuPriority);
    tapArea->setPosition(0, 0);
    engine::Sprite* invisible = engine::Sprite::create("InvisibleFrame.png");
    invisible->setOpacity(0);
    engine::MenuItemSprite* centre =
        engine::MenuItemSprite::create(invisible, engine::Sprite::create("InvisibleFrame.png"));
    centre->setCallback([this](engine::MenuItem* sender) { centerOnSelectedUnit(sender); });
    const engine::Size frame = centre->getContentSize();
    if (frame.width > 0 && frame.height > 0) {
        centre->setScaleX(97 * s / frame.width);
        centre->setScaleY(36 * s / frame.height);
    }
    centre->setAnchorPoint({0.5f, 0.5f});
    centre->setPosition(bar.width / 2, bar.height / 2 - 4 * s);
    tapArea->addChild(centre);
    hud_.infoBar->addChild(tapArea, 1);

    // Attack and armour come from the catalog; without a record there is nothing to show.
    const UnitData* record = UnitData::getUnitDataForUnitID(unit->unitDataID);
    const struct {
        std::string value;
        float valueX;
        const char* icon;
        float iconX;
    } values[] = {
        {printed("%.0f", static_cast<double>(unit->getHealth())), a - 119 * s, "HealthIcon.png", a - 106 * s},
        {record ? printed("%d", record->attack) : "-", a - 84 * s, "AttackIcon.png", a - 71 * s},
        {record ? printed("%d", record->armour) : "-", a - 48 * s, "ArmourIcon.png", a - 35 * s},
    };
    for (const auto& v : values) {
        engine::LabelTTF* label = brownLabel(v.value, 13.5f * s);
        label->setAnchorPoint({1, 0});
        label->setPosition(v.valueX, 14 * s);
        hud_.infoBar->addChild(label);
        engine::Sprite* icon = engine::Sprite::create(v.icon);
        icon->setAnchorPoint({1, 0});
        icon->setScale(0.5f);
        icon->setPosition(v.iconX, 16 * s);
        hud_.infoBar->addChild(icon, 10);
    }
}

void BattleScene::endInfoPanelMoveOut() {
    if (hud_.infoBar) hud_.infoBar->removeAllChildrenWithCleanup(true);
}

void BattleScene::buffTouch(engine::Ref* sender) {
    auto* item = dynamic_cast<engine::MenuItemSprite*>(sender);
    Unit* unit = getSelectedUnit();
    if (!item || !unit) return;
    const auto& buffs = unit->getBuffs();
    const int index = item->getTag();
    if (index < 0 || static_cast<std::size_t>(index) >= buffs.size()) return;
    const Buff& buff = *buffs[static_cast<std::size_t>(index)];
    const float s = uiScale_;

    std::string title = buff.title;
    if (buff.type == BuffTypeTimed)
        title = Localization::format(text("BattleScene", buff.count < 2 ? "BuffTitleSingular" : "BuffTitlePlural"),
                                     buff.title, buff.count);
    engine::LabelTTF* titleLabel = brownLabel(cutUtf8(title, 255), 13 * s);
    engine::LabelTTF* description =
        engine::LabelTTF::create(buff.description, kFont, 11 * s, engine::Size(200 * s, 0), engine::kTextAlignmentLeft);
    engine::LabelTTF* unwrapped = brownLabel(buff.description, 11 * s);
    if (description->getContentSize().height <= unwrapped->getContentSize().height) description = unwrapped;
    description->setColor(kBrown);

    const engine::Size t = titleLabel->getContentSize(), d = description->getContentSize();
    engine::Node* content = engine::Node::create();
    content->setContentSize({std::max(t.width, d.width) + 10 * s, t.height + d.height + 10 * s});
    description->setAnchorPoint({0, 0});
    description->setPosition(5 * s, 5 * s);
    content->addChild(description, 10);
    titleLabel->setAnchorPoint({0, 0});
    titleLabel->setPosition(5 * s, d.height + 5 * s);
    content->addChild(titleLabel, 10);

    const engine::Size picture = item->getNormalImage() ? item->getNormalImage()->getContentSize() : engine::Size();
    engine::Point at = convertToNodeSpace(item->getParent()->convertToWorldSpace(item->getPosition()));
    at.x += picture.width;
    at.y -= picture.height / 2;
    const BubbleCorner corner = at.y < winSize_.height / 2 ? 5 : 7;
    BuffBubble* bubble = BuffBubble::create(0, 0, corner, content, false, true, -10000, 0.1f, 0.1f, nullptr, nullptr);
    if (!bubble) return;
    bubble->setPosition(at);
    addChild(bubble, kBuffBubbleZ);
}
