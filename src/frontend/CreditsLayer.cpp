/*
 * Shows the credits as one long scrolling column: groups of names from the localization data, then
 * the music and engine logos, then a thank-you. initWithSize builds everything once, passing a
 * cursor down the column through addToScroll, which also collects the items. The finished list
 * goes to scroller_ together with its bounds. From then on the touch methods only forward to the
 * scroller, and the scheduled tick keeps it moving.
 */
#include "frontend/CreditsLayer.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr engine::Color3B kTitleColour{83, 163, 190};
constexpr engine::Color3B kStrokeColour{12, 12, 12};
constexpr const char* kLog = "CreditsLayer";

std::string text(const char* key) { return Localization()("CreditsExtended", key, nullptr); }

// A logo wider than the limit shrinks to it, keeping its shape.
void fitWidth(engine::Sprite* logo, float limit) {
    // A logo 400 wide with a limit of 300 gets the scale 0.75, while one within the limit is not
    // enlarged.
    const float width = logo->getContentSize().width;
    if (width > limit && width > 0) logo->setScale(limit / width);
}

}  // namespace

CreditsLayer::CreditsLayer()
    : scroller_(this, static_cast<engine::SEL_Schedule>(&CreditsLayer::UpdateScrollingButtons)) {}

CreditsLayer* CreditsLayer::createWithSize(int touchPriority, const engine::Size& size) {
    return createWith(new CreditsLayer(), &CreditsLayer::initWithSize, touchPriority, size);
}

// With a positive wrapWidth the text is centred and broken at that width, and the height of 0 lets
// the label grow with its lines. Otherwise it stays on one line.
engine::Node* CreditsLayer::titleLabel(const std::string& value, float size, float strokeWidth, float wrapWidth) {
    engine::LabelTTF* label =
        wrapWidth > 0 ? engine::LabelTTF::create(value, kFont, size, {wrapWidth, 0}, engine::kTextAlignmentCenter)
                      : engine::LabelTTF::create(value, kFont, size);
    label->setColor(kTitleColour);
    if (engine::Sprite* stroke = KVGlobals::createStroke(label, strokeWidth, kStrokeColour)) {
        stroke->setAnchorPoint({0.5f, 0.5f});
        stroke->setPosition(label->getContentSize().width / 2, label->getContentSize().height / 2);
        // As a child at depth -1 the stroke is drawn behind the text and moves with it, so the
        // scroller has a single node to handle.
        label->addChild(stroke, -1);
    }
    return label;
}

// Places an item with its top centre at the cursor and moves the cursor below it. From 500, an
// item 40 high with gaps of 10 and 10 has its top at 490 and leaves the cursor at 440. The scaled
// height is used, so any scale must be set before the call. A null item is skipped and takes no
// room.
void CreditsLayer::addToScroll(engine::Node* item, engine::Point& cursor, float before, float after,
                               std::vector<engine::Node*>& items) {
    if (!item) return;
    cursor.y -= before;
    item->setAnchorPoint({0.5f, 1});
    item->setPosition(cursor);
    items.push_back(item);
    cursor.y -= item->getContentSize().height * item->getScaleY() + after;
    viewport_->addChild(item, 1);
}

