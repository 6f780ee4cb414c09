/*
 * Lays out the nine sprites of a frame around a centre area and swaps the content node that sits
 * there. The sprites must exist before layOut, which derives positions and scales from the sizes
 * passed in and the side picture's own size, then makes the parts children of the owner. A later
 * replaceContent touches the content node alone, so nothing in the frame moves.
 */
#include "ui/BubbleFrame.h"

#include "engine/Platform.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"

namespace {

// A picture of size zero gives factor 1 instead of a division by zero; a length of 100 over a
// picture of 20 gives 5.
float ratio(float part, float whole) { return whole > 0 ? part / whole : 1; }

}  // namespace

void BubbleFrame::layOut(engine::Node* owner, int z, float bw, float bh, float cw, float ch) const {
    const engine::Size side = left->getContentSize();
    bottomLeft->setPosition(0, 0);
    bottomRight->setPosition(bw + cw, 0);
    topRight->setPosition(bw + cw, bh + ch);
    topLeft->setPosition(0, bh + ch);
    left->setPosition(0, bh);
    left->setScaleY(ratio(ch, side.height));
    right->setPosition(bw + cw, bh);
    right->setScaleY(ratio(ch, side.height));
    // The side picture turned on its side, its stretched length along x.
    top->setRotation(90);
    top->setScaleY(ratio(cw, side.height));
    // The quarter turn about the lower-left anchor sends the picture's height to the right and its
    // width downwards, hence the extra side.width: with bh + ch = 60 and a width of 10, the anchor
    // sits at 70 and the edge covers 60 to 70.
    top->setPosition(bw, bh + ch + side.width);
    bottom->setRotation(-90);
    bottom->setScaleY(ratio(cw, side.height));
    // Turned the other way, the stretched length runs leftwards, so the anchor starts at the right
    // end of the centre.
    bottom->setPosition(bw + cw, 0);
    stretchTo(interior, cw, ch);
    interior->setPosition(bw, bh);
    for (engine::Sprite* part : parts()) owner->addChild(part, z);
}

void BubbleFrame::stretchTo(engine::Sprite* part, float width, float height) {
    const engine::Size size = part->getContentSize();
    part->setScale(ratio(width, size.width), ratio(height, size.height));
}

void BubbleFrame::replaceContent(engine::Node* owner, engine::Node*& content, engine::Node* node, int z,
                                 const char* tag) {
    if (!node || node->getParent()) {
        engine::platform::logf(engine::platform::LogLevel::Warn, tag, "setCenterNode: %s",
                               node ? "the node already has a parent" : "null node");
        return;
    }
    engine::RefPtr<engine::Node> old(content);
    node->setPosition(old->getPosition());
    node->setAnchorPoint(old->getAnchorPoint());
    node->ignoreAnchorPointForPosition(old->isIgnoreAnchorPointForPosition());
    owner->removeChild(old.get(), true);
    owner->addChild(node, z);
    // The content parameter refers to the caller's own pointer, which would otherwise still name
    // the removed node.
    content = node;
}
