/*
 * Builds a scrolling column of pictures, texts and sections from dictionary entries and lets a tap
 * on a picture open a larger view. init walks the entries with one point that sinks past what it
 * places, and hands the nodes to scroller_, which the touch handlers and glideTick then drive.
 * Nodes that answer taps are also kept, retained, in pictures_; ccTouchEnded searches that list
 * and passes the hit to expandImage through tapped_. Two notifications switch the layer's touches
 * off and on around the larger view, which is added to the parent, so a tap needs the layer to
 * have one.
 */
#include "campaign/CodexMenuArticleLayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/SettingsManager.h"
#include "campaign/CodexMenuArticleBrigade.h"
#include "campaign/CodexMenuArticleCharacter.h"
#include "campaign/CodexMenuArticleExpanded.h"
#include "campaign/CodexMenuArticleUnit.h"
#include "campaign/CodexMenuCategoryLayer.h"
#include "campaign/CodexMenuLayer.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Plist.h"
#include "engine/LabelTTF.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/PressTracker.h"

using engine::platform::LogLevel;
using engine::platform::logf;

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kTag = "CodexArticle";

// A missing key reads as an empty string, so callers compare or convert the result without a null
// check.
std::string valueOf(engine::Dictionary* entry, const char* key) {
    const engine::String* value = entry->valueForKey(key);
    return value ? value->getCString() : "";
}

// A missing or non-numeric value gives 0, because atoi finds no digits to read.
int intOf(engine::Dictionary* entry, const char* key) { return std::atoi(valueOf(entry, key).c_str()); }

// A colour channel of an entry: the number clamped to a byte, 0 when it is
// not a number.
std::uint8_t channelOf(engine::Dictionary* entry, const char* key) {
    // strtol saturates on numbers too large for a long, so the clamp still sees a usable value:
    // "300" becomes 255, "-5" becomes 0 and "12px" becomes 12.
    const long value = std::strtol(valueOf(entry, key).c_str(), nullptr, 10);
    return static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
}

// The content size leaves the node's own scale out, so it is multiplied in here: 200 high at scale
// 0.5 takes 100 of the column.
float scaledHeight(const engine::Node* node) { return node->getContentSize().height * node->getScaleY(); }

}  // namespace

CodexMenuArticleLayer::CodexMenuArticleLayer()
    : scroller_(this, engine::schedule_selector(&CodexMenuArticleLayer::glideTick)) {}

CodexMenuArticleLayer* CodexMenuArticleLayer::create(const engine::Size& size, engine::Array* entries, int category) {
    return createWith(new CodexMenuArticleLayer(), &CodexMenuArticleLayer::init, size, entries, category);
}

CodexMenuArticleLayer* CodexMenuArticleLayer::createSample(const engine::Size& size, int category) {
    // An empty path means the file was not found; it takes the same way out as a file that yields
    // no array, one warning and null.
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(kSampleFile);
    engine::Array* entries = path.empty() ? nullptr : engine::Plist::arrayFromFile(path);
    if (!entries) {
        logf(LogLevel::Warn, kTag, "No sample article \"%s\"", kSampleFile);
        return nullptr;
    }
    return create(size, entries, category);
}

// Undoes what init set up: both observers go, and each entry of pictures_ gives back the one
// retain taken when it was added.
CodexMenuArticleLayer::~CodexMenuArticleLayer() {
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->removeObserver(this, CodexMenuArticleExpanded::kOpenNotification);
    centre->removeObserver(this, CodexMenuArticleExpanded::kCloseNotification);
    for (engine::Node* picture : pictures_) picture->release();
    scroller_.clearItems();
}

// Makes the pictures inside a section answer taps like the layer's own. They are retained here to
// match the release in the destructor; a null array adds nothing, and objects that are not nodes
// are passed over.
void CodexMenuArticleLayer::addPictures(engine::Array* images) {
    for (std::size_t i = 0; images && i < images->count(); ++i)
        if (auto* node = dynamic_cast<engine::Node*>(images->objectAtIndex(i))) {
            node->retain();
            pictures_.push_back(node);
        }
}

