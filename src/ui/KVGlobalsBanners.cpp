// The icons, the company banner in its two forms, and outlines.
#include <cmath>
#include <numbers>

#include "app/SettingsManager.h"
#include "engine/Platform.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "profile/BannerData.h"
#include "profile/PlayerProfile.h"
#include "ui/KVGlobals.h"

namespace {

using engine::Node;
using engine::Point;
using engine::Size;
using engine::Sprite;

// The entry that a banner value names (from 1), or null when it names none.
template <class T>
const T* bannerEntry(const std::vector<T>& list, int value) {
    // Value 1 names entry 0, and in a list of three, value 4 names nothing. Without the first
    // test, 0 would pass the size check and index before the start. The pointer leads into the
    // profile's own list, so use it at once and do not keep it across a change of that list.
    if (value < 1 || static_cast<std::size_t>(value) > list.size()) return nullptr;
    return &list[static_cast<std::size_t>(value) - 1];
}

const engine::Color3B* bannerColour(int value) {
    return bannerEntry(PlayerProfile::sharedProfile().bannerColours, value);
}

void tint(Sprite* sprite, const engine::Color3B* colour) {
    // Without a colour the sprite keeps the one it was created with.
    if (colour) sprite->setColor(*colour);
}

// A sprite of the sigil a banner value names, tinted with the colour another
// names; null when the value names no sigil.
Sprite* sigilSprite(int sigilValue, int colourValue) {
    const std::string* name = bannerEntry(PlayerProfile::sharedProfile().sigilTypes, sigilValue);
    if (!name || name->empty()) return nullptr;
    Sprite* sigil = Sprite::create(*name);
    tint(sigil, bannerColour(colourValue));
    return sigil;
}

Node* iconOfHeight(const char* file, float height) {
    Node* node = Node::create();
    Sprite* icon = Sprite::create(file);
    // A 40 x 20 picture asked for at height 30 gets scale 1.5, and the node becomes 60 x 30. The
    // node's size is set by hand below because a node does not take it from its children.
    const Size own = icon->getContentSize();
    // A missing picture has no height to scale from; it shows nothing anyway.
    if (own.height > 0) icon->setScale(height / own.height);
    icon->setAnchorPoint({0, 0});
    icon->setPosition(0, 0);
    node->addChild(icon, 0, KVGlobals::kIconTag);
    node->setContentSize({own.width * icon->getScale(), height});
    return node;
}

float defaultBannerWidth() { return 50 * SettingsManager::sharedInstance()->getDeviceBasedUIScale(); }

BannerData bannerFromValues(int value2, int value1, int value5, int value3, int value4, int value6, int value7,
                            int value8) {
    BannerData banner;
    // The parameters come in the callers' order, with value2 first, and are sorted here so that
    // value n lands at index n - 1. Calling with 7, 3 first stores 3 at index 0 and 7 at index 1.
    banner.values = {value1, value2, value3, value4, value5, value6, value7, value8};
    return banner;
}

// Where the standard-bearer's nine sigils sit on their holder, as fractions
// of its size (y up), and their scale.
struct SigilPlace {
    float x, y, scale;
};
// Each enumerator is an index into kSigilPlaces and into the sigils built from it, so the two
// lists must keep the same order and length.
enum SigilSlot { Centre, TopLeft, TopCentre, TopRight, BottomLeft, BottomCentre, BottomRight, MiddleLeft, MiddleRight };
constexpr SigilPlace kSigilPlaces[] = {
    {0.5f, 0.5f, 1.0f},  {0.25f, 0.75f, 0.6f}, {0.5f, 0.75f, 0.6f}, {0.75f, 0.75f, 0.6f}, {0.25f, 0.25f, 0.6f},
    {0.5f, 0.25f, 0.6f}, {0.75f, 0.25f, 0.6f}, {0.25f, 0.5f, 0.6f}, {0.75f, 0.5f, 0.6f},
};

// The sigils that a layout (banner value 4) shows.
std::vector<SigilSlot> sigilLayout(int layout) {
    // An unknown layout shows no sigil at all. Layout 1 is the one that uses the full-size centre
    // place; the rest use places of scale 0.6.
    switch (layout) {
        case 1: return {Centre};
        case 2: return {TopLeft, BottomRight};
        case 3: return {TopRight, BottomLeft};
        case 4: return {TopCentre, BottomLeft, BottomRight};
        case 5: return {TopLeft, TopRight, BottomCentre};
        case 6: return {TopLeft, TopRight, BottomLeft, BottomRight};
        case 7: return {TopLeft};
        case 8: return {TopRight};
        case 9: return {TopCentre, BottomCentre};
        case 10: return {MiddleLeft, MiddleRight};
        case 11: return {TopCentre};
        case 12: return {BottomCentre};
        default: return {};
    }
}

Point centreOf(const Size& size) { return {size.width / 2, size.height / 2}; }

}  // namespace

// --- icons ---

Node* KVGlobals::silverIcon(float height) { return iconOfHeight("silverCoin_ico.png", height); }

Node* KVGlobals::lodestoneIcon(float height) { return iconOfHeight("lodestone_ico.png", height); }