bool CreditsLayer::initWithSize(int touchPriority, const engine::Size& size) {
    if (!Layer::init()) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float ui = scale_;
    size_ = size;
    touchPriority_ = touchPriority;
    setContentSize(size);
    const float w = size.width;

    // Stays 0 if the tab picture cannot be loaded; the viewport then takes the full height.
    float tabHeight = 0;
    if (engine::Texture2D* tab = engine::TextureCache::sharedTextureCache()->addImage("Tab-Account.png"))
        tabHeight = tab->getContentSize().height;
    viewport_ = ClippingLayer::create({w, size.height - 1.2f * tabHeight});
    viewport_->setAnchorPoint({0, 0});
    viewport_->setPosition(0, 0);
    addChild(viewport_, 1);

    engine::Point cursor(w / 2, viewport_->getContentSize().height - 10 * ui);
    // Taken before anything is placed, so the upper bound is the line at which the column starts.
    topBound_ = cursor.y;
    bottomBound_ = 20 * ui;
    std::vector<engine::Node*> items;

    // The cast yields null if the entry is absent or not a list. The loop then does not run and
    // the rest of the credits still appear.
    auto* groups = dynamic_cast<engine::Array*>(Localization().vGetRealValue("Credits", "Names", nullptr));
    for (std::size_t g = 0; groups && g < groups->count(); ++g) {
        auto* group = dynamic_cast<engine::Array*>(groups->objectAtIndex(g));
        if (!group) {
            engine::platform::log(engine::platform::LogLevel::Warn, kLog, "a credits group is not a list: skipped");
            continue;
        }
        // The first readable name of a group becomes its heading. If the first entry is not a
        // text, the next one that is takes its place.
        bool first = true;
        for (std::size_t i = 0; i < group->count(); ++i) {
            auto* name = dynamic_cast<engine::String*>(group->objectAtIndex(i));
            if (!name) {
                engine::platform::log(engine::platform::LogLevel::Warn, kLog, "a credits name is not a text: skipped");
                continue;
            }
            if (first) {
                addToScroll(titleLabel(name->getString(), 19 * ui, 1.5f * ui), cursor, 0, 3 * ui, items);
                first = false;
            } else {
                engine::LabelTTF* label = engine::LabelTTF::create(name->getString(), kFont, 15 * ui);
                label->setColor({0, 0, 0});
                addToScroll(label, cursor, 0, 0, items);
            }
        }
        // Space between groups, also added after one without names; a group that is not a list is
        // passed over before reaching this line.
        cursor.y -= 10 * ui;
    }

    addToScroll(titleLabel(text("MusicBy"), 20 * ui, 1.5f * ui), cursor, 10 * ui, 10 * ui, items);
    if (engine::Sprite* logo = engine::Sprite::create(kMusicLogo)) {
        // Fitted before addToScroll, which reads the scale to work out how far the column moves
        // down.
        fitWidth(logo, 0.6f * w);
        addToScroll(logo, cursor, 0, 10 * ui, items);
    }
    addToScroll(titleLabel(text("MadeWith"), 20 * ui, 1.5f * ui), cursor, 10 * ui, 10 * ui, items);
    if (engine::Sprite* logo = engine::Sprite::create(kEngineLogo)) {
        fitWidth(logo, 0.9f * w);
        // The negative gap takes back the 10 * ui left after the title above, so this logo starts
        // right at the title's lower edge.
        addToScroll(logo, cursor, -10 * ui, 0, items);
    }
    // The only title given a wrap width; it may run over several lines and addToScroll allows for
    // their height.
    addToScroll(titleLabel(text("SpecialThanks"), 24 * ui, 1.8f * ui, 0.9f * w), cursor, 30 * ui, 10 * ui, items);
    addToScroll(titleLabel(text("ForPlaying"), 24 * ui, 1.8f * ui), cursor, 20 * ui, 10 * ui, items);

    // Handed over once all positions are final, since the scroller works on the nodes as placed
    // here.
    scroller_.setItems(items);
    scroller_.setBounds(topBound_, bottomBound_);
    setTouchEnabled(true);
    return true;
}

void CreditsLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, touchPriority_, true);
}

// Claims only touches inside the viewport, tested in this layer's coordinates because the viewport
// is its child. Touches on the strip kept free above it pass on to others.
bool CreditsLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!viewport_->boundingBox().containsPoint(convertTouchToNodeSpace(touch))) return false;
    scroller_.touchBegan();
    return true;
}

void CreditsLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) { scroller_.touchMoved(touch); }

// Nothing here can be tapped, so the result of touchEnded() is not used. The glide is stopped at
// once, and touchCancelled() is called only when there are items.
void CreditsLayer::ccTouchEnded(engine::Touch*, engine::Event*) {
    scroller_.touchEnded();
    scroller_.stopGlide();
    if (!scroller_.items().empty()) scroller_.touchCancelled();
}

void CreditsLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {}

// The method named in the constructor as the scroller's schedule callback; each call advances the
// scroller by one step.
void CreditsLayer::UpdateScrollingButtons(float) { scroller_.tick(); }
