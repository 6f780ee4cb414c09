/*
 * Builds a framed button around a content node and turns touches on that content into a pressed
 * look and a callback. initWithStyle picks the frame's pictures by joining side, lays them out
 * from the content's size and swaps the joining edge for a piece of interior. The touch handlers
 * then work through setSelected, which changes the pictures of the existing parts. initWithStyle
 * and joiningParts both encode which parts belong to a side, so they must agree.
 */
#include "ui/Tab.h"

#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "ui/Create.h"

namespace {

using engine::Sprite;

}  // namespace

Tab* Tab::create(BubbleStyle style, BubbleStyle selectedStyle, TabSide side, engine::Node* content, int touchPriority,
                 engine::Node* target, engine::SEL_CallFuncO selector) {
    return createWith(new Tab(), &Tab::initWithStyle, style, selectedStyle, side, content, touchPriority, target,
                      selector);
}

// The children go first, so that their sprites let go of their textures before the cache drops the
// unused ones. In the other order the tab's own pictures would still count as used.
Tab::~Tab() {
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool Tab::initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, TabSide side, engine::Node* content,
                        int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector) {
    // Checked before anything is set up, because the content becomes a child of the tab below and
    // a node can have only one parent.
    if (!content || content->getParent()) {
        engine::platform::log(engine::platform::LogLevel::Error, "Tab",
                              content ? "the content node already has a parent" : "no content node");
        return false;
    }
    if (!Layer::init()) return false;
    target_ = target;
    selector_ = selector;
    setTouchPriority(touchPriority);
    style_ = style;
    selectedStyle_ = selectedStyle;
    side_ = side;
    content_ = content;
    centerSize_ = content->getContentSize();
    // Lets the anchor point chosen by side at the end of this method decide where the tab's
    // position places it.
    ignoreAnchorPointForPosition(false);

    const float cw = centerSize_.width, ch = centerSize_.height;
    const std::string cornerFile = BubbleStyles::getCornerFile(style);
    const std::string reverseFile = BubbleStyles::getReverseCornerFile(style);
    const std::string sideFile = BubbleStyles::getSideFile(style);
    const std::string interiorFile = BubbleStyles::getInteriorFile(style);
    const auto corner = [&cornerFile](bool flipX, bool flipY) {
        return BubbleStyles::createFramePart(cornerFile, flipX, flipY);
    };
    const auto reverse = [&reverseFile](bool flipX, bool flipY) {
        return BubbleStyles::createFramePart(reverseFile, flipX, flipY);
    };
    // Mirroring lets one picture serve several corners. The two corners on the joining side take
    // the reverse picture: both top ones for side 1, topLeft and bottomLeft for side 3. A side
    // outside 0 to 3 matches none of the tests and gets four plain corners.
    frame_.topLeft = side == 1 ? reverse(false, true) : side == 3 ? reverse(true, false) : corner(false, false);
    frame_.topRight = side == 1 ? reverse(true, true) : side == 2 ? reverse(false, false) : corner(true, false);
    frame_.bottomLeft = side == 0 ? reverse(false, false) : side == 3 ? reverse(true, true) : corner(false, true);
    frame_.bottomRight = side == 0 ? reverse(true, false) : side == 2 ? reverse(false, true) : corner(true, true);
    frame_.left = BubbleStyles::createFramePart(sideFile);
    frame_.right = BubbleStyles::createFramePart(sideFile, true, false);
    frame_.top = BubbleStyles::createFramePart(sideFile);
    frame_.bottom = BubbleStyles::createFramePart(sideFile);
    frame_.interior = BubbleStyles::createFramePart(interiorFile);

    // The bottom-left corner's picture sets the border's thickness for the whole frame. Content of
    // 100 x 40 with a corner of 10 x 12 gives a tab of 120 x 64.
    const float bw = frame_.bottomLeft->getContentSize().width, bh = frame_.bottomLeft->getContentSize().height;
    borderWidth_ = bw;
    borderHeight_ = bh;
    setContentSize({cw + 2 * bw, ch + 2 * bh});
    frame_.layOut(this, 1, bw, bh, cw, ch);
    // With its anchor at its own bottom-left corner, the content starts exactly where the border
    // ends.
    content->setAnchorPoint({0, 0});
    content->setPosition(bw, bh);
    content->ignoreAnchorPointForPosition(false);
    addChild(content, 3);

    // The joining side has no edge line: the interior runs on to the border.
    Sprite** edge = nullptr;
    // `edge` points at the slot in frame_, not at the sprite, so that the replacement can be
    // stored there.
    switch (side) {
        case 0: edge = &frame_.bottom; break;
        case 1: edge = &frame_.top; break;
        case 2: edge = &frame_.right; break;
        case 3: edge = &frame_.left; break;
        default: break;
    }
    if (edge) {
        // Until the fill takes over the slot, frame_ still points to the removed sprite.
        // setTabVisible and setSelected go through these slots later, so the slot must be
        // refilled.
        removeChild(*edge, true);
        Sprite* fill = BubbleStyles::createFramePart(interiorFile);
        if (side == 0 || side == 1) {
            // The strip is as long as the content and as thick as the border. For side 1, content
            // of 100 x 40 and a border of 10 x 12 put it at (10, 52) with a size of 100 x 12.
            fill->setPosition(bw, side == 0 ? 0 : bh + ch);
            BubbleFrame::stretchTo(fill, cw, bh);
        } else {
            fill->setPosition(side == 2 ? bw + cw : 0, bh);
            BubbleFrame::stretchTo(fill, bw, ch);
        }
        addChild(fill, 1);
        *edge = fill;
    }

    switch (side) {
        case 0: setAnchorPoint({0, 0}); break;
        case 1: setAnchorPoint({0, 1}); break;
        case 2: setAnchorPoint({1, 1}); break;
        case 3: setAnchorPoint({0, 1}); break;
        default: break;  // the layer's centre
    }
    setTouchEnabled(true);
    selected_ = false;
    return true;
}

