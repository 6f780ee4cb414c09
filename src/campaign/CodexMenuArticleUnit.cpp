/*
 * Lays out one unit's article from its record: icon and values at the top, then abilities, then
 * description. initWithUnit does the whole layout in one pass, with the icon's position and size
 * as reference for what follows and a falling y for the texts. Missing records and images are
 * replaced or skipped, so they do not make the build fail. Text heights are known only once the
 * labels exist, so the layer's size is corrected last, by growing it and lifting its children.
 */
#include "campaign/CodexMenuArticleUnit.h"

#include <string>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "engine/Containers.h"
#include "engine/LabelTTF.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "profile/AbilityData.h"
#include "profile/UnitData.h"
#include "ui/Create.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kLog = "CodexMenuArticleUnit";

std::string text(const char* key) { return Localization()("Codex", key, nullptr); }

// The width is the wrapping limit; a height of 0 leaves the label as tall as its lines, which the
// layout below measures.
engine::LabelTTF* wrapped(const std::string& value, float size, float width) {
    return engine::LabelTTF::create(value, kFont, size, {width, 0}, engine::kTextAlignmentLeft);
}

}  // namespace

CodexMenuArticleUnit* CodexMenuArticleUnit::create(int unitId, const engine::Size& size) {
    return createWith(new CodexMenuArticleUnit(), &CodexMenuArticleUnit::initWithUnit, unitId, size);
}