Node* KVGlobals::nationFavourIcon(int /*nation*/, float height) { return iconOfHeight("contracts_ico.png", height); }

Node* KVGlobals::renownIcon(float height) { return iconOfHeight("silverCoin_ico.png", height); }

// --- the small banner ---

Sprite* KVGlobals::bannerIcon(const BannerData& banner, bool flag) {
    return bannerIcon(banner, defaultBannerWidth(), flag);
}

Sprite* KVGlobals::bannerIcon(const BannerData& banner, float width, bool /*flag*/) {
    const auto& v = banner.values;
    Sprite* backing = Sprite::create("CompanyBanner-BackingMain.png");
    tint(backing, bannerColour(v[0]));

    Sprite* pole = Sprite::create("CompanyBanner-BackingPole.png");
    pole->setAnchorPoint({0, 0});
    pole->setPosition(0, 0);
    backing->addChild(pole, 1);

    if (Sprite* sigil = sigilSprite(v[2], v[4])) {
        // The position is in the backing's own unscaled space. The scale set on the backing below
        // carries the pole and the sigil along, so neither is scaled by itself.
        sigil->setPosition(centreOf(backing->getContentSize()));
        backing->addChild(sigil, 1);
    }

    // A backing 200 wide asked for at width 50 gets scale 0.25; its height follows in proportion.
    const float own = backing->getContentSize().width;
    if (own > 0) backing->setScale(width / own);
    return backing;
}

Sprite* KVGlobals::bannerIcon(int value2, int value1, int value5, int value3, int value4, int value6, int value7,
                              int value8, bool flag) {
    return bannerIcon(bannerFromValues(value2, value1, value5, value3, value4, value6, value7, value8),
                      defaultBannerWidth(), flag);
}

Sprite* KVGlobals::bannerIcon(int value2, int value1, int value5, int value3, int value4, int value6, int value7,
                              int value8, float width, bool flag) {
    return bannerIcon(bannerFromValues(value2, value1, value5, value3, value4, value6, value7, value8), width, flag);
}

// --- the standard-bearer's flag ---

Node* KVGlobals::standardBearerIcon(const BannerData& banner, float size) {
    const auto& v = banner.values;
    Node* result = Node::create();

    Sprite* background = Sprite::create("Banner-Background.png");
    const Size backgroundSize = background->getContentSize();
    // The canvas has the background's unscaled size, rounded up to whole pixels. The layers are
    // drawn into it at scale 1.6 about its middle, so their edges fall outside: a background 200
    // wide is drawn 320 wide and loses 60 on each side.
    engine::RenderTexture* canvas = engine::RenderTexture::create(static_cast<int>(std::ceil(backgroundSize.width)),
                                                                  static_cast<int>(std::ceil(backgroundSize.height)));
    if (!canvas) {
        engine::platform::log(engine::platform::LogLevel::Error, "KVGlobals",
                              "no standard-bearer flag: \"Banner-Background.png\" has no size");
        // The caller still gets a node it can add, only an empty one, and never null.
        return result;
    }
    const Point middle = centreOf(backgroundSize);

    // The blank base carries the sigil holder, which is drawn again on top of
    // the background and pattern by itself, in the canvas's space.
    Sprite* blank = Sprite::create("Banner-Blank.png");
    blank->setScale(1.6f);
    blank->setPosition(middle);
    Sprite* holder = Sprite::create("BannerInnerShape.png");
    holder->setScale(0.55f);
    // The shape itself is not meant to show; the holder is there to give the sigils their places
    // and common scale.
    holder->setOpacity(0);
    holder->setPosition(centreOf(blank->getContentSize()));
    blank->addChild(holder);
    const Size holderSize = holder->getContentSize();
    std::vector<Sprite*> sigils;
    for (const SigilPlace& place : kSigilPlaces) {
        // One sprite is made for each place, all hidden, so that a slot number can index the list
        // directly. The same two values are used each time, so a missing sigil ends the loop on
        // the first pass and leaves the list empty, which the check below relies on.
        Sprite* sigil = sigilSprite(v[2], v[4]);
        if (!sigil) break;
        sigil->setPosition(place.x * holderSize.width, place.y * holderSize.height);
        sigil->setScale(place.scale);
        sigil->setVisible(false);
        holder->addChild(sigil);
        sigils.push_back(sigil);
    }
    if (!sigils.empty())
        for (SigilSlot slot : sigilLayout(v[3])) sigils[slot]->setVisible(true);

    background->setScale(1.6f);
    background->setPosition(middle);
    tint(background, bannerColour(v[0]));

    Sprite* pattern = nullptr;
    if (const std::string* name = bannerEntry(PlayerProfile::sharedProfile().bannerPatterns, v[5])) {
        pattern = Sprite::create(*name);
        pattern->setScale(1.6f);
        pattern->setPosition(middle);
        tint(pattern, bannerColour(v[6]));
    }

    // Erases everything below wherever the mask is opaque.
    Sprite* mask = Sprite::create("Banner-StandardBearerMask.png");
    mask->setPosition(middle);
    // What is already drawn is multiplied by 1 - mask alpha, colour and alpha alike: alpha 1
    // leaves nothing, 0.25 leaves three quarters and 0 leaves it untouched.
    mask->setBlendFunc({engine::BlendFactor::Zero, engine::BlendFactor::OneMinusSrcAlpha});

    // The order of the visits is the order of the layers. The mask must come last, since it cuts
    // only what has been drawn before it.
    canvas->beginWithClear(0, 0, 0, 0);
    blank->visit();
    background->visit();
    if (pattern) pattern->visit();
    // Visited by itself, the holder no longer goes through the blank's transform: it is drawn at
    // 0.55 instead of 1.6 x 0.55 = 0.88, and its position counts from the canvas's corner.
    holder->visit();
    mask->visit();
    canvas->end();

    Sprite* flag = Sprite::createWithTexture(canvas->getTexture());
    // The picture in a render texture is upside down when used as a sprite.
    flag->setFlipY(true);
    const Size textureSize = canvas->getTexture()->getContentSize();
    // The flag takes 95% of the asked width: size 100 with a texture 190 wide gives k = 0.5, a
    // flag 95 wide centred at x = 47.5, so its left edge is at 0. The returned node is therefore
    // 95 wide, not 100.
    const float k = 0.95f * size / textureSize.width;
    flag->setAnchorPoint({0.5f, 0.5f});
    flag->setScale(k);
    flag->setPosition(k * textureSize.width / 2, k * textureSize.height / 2);

    Sprite* outline = Sprite::create("Banner-StandardBearerOutline.png");
    const Size outlineSize = outline->getContentSize();
    outline->setAnchorPoint({0.5f, 0.5f});
    if (outlineSize.width > 0) outline->setScale(size / outlineSize.width);
    outline->setPosition(k * outlineSize.width / 2, k * outlineSize.height / 2);

    result->setContentSize({k * textureSize.width, k * textureSize.height});
    result->addChild(outline, 1);
    // The outline lies under the flag, so only what reaches past the flag's edge or shows through
    // its cut-out parts is seen.
    result->addChild(flag, 2);
    return result;
}

