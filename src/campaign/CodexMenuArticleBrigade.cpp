/*
 * Draws a brigade template as a diamond of 25 tiles with units, banners and ribbons, and puts its
 * description beneath. Everything on the diamond lives in formation_, which is scaled as a whole,
 * while the label belongs to the section itself. The order of work matters: tiles give the units
 * their positions, the banners built for the units are the end points of the ribbons, and the
 * label is placed last from where the pedestal ends up.
 */
#include "campaign/CodexMenuArticleBrigade.h"

#include <cstdlib>

#include "app/SettingsManager.h"
#include "campaign/BrigadeSummary.h"
#include "campaign/FormationRibbon.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/UnitData.h"
#include "ui/Bubble.h"
#include "ui/KVGlobals.h"

namespace {
constexpr const char* kFont = "nextel.ttf";
// Slot k stands on the tile tagged k, so this must not exceed the 25 tiles that init builds.
constexpr int kSlots = BrigadeData::kUnitSlots;
}  // namespace

// The result of init is ignored, so the caller gets a section even for an unknown template. It is
// autoreleased and must be added to a parent or retained to last.
CodexMenuArticleBrigade* CodexMenuArticleBrigade::create(int brigadeTemplateId, const engine::Size& size) {
    auto* section = new CodexMenuArticleBrigade();
    section->init(brigadeTemplateId, size);
    section->autorelease();
    return section;
}

CodexMenuArticleBrigade::~CodexMenuArticleBrigade() {
    if (images_) images_->release();
}