// The order matters: the children and the icon array let go of their sprites first, so textures no
// longer in use can leave the cache in the last step. images_ is null if initWithUnit stopped at
// the clipping size.
CodexMenuArticleUnit::~CodexMenuArticleUnit() {
    removeAllChildrenWithCleanup(true);
    if (images_) images_->release();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool CodexMenuArticleUnit::initWithUnit(int unitId, const engine::Size& size) {
    if (!initWithClippingSize(size)) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = scale_;
    const float W = size.width;
    const float H = size.height;
    unitId_ = unitId;
    images_ = engine::Array::create();
    // The array must outlive this call, as getImageArray hands it out later; the destructor
    // releases it.
    images_->retain();
    // A missing record is logged but is no failure; the values then come from the default record
    // made below.
    unit_ = UnitData::getUnitDataForUnitID(unitId);
    if (!unit_)
        engine::platform::log(engine::platform::LogLevel::Warn, kLog, "no unit record for " + std::to_string(unitId));

    engine::Sprite* icon = engine::Sprite::create("UnitCodexIcon" + std::to_string(unitId) + ".png");
    // An empty sprite stands in for a missing image, so the layout still has a node to measure
    // from and the image array still has its entry.
    if (!icon) icon = engine::Sprite::create();
    images_->addObject(icon);
    const engine::Size iconSize = icon->getContentSize();
    icon->setAnchorPoint({0.5f, 1});
    // The anchor is the middle of the top edge, so the icon hangs from this point. The gap above
    // it is a tenth of its width: with H 320 and a width of 100, the top is at 310.
    icon->setPosition(0.25f * W, H - 0.1f * iconSize.width);
    addChild(icon, 0);

    const char* descriptionText = UnitData::getUnitDescriptionForUnitID(unitId);
    // Made here but placed last, since its position depends on how far down the abilities reach.
    engine::LabelTTF* description = wrapped(descriptionText ? descriptionText : "", 12 * s, 0.7f * W);
    setContentSize(size);

    // One value of the grid: column is a fraction of the layer's width, and row counts from 1 at
    // the top.
    struct Value {
        const char* icon;
        int number;
        float column;
        int row;
    };
    const UnitData empty;
    // Bound by reference, so nothing is copied; empty is declared first because u may refer to it
    // for the rest of the method.
    const UnitData& u = unit_ ? *unit_ : empty;
    // The movement value is halved by integer division, so 5 is shown as 2.
    const Value values[] = {
        {"HealthIcon.png", u.health, 0.5f, 1},         {"AttackIcon.png", u.attack, 0.5f, 2},
        {"MovementIcon.png", u.movement / 2, 0.5f, 3}, {"InitiativeIcon.png", u.initiative, 0.7f, 1},
        {"ArmourIcon.png", u.armour, 0.7f, 2},         {"RangeIcon.png", u.range, 0.7f, 3},
    };
    // Two images set the measure for the whole grid: the health icon's width spaces the numbers
    // and the attack icon's height spaces the rows. If one is missing, its measure is 0.
    engine::Texture2D* healthTexture = engine::TextureCache::sharedTextureCache()->addImage("HealthIcon.png");
    engine::Texture2D* attackTexture = engine::TextureCache::sharedTextureCache()->addImage("AttackIcon.png");
    const float healthWidth = healthTexture ? healthTexture->getContentSize().width : 0;
    const float rowStep = 1.1f * (attackTexture ? attackTexture->getContentSize().height : 0);
    // Starts a quarter of the icon's height below its top. With the top at 310, a height of 100
    // and attack icons 40 high, the rows begin at 285, 241 and 197.
    const float firstRow = icon->getPositionY() - 0.25f * iconSize.height;
    for (const Value& v : values) {
        engine::Sprite* valueIcon = engine::Sprite::create(v.icon);
        // The number is a child of its icon, so a missing image drops the number too; the other
        // rows keep their places.
        if (!valueIcon) continue;
        valueIcon->setAnchorPoint({0.5f, 1});
        valueIcon->setPosition(v.column * W, firstRow - static_cast<float>(v.row - 1) * rowStep);
        addChild(valueIcon, 1);
        engine::LabelTTF* number = engine::LabelTTF::create(std::to_string(v.number), kFont, 14 * s);
        number->setColor({0, 0, 0});
        const engine::Size own = valueIcon->getContentSize();
        // Counted from the icon's own lower left corner. Adding half the icon's width puts the
        // number 1.2 health widths right of the icon's centre, so numbers in a column line up even
        // when the icons differ in width.
        number->setPosition(1.2f * healthWidth + own.width / 2, own.height / 2);
        valueIcon->addChild(number, 1);
    }

    engine::LabelTTF* title = engine::LabelTTF::create(text("Abilities"), kFont, 16 * s);
    title->setColor(kBrown);
    title->setAnchorPoint({0, 1});
    // The icon's anchor is its top centre, so its left edge is half a width back and its bottom a
    // full height down.
    const float iconLeft = icon->getPositionX() - iconSize.width / 2;
    const float iconBottom = icon->getPositionY() - iconSize.height;
    title->setPosition(iconLeft + 8 * s, iconBottom - 10 * s);
    addChild(title, 1);
    const float column = title->getPositionX();
    // From here y is the top of the next block; the loop lowers it and the description takes what
    // is left.
    float y = title->getPositionY() - title->getContentSize().height - 5 * s;

    for (const UnitData::UnitAbilityData& entry : u.abilities) {
        const AbilityData* ability = AbilityData::getAbilityData(entry.abilityId);
        if (!ability) {
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "no ability record for " + std::to_string(entry.abilityId) + ": skipped");
            // y has not moved yet, so a skipped ability leaves no hole in the list.
            continue;
        }
        engine::Sprite* marker = engine::Sprite::create("IconPositive.png");
        if (!marker) marker = engine::Sprite::create();
        marker->setAnchorPoint({0, 1});
        marker->setPosition(column, y);
        addChild(marker, 1);
        const engine::Size markerSize = marker->getContentSize();

        engine::LabelTTF* name = engine::LabelTTF::create(ability->displayName, kFont, 13 * s);
        name->setColor({255, 255, 0});
        name->setAnchorPoint({0, 0.5f});
        // The name is a child of the marker and the kind label a child of the name, so both
        // positions are relative to their parents and follow when the marker is moved.
        name->setPosition(markerSize.width + 3 * s, markerSize.height / 2);
        marker->addChild(name, 1);

        // A passive ability gets a fixed word. An active one gets its cooldown put into the
        // localized pattern, and that result is limited to kKindMaxBytes, which counts bytes and
        // not characters.
        const std::string kind =
            ability->passive ? text("Passive")
                             : cutUtf8(Localization::format(text("ActiveCooldown"), ability->cooldown), kKindMaxBytes);
        engine::LabelTTF* kindLabel = engine::LabelTTF::create(kind, kFont, 8.5f * s);
        kindLabel->setColor(kBrown);
        kindLabel->setAnchorPoint({0, 0.5f});
        kindLabel->setPosition(name->getContentSize().width + 5 * s, name->getContentSize().height / 2);
        name->addChild(kindLabel, 1);

        engine::LabelTTF* abilityText = wrapped(ability->description, 12 * s, 0.7f * W);
        abilityText->setColor(kBrown);
        abilityText->setAnchorPoint({0, 1});
        abilityText->setPosition(column, y - markerSize.height - 2 * s);
        addChild(abilityText, 1);
        // With s 1, y 200, a marker 20 high and a text 30 high, the text starts at 178 and the
        // next ability at 138.
        y = abilityText->getPositionY() - abilityText->getContentSize().height - 10 * s;
    }

    description->setAnchorPoint({0, 1});
    description->setColor(kBrown);
    description->setPosition(column, y);
    addChild(description, 1);
    description_ = description;
    const float bottom = y - description->getContentSize().height;
    // Both logged positions are taken before the lift below, so they can differ from where the
    // label ends up.
    engine::platform::log(engine::platform::LogLevel::Info, kLog,
                          "Unit Desc Position: (" + std::to_string(column) + ", " + std::to_string(y) + ")");
    engine::platform::log(engine::platform::LogLevel::Info, kLog,
                          "Unit Bottom Position: (" + std::to_string(column) + ", " + std::to_string(bottom) + ")");

    // A negative bottom means the text runs below the layer. With H 320, bottom -60 and s 1, the
    // height becomes 384 and the children rise by 64. Height and lift grow by the same amount, so
    // distances from the top stay as they were and the text ends 4 above the lower edge.
    if (bottom < 0) {
        setContentSize({W, H - bottom + 4 * s});
        const float lift = 4 * s - bottom;
        // Direct children are enough: numbers, names and kind labels move with the nodes they hang
        // on.
        for (engine::Node* child : getChildren()) child->setPositionY(child->getPositionY() + lift);
    }
    ignoreAnchorPointForPosition(false);
    setAnchorPoint({0, 0});
    return true;
}