void Tab::setCenterNode(engine::Node* node) { BubbleFrame::replaceContent(this, content_, node, 3, "Tab"); }

void Tab::setTabVisible(bool visible) {
    // The content is a child of the same layer, so the parts are switched one by one; hiding the
    // tab itself would hide the content too.
    for (Sprite* part : frame_.parts()) part->setVisible(visible);
}

void Tab::joiningParts(Sprite*& first, Sprite*& second, Sprite*& fill) const {
    switch (side_) {
        case 0: first = frame_.bottomLeft, second = frame_.bottomRight, fill = frame_.bottom; return;
        case 1: first = frame_.topLeft, second = frame_.topRight, fill = frame_.top; return;
        case 2: first = frame_.topRight, second = frame_.bottomRight, fill = frame_.right; return;
        case 3: first = frame_.topLeft, second = frame_.bottomLeft, fill = frame_.left; return;
        default: first = second = fill = nullptr; return;
    }
}

void Tab::setSelected(bool selected) {
    // ccTouchMoved calls this on every move, so an unchanged state leaves before any picture is
    // set.
    if (selected == selected_) return;
    selected_ = selected;
    // The state is already recorded here, so getSelected() is right even when equal styles leave
    // nothing to repaint.
    if (style_ == selectedStyle_) return;
    const BubbleStyle style = selected ? selectedStyle_ : style_;
    // Every part first gets the plain picture of its kind, then the joining side's three are
    // overwritten. The other way round, the plain pass would wipe out the reverse corners and
    // bring the edge line back.
    for (Sprite* corner : {frame_.topLeft, frame_.topRight, frame_.bottomLeft, frame_.bottomRight})
        BubbleStyles::setFramePicture(corner, BubbleStyles::getCornerFile(style));
    for (Sprite* edge : {frame_.left, frame_.right, frame_.top, frame_.bottom})
        BubbleStyles::setFramePicture(edge, BubbleStyles::getSideFile(style));
    BubbleStyles::setFramePicture(frame_.interior, BubbleStyles::getInteriorFile(style));
    Sprite *first = nullptr, *second = nullptr, *fill = nullptr;
    joiningParts(first, second, fill);
    if (!fill) return;
    BubbleStyles::setFramePicture(first, BubbleStyles::getReverseCornerFile(style));
    BubbleStyles::setFramePicture(second, BubbleStyles::getReverseCornerFile(style));
    BubbleStyles::setFramePicture(fill, BubbleStyles::getInteriorFile(style));
}

bool Tab::onContent(const engine::Touch* touch) const {
    // The content's bounding box is in its parent's space, so the touch is converted to the tab's
    // space and not to the content's.
    return content_->boundingBox().containsPoint(convertTouchToNodeSpace(touch));
}

bool Tab::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!onContent(touch)) return false;
    setSelected(true);
    return true;
}

// Sliding off the content only drops the pressed look; the touch stays claimed, and sliding back
// presses the tab again.
void Tab::ccTouchMoved(engine::Touch* touch, engine::Event*) { setSelected(onContent(touch)); }

void Tab::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    // The pressed look ends before the callback and also when the finger lifts outside the
    // content, which calls nothing.
    setSelected(false);
    if (!onContent(touch) || !target_ || !selector_) return;
    // The handler may take down the tab or its owner, so both are held until it returns.
    engine::RefPtr<Tab> keep(this);
    engine::RefPtr<engine::Node> keepTarget(target_);
    (target_->*selector_)(this);
}

void Tab::ccTouchCancelled(engine::Touch*, engine::Event*) {
    // A press that never ends would otherwise stay pressed.
    setSelected(false);
}