// --- outlines ---

Sprite* KVGlobals::createStroke(Sprite* sprite, float width, const engine::Color3B& colour) {
    // Callers get a sprite they can add even for null input.
    if (!sprite) return Sprite::create();
    auto emptyLike = [sprite] {
        Sprite* empty = Sprite::create();
        empty->setContentSize(sprite->getContentSize());
        empty->setPosition(sprite->getPosition());
        empty->setAnchorPoint(sprite->getAnchorPoint());
        return empty;
    };
    engine::Texture2D* texture = sprite->getTexture();
    if (!texture) return emptyLike();

    const float d = width;
    const float w = std::ceil(texture->getContentSize().width);
    const float h = std::ceil(texture->getContentSize().height);
    // The extra 2 * d leaves room for the copies to move d to each side.
    engine::RenderTexture* canvas =
        engine::RenderTexture::create(static_cast<int>(std::ceil(w + 2 * d)), static_cast<int>(std::ceil(h + 2 * d)));
    if (!canvas) return emptyLike();

    const Point position = sprite->getPosition();
    const engine::Color3B oldColour = sprite->getColor();
    const bool wasVisible = sprite->isVisible();
    const engine::BlendFunc oldBlend = sprite->getBlendFunc();
    // The caller's own sprite is used as the brush, so its position, colour, blend and visibility
    // are saved above and put back after drawing. It has to be visible, because visiting a hidden
    // node draws nothing.
    sprite->setColor(colour);
    sprite->setVisible(true);
    sprite->setBlendFunc(engine::BlendFunc::additive());

    const Point anchor = sprite->getAnchorPoint();
    // Where the sprite's anchor goes for an unmoved copy to start at (d, d). With w = 100, d = 2
    // and anchor 0.5, c.x is 52: the copy covers 2 to 102, and moving it by 2 either way just
    // fills the 104 of the canvas.
    const Point c{w * anchor.x + d, h * anchor.y + d};
    canvas->begin();
    // Twelve copies, 30 degrees apart on a circle of radius d, make the outline. The first is
    // straight up, as sine drives x and cosine y. A very wide stroke shows the gaps between them.
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const double a = degrees * std::numbers::pi / 180;
        sprite->setPosition(c.x + static_cast<float>(std::sin(a)) * d, c.y + static_cast<float>(std::cos(a)) * d);
        sprite->visit();
    }
    canvas->end();

    sprite->setPosition(position);
    sprite->setColor(oldColour);
    sprite->setBlendFunc(oldBlend);
    sprite->setVisible(wasVisible);

    Sprite* stroke = Sprite::createWithTexture(canvas->getTexture());
    stroke->setFlipY(true);
    stroke->setAnchorPoint(anchor);
    // The stroke has the sprite's anchor but is 2 * d larger, so it is shifted to stick out by d
    // on every side. For anchor 0 and d = 2 the shift is -2; for anchor 0.5 it is 0.
    stroke->setPosition(position.x + 2 * d * (anchor.x - 0.5f), position.y + 2 * d * (anchor.y - 0.5f));
    return stroke;
}