bool CodexMenuArticleBrigade::init(int brigadeTemplateId, const engine::Size& size) {
    Node::init();
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = s_;
    const float W = size.width;
    images_ = engine::Array::create();
    images_->retain();
    // Null for an unknown template, so each later use of data_ checks it first.
    data_ = BrigadeData::getBrigadeDataForBrigadeID(brigadeTemplateId);
    // This tile is created just to be measured; its size is the unit for the whole layout.
    const engine::Size tile = BrigadeSummary::createGridTile()->getContentSize();
    const float tw = tile.width;
    const float th = tile.height;

    formation_ = engine::Node::create();
    formation_->ignoreAnchorPointForPosition(false);
    formation_->setContentSize({5 * tw, 5.5f * th});
    formation_->setAnchorPoint({0.5f, 1});
    // Five tile widths are made to span 85 percent of the section. With W 400 and tiles 100 wide,
    // the scale is 340 / 500 = 0.68.
    if (tw > 0) formation_->setScale(0.85f * W / (5 * tw));
    addChild(formation_);
    std::map<int, engine::Sprite*> tiles;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            engine::Sprite* t = BrigadeSummary::createGridTile();
            t->setAnchorPoint({0.5f, 0});
            // Raising i steps half a tile left and down, raising j half a tile right and down,
            // which turns the square grid into a diamond. Tile (0,0) is the top at y 1.5 * th, and
            // (4,4) is the bottom at -2.5 * th.
            t->setPosition(tw * (j - i) / 2, 1.5f * th - th * (i + j) / 2);
            // Tags run backwards so that they match slot numbers: (0,0) is slot 24, (4,4) is slot
            // 0 and (4,2) is slot 2.
            t->setTag(24 - 5 * i - j);
            formation_->addChild(t);
            tiles[t->getTag()] = t;
            // This is slot 2, the middle of the diamond's lower left edge.
            if (i == 4 && j == 2) {
                engine::Sprite* arrow = engine::Sprite::create("ArrowFlattened.png");
                arrow->setPosition(-tw / 5, -th / 5);
                t->addChild(arrow, 1);
            }
        }
    }
    static const char* const kBanners[] = {"BannerPlain-Infantry.png", "BannerPlain-Polearm.png",
                                           "BannerPlain-Cavalry.png", "BannerPlain-Archer.png",
                                           "BannerPlain-Support.png"};
    // An attachment id below 1 means that the brigade has none.
    const bool hasAttachment = data_ && data_->attachmentId >= 1;
    for (int k = 0; data_ && k < kSlots; ++k) {
        const int unitId = data_->unitIds[k];
        // -1 marks an empty slot.
        if (unitId == -1) continue;
        const UnitData* u = UnitData::getUnitDataForUnitID(unitId);
        const engine::Point at = tiles[k]->getPosition();
        const bool swarm = u && u->swarm;
        // Lower tiles get a higher z order, so nearer units cover those behind them: y -50 gives
        // 100050 and y 30 gives 99970. The large base keeps the result well above the shadows at
        // 0, and a swarm unit goes one step higher.
        const int g = static_cast<int>(100000 - at.y) + (swarm ? 1 : 0);
        // A unit without a unit string has no thumbnail or shadow.
        if (const char* unitString = UnitData::getUnitStringForUnitID(unitId); unitString && *unitString) {
            engine::Sprite* thumb = engine::Sprite::create(std::string(unitString) + "Thumb.png");
            thumb->setAnchorPoint({0.5f, 0});
            thumb->setPosition(at);
            formation_->addChild(thumb, g);
            engine::Sprite* shadow = engine::Sprite::create(swarm ? "SwarmShadow.png" : "UnitShadow.png");
            shadow->setOpacity(170);
            // Tiles are anchored at their bottom edge, so half a tile up is the tile's centre; a
            // swarm's shadow sits a full tile up.
            shadow->setPosition(at + engine::Point{0, swarm ? th : th / 2});
            formation_->addChild(shadow, 0);
        }
        // A class outside 1 to 5 has no banner.
        if (!u || u->unitClass < 1 || u->unitClass > 5) continue;
        engine::Sprite* banner = engine::Sprite::create(kBanners[u->unitClass - 1]);
        banner->setScale(0.4f);
        banner->setPosition(at + engine::Point{0, (swarm ? 2.5f : 2.0f) * th});
        engine::Sprite* backing = engine::Sprite::create("BannerIcon-White.png");
        backing->setColor({200, 200, 200});
        // The backing is a child of the banner, so it is centred in the banner's unscaled size and
        // shares its 0.4 scale.
        backing->setPosition(banner->getContentSize().width / 2, banner->getContentSize().height / 2);
        banner->addChild(backing, -1);
        // value5 counts slots from 1, so a value of 3 puts the badge on the banner of slot 2.
        if (hasAttachment && data_->value5 == k + 1) {
            const char* icon = AttachmentData::getAttachmentIcon(data_->attachmentId);
            if (icon && std::string(icon) != "none") {
                engine::Sprite* badge = engine::Sprite::create(icon);
                badge->setScale(0.9f);
                badge->setPosition(banner->getContentSize().width / 2, banner->getContentSize().height / 2);
                banner->addChild(badge, 1);
            }
        }
        // Same z order as the unit's thumbnail, but added later, so the banner is drawn over it.
        formation_->addChild(banner, g);
        // Recorded by slot counted from 0. Slots without a banner stay absent, which the ribbon
        // loop relies on.
        banners_[k] = banner;
    }
    engine::Sprite* base = engine::Sprite::create("BrigadeBase.png");
    base->setAnchorPoint({0.5f, 0.62f});
    base->setScale(0.9f);
    // Below the tiles and shadows at 0. No position is set, so it stays at the formation's origin,
    // around which the diamond is built.
    formation_->addChild(base, -1);

    if (hasAttachment) {
        const char* iconName = AttachmentData::getAttachmentIcon(data_->attachmentId);
        if (iconName && std::string(iconName) != "none") {
            engine::Sprite* icon = engine::Sprite::create(iconName);
            icon->setScale(0.65f);
            // getContentSize ignores the scale, so the drawn size has to be worked out here.
            const engine::Size is = icon->getContentSize() * 0.65f;
            // The sizes are cut to whole pixels below, and anything under 1 would give a canvas of
            // zero width or height.
            if (is.width >= 1 && is.height >= 1) {
                engine::RenderTexture* canvas =
                    engine::RenderTexture::create(static_cast<int>(is.width), static_cast<int>(is.height));
                icon->setPosition(is.width / 2, is.height / 2);
                // The icon is drawn into the canvas at its reduced size, so the holder can report
                // that size to the bubble as its true content size.
                canvas->begin();
                icon->visit();
                canvas->end();
                engine::Sprite* copy = engine::Sprite::createWithTexture(canvas->getSprite()->getTexture());
                // Render texture contents come out upside down, so the copy is flipped back.
                copy->setFlipY(true);
                engine::Node* holder = engine::Node::create();
                holder->setContentSize(is);
                copy->setPosition(is.width / 2, is.height / 2);
                holder->addChild(copy);
                Bubble* badge = Bubble::create(5, 5, 0, holder);
                badge->setAnchorPoint({1, 0.5f});
                badge->setPosition(2.5f * tw, -3.5f * th);
                formation_->addChild(badge, 1);
            }
        }
    }
    // Drawn for any template, known or not, at the mirror position of the attachment's badge.
    Bubble* brigadeBadge = Bubble::create(5, 5, 0, engine::Sprite::create("brigade_icon_1.png"));
    brigadeBadge->setAnchorPoint({0, 0.5f});
    brigadeBadge->setPosition(-2.5f * tw, -3.5f * th);
    formation_->addChild(brigadeBadge, 1);

    const char* raw = data_ ? BrigadeData::getBrigadeDescriptionForBrigadeID(data_->id) : nullptr;
    // A std::string must not be built from a null pointer, so a missing description becomes empty
    // text.
    std::string description = raw ? raw : "";
    KVGlobals::replaceSlashNWithNewLines(description);
    // Trimming comes second, so line breaks produced by the replacement are stripped from the ends
    // too.
    KVGlobals::trim(description, " \t\r\n");
    engine::LabelTTF* label =
        engine::LabelTTF::create(description, kFont, 12 * s, {W - 20 * s, 0}, engine::kTextAlignmentLeft);
    label->setAnchorPoint({0.5f, 1});
    addChild(label, 1);

    // Ribbons between existing banners of slots 1 to 25.
    for (const std::string& line : KVGlobals::split(data_ ? data_->text8 : "", ',')) {
        // Each comma-separated part is a chain joined pair by pair. "1-2-3,7-8" links slots 0 to
        // 1, 1 to 2 and 6 to 7.
        const std::vector<std::string> numbers = KVGlobals::split(line, '-');
        for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
            // Text that is not a number reads as 0 and becomes -1, which has no banner, so the
            // pair is skipped.
            const int a = std::atoi(numbers[i].c_str()) - 1;
            const int b = std::atoi(numbers[i + 1].c_str()) - 1;
            const auto first = banners_.find(a);
            const auto second = banners_.find(b);
            if (a == b || first == banners_.end() || second == banners_.end()) continue;
            FormationRibbon* ribbon = FormationRibbon::create(first->second, second->second);
            ribbon->setColor({200, 200, 200});
            ribbon->setOpacity(255);
            // One step under the second banner, so the ribbon's end is hidden behind it.
            formation_->addChild(ribbon, second->second->getZOrder() - 1);
        }
    }

    const float baseHeight = base->getContentSize().height * 0.9f;
    const engine::Size content{W, baseHeight * 0.9f + label->getContentSize().height};
    setContentSize(content);
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    formation_->setPosition(win.width - tw / 2 - W / 2, content.height + 5.5f * th / 4);
    // The pedestal's position is in the scaled formation's space, so it goes through world space
    // into the section's. This works only after formation_ has been placed.
    const engine::Point baseAt = convertToNodeSpace(formation_->convertToWorldSpace(base->getPosition()));
    // The label's top lies half the pedestal's drawn height below that point. A picture 200 high
    // in a formation scaled 0.5 gives 200 * 0.9 * 0.5 / 2 = 45.
    label->setPosition(W / 2, baseAt.y - base->getContentSize().height * 0.9f * formation_->getScale() / 2);
    // The section's own backing: one of the window's size would cover what lies above it.
    addChild(engine::LayerColor::create({0, 200, 0, 255}, getContentSize().width, getContentSize().height),
             -2147483647 - 1);
    ignoreAnchorPointForPosition(false);
    return true;
}