// The point is both input and output, so successive calls stack nodes downward. With the point at
// 310, offset 10, gap 10 and a node 100 high, the node goes to 300 and the point ends at 190. That
// sum assumes an anchor at the node's top edge and a scale that is already final, so set both
// before the call.
void CodexMenuArticleLayer::AddNodeToScroll(engine::Node* node, engine::Point& position, float offset, float gap) {
    position.y -= offset;
    node->setPosition(position);
    // The scroller takes its list as a whole, so the current one is copied, extended and handed
    // back.
    std::vector<engine::Node*> items = scroller_.items();
    items.push_back(node);
    scroller_.setItems(items);
    position.y -= scaledHeight(node) + gap;
}

bool CodexMenuArticleLayer::init(const engine::Size& size, engine::Array* entries, int category) {
    if (!initWithClippingSize(size)) return false;
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = s_;
    const float W = size.width;
    const float H = size.height;
    size_ = size;
    category_ = category;
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    // The lowest int as z-order keeps this fill behind the other children. It is written as a
    // subtraction because 2147483648 does not fit an int literal that could then be negated.
    addChild(engine::LayerColor::create({0, 200, 0, 255}, win.width, win.height), -2147483647 - 1);

    // The running point for the whole column. Its y sinks with the entries; its x carries over
    // from one entry to the next until a branch sets it again.
    engine::Point P{W / 2, H - 10 * s};
    // A null list gives an empty article and not a failure; objects in the list that are not
    // dictionaries are skipped.
    for (std::size_t i = 0; entries && i < entries->count(); ++i) {
        auto* entry = dynamic_cast<engine::Dictionary*>(entries->objectAtIndex(i));
        if (!entry) continue;
        const std::string type = valueOf(entry, "Type");
        if (type == "Image") {
            engine::Sprite* picture = engine::Sprite::create(valueOf(entry, "Image"));
            // A picture without width is dropped before it takes any room in the column.
            if (picture->getContentSize().width <= 0) continue;
            const std::string align = valueOf(entry, "ImageAlign");
            // The anchor and x change together, so the named edge, or the middle, of the picture
            // lies on the margin or centre line. Its anchor y of 1 is what AddNodeToScroll's
            // stacking relies on.
            if (align == "Left") {
                picture->setAnchorPoint({0, 1});
                P.x = 10 * s;
            } else if (align == "Center") {
                picture->setAnchorPoint({0.5f, 1});
                P.x = W / 2;
            } else if (align == "Right") {
                picture->setAnchorPoint({1, 1});
                P.x = W - 10 * s;
            }
            // Wide pictures shrink evenly to W - 10s. With W 410 and s 1 the limit is 400, so a
            // picture 800 wide gets scale 0.5. This comes before AddNodeToScroll, which measures
            // the scaled height.
            if (picture->getContentSize().width > W - 10 * s)
                picture->setScale((W - 10 * s) / picture->getContentSize().width);
            addChild(picture);
            // This retain belongs to pictures_ and is separate from the hold the parent has on its
            // child; the destructor releases it.
            picture->retain();
            pictures_.push_back(picture);
            AddNodeToScroll(picture, P, 10 * s, 10 * s);
        } else if (type == "Text") {
            std::string words = valueOf(entry, "Text");
            // Done before the label is made, since the label takes the text, with its line breaks,
            // at creation.
            KVGlobals::replaceSlashNWithNewLines(words);
            // Only the width is fixed, leaving a margin of 10s on both sides; the height of 0 lets
            // the label grow with its wrapped lines, and AddNodeToScroll reads that height later.
            engine::LabelTTF* label =
                engine::LabelTTF::create(words, kFont, 12 * s, {W - 20 * s, 0}, engine::kTextAlignmentLeft);
            // The size as given, not scaled: the entry names points.
            if (const std::string fontSize = valueOf(entry, "TextSize"); !fontSize.empty())
                label->setFontSize(static_cast<float>(std::atof(fontSize.c_str())));
            // Without this dictionary the label keeps its default colour; with it, a channel that
            // is missing counts as 0.
            if (engine::Dictionary* colour = entry->dictionaryForKey("TextColour"))
                label->setColor({channelOf(colour, "Red"), channelOf(colour, "Green"), channelOf(colour, "Blue")});
            // Two settings are at work here: the anchor and x place the label's box, while the
            // horizontal alignment places the lines within it.
            const std::string align = valueOf(entry, "TextAlign");
            if (align == "Left") {
                P.x = 10 * s;
                label->setHorizontalAlignment(engine::kTextAlignmentLeft);
                label->setAnchorPoint({0, 1});
            } else if (align == "Center") {
                P.x = W / 2;
                label->setHorizontalAlignment(engine::kTextAlignmentCenter);
                label->setAnchorPoint({0.5f, 1});
            } else if (align == "Right") {
                P.x = W - 10 * s;
                label->setHorizontalAlignment(engine::kTextAlignmentRight);
                label->setAnchorPoint({1, 1});
            }
            addChild(label);
            AddNodeToScroll(label, P, 10 * s, 10 * s);
        } else if (type == "Brigade") {
            CodexMenuArticleBrigade* section = CodexMenuArticleBrigade::create(intOf(entry, "Brigade"), size);
            section->setAnchorPoint({0.5f, 1});
            addChild(section);
            AddNodeToScroll(section, P, 10 * s, 10 * s);
            // The section's pictures are registered with this layer, which handles the tap and
            // opens the larger view.
            addPictures(section->getImageArray());
        } else if (type == "Unit") {
            CodexMenuArticleUnit* article = CodexMenuArticleUnit::create(intOf(entry, "Unit"), size);
            // A unit article that could not be built takes no room: the point has not moved yet.
            if (!article) continue;
            // A layer may ignore its anchor when positioned; with that off, the top left anchor
            // set next puts its upper edge at the running point. The article may have grown past
            // the size it was given, and AddNodeToScroll uses its real height.
            article->ignoreAnchorPointForPosition(false);
            article->setAnchorPoint({0, 1});
            P.x = 10 * s;
            addChild(article);
            AddNodeToScroll(article, P, 10 * s, 10 * s);
            addPictures(article->getImageArray());
        } else if (type == "Character") {
            CodexMenuArticleCharacter* section = CodexMenuArticleCharacter::create(intOf(entry, "Attachment"), size);
            section->setAnchorPoint({0, 1});
            P.x = 10 * s;
            addChild(section);
            AddNodeToScroll(section, P, 10 * s, 10 * s);
            addPictures(section->getImageArray());
        } else if (type == "Column") {
            // The array must hold exactly two nodes. Any other count, or an object of another
            // type, leaves a or b null and the entry is skipped with a warning.
            engine::Array* pair = entry->arrayForKey("Array");
            engine::Node* a =
                pair && pair->count() == 2 ? dynamic_cast<engine::Node*>(pair->objectAtIndex(0)) : nullptr;
            engine::Node* b =
                pair && pair->count() == 2 ? dynamic_cast<engine::Node*>(pair->objectAtIndex(1)) : nullptr;
            if (!a || !b) {
                logf(LogLevel::Warn, kTag, "A column entry without two nodes is skipped");
                continue;
            }
            // Each node may fill at most 45% of the width. With W 400 the limit is 180, so a node
            // 360 wide gets scale 0.5. The scale is worked out from the unscaled width because
            // setScale replaces the old scale.
            for (engine::Node* n : {a, b})
                if (n->getContentSize().width * n->getScaleX() > 0.45f * W)
                    n->setScale(0.45f * W / n->getContentSize().width);
            // Centres the shorter node beside the taller one. With heights 100 and 60, a stays
            // level and b starts (100 - 60) / 2 = 20 lower.
            const float ha = scaledHeight(a);
            const float hb = scaledHeight(b);
            const float lowerA = ha < hb ? (hb - ha) / 2 : 0;
            const float lowerB = hb < ha ? (ha - hb) / 2 : 0;
            // A separate point, so that placing the two nodes leaves P where it was and b starts
            // from the same height as a.
            engine::Point at{0.25f * W, P.y - lowerA};
            for (engine::Node* n : {a, b}) {
                n->setAnchorPoint({0.5f, 1});
                addChild(n);
                n->retain();
                pictures_.push_back(n);
            }
            AddNodeToScroll(a, at, 10 * s, 0);
            at = {0.75f * W, P.y - lowerB};
            AddNodeToScroll(b, at, 10 * s, 0);
            // The row is as tall as its taller node, and the 20s is the offset of 10s above plus
            // the gap of 10s below that single entries get.
            P.y -= std::max(ha, hb) + 20 * s;
        }
    }
    setTouchEnabled(true);
    ignoreAnchorPointForPosition(false);
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(this, engine::callfuncO_selector(&CodexMenuArticleLayer::OnArticleExpandedOpen),
                        CodexMenuArticleExpanded::kOpenNotification, nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&CodexMenuArticleLayer::OnArticleExpandedClose),
                        CodexMenuArticleExpanded::kCloseNotification, nullptr);
    // The upper bound is where the first entry's top rests: the point starts at H - 10s and the
    // offset takes another 10s.
    scroller_.setBounds(H - 20 * s, 10 * s);
    return true;
}

void CodexMenuArticleLayer::placeInCodex(CodexMenuLayer* codex) {
    if (!codex) return;
    if (CodexMenuCategoryLayer* list = codex->getUnitList()) {
        list->setVisible(false);
        list->setTouchEnabled(false);
    }
    // The lower left corner is pinned to the codex's origin. touchPriority looks for the codex as
    // parent, so it finds the codex's own priority once addChild below has run.
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    codex->addChild(this, 2);
}

// One less than the codex's own value, or than the main menu's when the parent is not a codex.
int CodexMenuArticleLayer::touchPriority() const {
    auto* codex = dynamic_cast<CodexMenuLayer*>(getParent());
    return (codex ? codex->getMyTouchPriority() : CodexMenuLayer::kMainMenuPriority) - 1;
}

void CodexMenuArticleLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, touchPriority(), true);
}

void CodexMenuArticleLayer::OnArticleExpandedOpen(engine::Ref*) { setTouchEnabled(false); }
void CodexMenuArticleLayer::OnArticleExpandedClose(engine::Ref*) { setTouchEnabled(true); }

// Returning false leaves the touch to others when it starts outside the layer. Otherwise the
// scroller's drag state from the last gesture is cleared before the new one begins.
bool CodexMenuArticleLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!PressTracker::holds(this, touch)) return false;
    scroller_.clearDragged();
    scroller_.touchBegan();
    return true;
}

void CodexMenuArticleLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) { scroller_.touchMoved(touch); }

// The scroller decides whether the gesture was a tap. If so, the first picture in pictures_ under
// the finger wins and the search stops, so overlapping pictures open one view.
void CodexMenuArticleLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (scroller_.touchEnded()) {
        for (engine::Node* picture : pictures_) {
            if (!PressTracker::holds(picture, touch)) continue;
            tapped_ = picture;
            expandImage();
            break;
        }
    }
    // Runs after taps and drags alike, but needs at least one item in the scroller.
    if (!scroller_.items().empty()) scroller_.touchCancelled();
}

void CodexMenuArticleLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {}

// The constructor gives the scroller this method as its scheduled callback; the elapsed time is
// not used.
void CodexMenuArticleLayer::glideTick(float) { scroller_.tick(); }

// Opens the view for tapped_, which must be set first. pictures_ may hold nodes that are not
// sprites, such as those of a column; a tap on one of them ends here without effect.
void CodexMenuArticleLayer::expandImage() {
    auto* sprite = dynamic_cast<engine::Sprite*>(tapped_);
    engine::Node* parent = getParent();
    if (!sprite || !parent) return;
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    // The texture rectangle goes along with the texture, so a sprite that shows just a part of a
    // larger sheet is enlarged as that part.
    CodexMenuArticleExpanded* view = CodexMenuArticleExpanded::create(
        {0.95f * win.width, 0.78f * win.height}, sprite->getTexture(), sprite->getTextureRect(), category_);
    // Checked before the dark layer is made, so a failed view does not leave the screen dimmed.
    if (!view) return;
    engine::LayerColor* black = engine::LayerColor::create({0, 0, 0, 150}, win.width, win.height);
    black->setAnchorPoint({0, 0});
    black->setPosition(0, 0);
    // The highest int as z-order puts the dark layer above its siblings. The view is its child, so
    // the two stay together and go together.
    parent->addChild(black, 2147483647);
    black->addChild(view, 1);
}
