/*
 * Runs speech bubbles in a live scene and checks their layout, touch handling, fades, content
 * swaps and texture use. The free helpers pick a bubble's children by z order and turn them into
 * world coordinates, so the layout tests can compare them with kAt, the point the bubble is placed
 * on. Touch tests send taps through harness() and read probe() to learn whether a touch got past
 * the bubble. CloseWatcher receives the close callback, and closing() ties one to a new bubble.
 * Fade tests move time on with advance() and look at the bubble before and after its fade should
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "WidgetTestSupport.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "ui/Bubble.h"

namespace {

using engine::Node;
using engine::Point;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using widgettest::Receiver;

// The sample frame pictures: corners 12 x 12, the speech corner 12 x 20.
constexpr float kBorder = 12;
constexpr float kSpeech = 20;
constexpr Size kContent{100, 40};
const Point kAt{500, 400};

// A bare node that draws nothing, so the layout under test depends on its size alone.
Node* content(Size size = kContent) {
    Node* node = Node::create();
    node->setContentSize(size);
    return node;
}

// Keeps the order of getChildren(), which TheNinePartsFrameTheContentExactly relies on when it
// compares by index. A child at this z that is not a Sprite would come back as null, and the
// callers use the entries without checking.
std::vector<Sprite*> partsAt(Bubble* bubble, int z) {
    std::vector<Sprite*> parts;
    for (Node* child : bubble->getChildren())
        if (child->getZOrder() == z) parts.push_back(dynamic_cast<Sprite*>(child));
    return parts;
}

// The speech corner sprite exists even in a bubble without a speech corner, where it is just
// hidden. If it were missing, at(0) would throw instead of reading past the end.
Sprite* speechCorner(Bubble* bubble) { return partsAt(bubble, Bubble::kSpeechCornerZ).at(0); }

int hiddenFrameParts(Bubble* bubble) {
    int hidden = 0;
    for (Sprite* part : partsAt(bubble, Bubble::kFrameZ)) hidden += !part->isVisible();
    return hidden;
}

// The tip of the speech corner: the bottom-left of its picture as drawn
// unflipped, wherever the flips put that.
Point tipInWorld(Sprite* speech) {
    // A flip mirrors the picture inside its content box and leaves the node's transform alone, so
    // convertToWorldSpace knows nothing of it. The tip is therefore moved to the opposite edge
    // here: a 12 x 20 picture flipped in x alone has its tip at local (12, 0), and flipped both
    // ways at (12, 20).
    const Size s = speech->getContentSize();
    return speech->convertToWorldSpace({speech->isFlipX() ? s.width : 0, speech->isFlipY() ? s.height : 0});
}

// Converts two opposite corners and sorts them, because a turned node can map its origin to the
// right of or above its far corner. The box is exact for turns by multiples of 90 degrees; at
// other angles two corners would not be enough.
Rect worldBox(Node* node) {
    const Point a = node->convertToWorldSpace({0, 0});
    const Point b = node->convertToWorldSpace({node->getContentSize().width, node->getContentSize().height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

void expectNear(const Point& actual, const Point& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

void expectBox(const Rect& actual, const Rect& expected) {
    expectNear(actual.origin, expected.origin);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

// Counts the fade-out callbacks and whether the bubble had left its parent by then.
class CloseWatcher : public Node {
public:
    ENGINE_CREATE_FUNC(CloseWatcher)
    void onClosed() {
        ++calls;
        if (bubble && bubble->getParent()) ++whileAttached;
    }
    // Set by closing(). It stays null when a test hands the watcher to the bubble itself, and then
    // onClosed counts calls without looking at the parent. It holds no reference, so the bubble
    // must still be alive when the callback comes.
    Bubble* bubble = nullptr;
    int calls = 0;
    int whileAttached = 0;
};

class BubbleTest : public widgettest::WidgetTest {
protected:
    // Returns its argument so that creation and placing fit in one expression. A null from
    // Bubble::create would crash here, so tests of failing creation call create directly.
    Bubble* add(Bubble* bubble, Point at = kAt) {
        bubble->setPosition(at);
        scene()->addChild(bubble);
        return bubble;
    }
    // The scene holds the watcher, which keeps the callback's target alive across the frames a
    // fade takes.
    CloseWatcher* watcher() {
        CloseWatcher* w = CloseWatcher::create();
        scene()->addChild(w);
        return w;
    }
    // The full form with a close callback to `w`.
    Bubble* closing(bool onAny, bool onInside, float fadeOut, CloseWatcher* w) {
        Bubble* bubble = add(Bubble::create(0, 0, 0, content(), onAny, onInside, Bubble::kDefaultTouchPriority, 0,
                                            fadeOut, w, engine::callfunc_selector(&CloseWatcher::onClosed)));
        // The watcher has to exist first because create takes it as the callback target, so the
        // link back is made afterwards.
        w->bubble = bubble;
        return bubble;
    }
};

// Corners 1 to 4 set the speech corner upright, which adds to the height, and 5 to 8 lay it
// sideways, which adds to the width. Within each group the frame goes right and up, left and up,
// right and down, then left and down from the point.
TEST_F(BubbleTest, EverySpeechCornerPutsItsTipOnThePositionAndTheFrameBeyondIt) {
    struct Case {
        BubbleCorner corner;
        int frameX;  // +1: the frame lies to the right of the point, -1: to the left
        int frameY;  // +1: above, -1: below
        Size size;
    };
    // With the sample pictures w is 100 + 24 = 124, h is 40 + 24 = 64 and grown is 20 - 12 = 8.
    // The upright bubbles are thus 124 x 72 and the sideways ones 132 x 64: the speech corner
    // takes the place of one frame corner, so just the difference is added.
    const float w = kContent.width + 2 * kBorder, h = kContent.height + 2 * kBorder, grown = kSpeech - kBorder;
    const Case cases[] = {
        {1, +1, +1, {w, h + grown}}, {2, -1, +1, {w, h + grown}}, {3, +1, -1, {w, h + grown}},
        {4, -1, -1, {w, h + grown}}, {5, +1, +1, {w + grown, h}}, {6, -1, +1, {w + grown, h}},
        {7, +1, -1, {w + grown, h}}, {8, -1, -1, {w + grown, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        Bubble* bubble = add(Bubble::create(0, 0, c.corner, content()));
        EXPECT_EQ(bubble->getCornerStyle(), c.corner);
        EXPECT_EQ(bubble->getContentSize(), c.size);
        Sprite* speech = speechCorner(bubble);
        EXPECT_TRUE(speech->isVisible());
        EXPECT_EQ(hiddenFrameParts(bubble), 1);  // the corner it replaces
        expectNear(tipInWorld(speech), kAt);

        // The content keeps clear of the point on the frame's side, a border away.
        const Rect box = worldBox(bubble->getCenterNode());
        EXPECT_EQ(box.size, kContent);
        // Distance from the point to the nearest side of the content, measured towards the frame.
        // It would turn negative if the content lay on the wrong side, so one comparison checks
        // both side and distance. For corner 1 the content starts at (512, 420), giving 12 and 20;
        // for corner 8 it ends at (480, 388), giving 20 and 12.
        const float nearX = c.frameX > 0 ? box.minX() - kAt.x : kAt.x - box.maxX();
        const float nearY = c.frameY > 0 ? box.minY() - kAt.y : kAt.y - box.maxY();
        const bool upright = c.corner <= 4;
        EXPECT_FLOAT_EQ(nearX, upright ? kBorder : kSpeech);
        EXPECT_FLOAT_EQ(nearY, upright ? kSpeech : kBorder);
        // And the speech corner sits inside the bubble.
        const Rect whole = worldBox(bubble);
        const Rect tip = worldBox(speech);
        // The slack of 1e-3 absorbs float rounding in the transforms, since the speech corner may
        // share an edge with the bubble.
        EXPECT_GE(tip.minX(), whole.minX() - 1e-3);
        EXPECT_LE(tip.maxX(), whole.maxX() + 1e-3);
        EXPECT_GE(tip.minY(), whole.minY() - 1e-3);
        EXPECT_LE(tip.maxY(), whole.maxY() + 1e-3);
        bubble->removeFromParent();
    }
}

// Values outside 1 to 8 mean no speech corner, on either side of the range. The size falls back to
// 124 x 64, and since the border is equal on opposite sides, centring the frame also centres the
// content.
TEST_F(BubbleTest, WithoutASpeechCornerTheFrameIsCentredOnThePosition) {
    for (BubbleCorner corner : {0, 9, -1, 100}) {
        SCOPED_TRACE(corner);
        Bubble* bubble = add(Bubble::create(0, 0, corner, content()));
        EXPECT_EQ(bubble->getContentSize(), Size(kContent.width + 2 * kBorder, kContent.height + 2 * kBorder));
        EXPECT_EQ(bubble->getAnchorPoint(), Point(0.5f, 0.5f));
        EXPECT_FALSE(speechCorner(bubble)->isVisible());
        EXPECT_EQ(hiddenFrameParts(bubble), 0);
        const Rect box = worldBox(bubble->getCenterNode());
        expectNear({box.midX(), box.midY()}, kAt);
        bubble->removeFromParent();
    }
}

// The bubble is not added to a scene: boundingBox() is in the parent's coordinates, so the
// bubble's own space is enough. With b = 12, cw = 100 and ch = 40 the top-right corner starts at
// (112, 52), and the parts together fill 124 x 64 without gap or overlap.
TEST_F(BubbleTest, TheNinePartsFrameTheContentExactly) {
    Bubble* bubble = Bubble::create(0, 0, 0, content());
    const float b = kBorder, cw = kContent.width, ch = kContent.height;
    const Rect expected[] = {
        // top-left, top-right, bottom-left, bottom-right corners
        {0, b + ch, b, b},
        {b + cw, b + ch, b, b},
        {0, 0, b, b},
        {b + cw, 0, b, b},
        // left, right, top, bottom edges
        {0, b, b, ch},
        {b + cw, b, b, ch},
        {b, b + ch, cw, b},
        {b, 0, cw, b},
        // interior
        {b, b, cw, ch},
    };
    const std::vector<Sprite*> frame = partsAt(bubble, Bubble::kFrameZ);
    // Has to stop the test, because a longer list would index past the end of expected.
    ASSERT_EQ(frame.size(), 9u);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        SCOPED_TRACE(i);
        expectBox(frame[i]->boundingBox(), expected[i]);
        ASSERT_NE(frame[i]->getTexture(), nullptr);
        // Clamping keeps a stretched part from sampling round to the opposite edge of its picture,
        // and nearest filtering takes single texels without blending in their neighbours.
        EXPECT_EQ(frame[i]->getTexture()->getTexParameters(),
                  (engine::TexParams{engine::TexFilter::Nearest, engine::TexFilter::Nearest,
                                     engine::TexWrap::ClampToEdge, engine::TexWrap::ClampToEdge}));
    }
    EXPECT_EQ(bubble->getCenterNode()->getZOrder(), Bubble::kContentZ);
    EXPECT_EQ(bubble->getCenterNode()->getPosition(), Point(b, b));
    EXPECT_EQ(bubble->getBorderThickness(), b);
    EXPECT_EQ(bubble->getCenterSize(), kContent);
}

// Showing the frame again must bring back what the layout had chosen, not every part. The corner 3
// bubble checks this for a replaced frame corner, the plain one for an unused speech corner.
TEST_F(BubbleTest, HidingTheFrameKeepsTheContentAndWhatTheLayoutHid) {
    Node* inside = content();
    Bubble* bubble = add(Bubble::create(0, 0, 3, inside));
    bubble->setBubbleVisible(false);
    for (Sprite* part : partsAt(bubble, Bubble::kFrameZ)) EXPECT_FALSE(part->isVisible());
    EXPECT_FALSE(speechCorner(bubble)->isVisible());
    EXPECT_TRUE(inside->isVisible());

    bubble->setBubbleVisible(true);
    EXPECT_EQ(hiddenFrameParts(bubble), 1);  // the corner under the speech corner stays hidden
    EXPECT_TRUE(speechCorner(bubble)->isVisible());

    Bubble* plain = add(Bubble::create(0, 0, 0, content()));
    plain->setBubbleVisible(false);
    plain->setBubbleVisible(true);
    EXPECT_FALSE(speechCorner(plain)->isVisible());

    // A tutorial bubble has no top and bottom edges.
    struct TutorialBubble : Bubble {};
    // The tutorial style is chosen by calling its own init, so the object is made with new and
    // handed to the pool by autoreleased(), leaving nothing to release here.
    auto* tutorial = engine::autoreleased(new TutorialBubble());
    ASSERT_TRUE(tutorial->initWithStyleTutorial(0, 0, 0, content(), false, false, -10000, 0, 0, nullptr, nullptr));
    EXPECT_EQ(hiddenFrameParts(tutorial), 2);
    // Called without an earlier hide, so showing an already visible frame must not uncover the two
    // missing edges either.
    tutorial->setBubbleVisible(true);
    EXPECT_EQ(hiddenFrameParts(tutorial), 2);
}

TEST_F(BubbleTest, TheContentCanBeReplacedWithoutResizingTheFrame) {
    Bubble* bubble = add(Bubble::create(0, 0, 1, content()));
    const Size frame = bubble->getContentSize();
    // The bubble lets go of its old content when it is replaced; this reference keeps the node
    // valid for the getParent() check below.
    engine::RefPtr<Node> old(bubble->getCenterNode());
    const Point where = old->getPosition();

    // Far larger than the 100 x 40 the frame was built around. The frame stays at 124 x 72, and
    // getCenterSize() goes on reporting the size given at creation, not that of the new node.
    Node* larger = content({300, 200});
    bubble->setCenterNode(larger);
    EXPECT_EQ(bubble->getCenterNode(), larger);
    EXPECT_EQ(larger->getParent(), bubble);
    EXPECT_EQ(larger->getZOrder(), Bubble::kContentZ);
    EXPECT_EQ(larger->getPosition(), where);
    EXPECT_EQ(larger->getAnchorPoint(), Point(0, 0));
    EXPECT_FALSE(larger->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(bubble->getContentSize(), frame);
    EXPECT_EQ(bubble->getCenterSize(), kContent);

    // A null node or one held elsewhere changes nothing.
    bubble->setCenterNode(nullptr);
    bubble->setCenterNode(probe());
    EXPECT_EQ(bubble->getCenterNode(), larger);
}

TEST_F(BubbleTest, ABubbleNeedsAContentNodeOfItsOwn) {
    EXPECT_EQ(Bubble::create(0, 0, 1, nullptr), nullptr);
    EXPECT_TRUE(harness().logContains("Bubble: no content node"));
    // The scene's first child already has a parent, so it cannot become the bubble's content and
    // creation fails as it does for null.
    EXPECT_EQ(Bubble::create(0, 0, 1, scene()->getChildren().front()), nullptr);
}

// The short form has no dismiss flags and no callback, so the bubble never registers with the
// dispatcher and a tap on its centre lands on the probe below.
TEST_F(BubbleTest, ThePlainFormIgnoresTouches) {
    Bubble* bubble = add(Bubble::create(0, 0, 0, content()));
    EXPECT_FALSE(dispatcher().isRegistered(bubble));
    harness().tap(kAt);
    EXPECT_EQ(probe()->began, 1);
    EXPECT_TRUE(bubble->getParent());
}

// With onAny a tap anywhere closes the bubble and is swallowed. With onInside alone a tap outside
// neither closes it nor is held back. When both are set, onAny decides.
TEST_F(BubbleTest, TheDismissFlagsDecideWhichTapsCloseAndWhichGoThrough) {
    // The bubble is centred on kAt; (900, 700) is outside it.
    struct Case {
        bool onAny, onInside;
        Point tap;
        bool closes, reachesBelow;
    };
    const Point inside = kAt, outside{900, 700};
    const Case cases[] = {
        {false, false, inside, false, true}, {true, false, inside, true, false},  {true, false, outside, true, false},
        {false, true, inside, true, false},  {false, true, outside, false, true}, {true, true, inside, true, false},
        {true, true, outside, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.onAny << c.onInside << " at " << c.tap.x);
        CloseWatcher* w = watcher();
        Bubble* bubble = closing(c.onAny, c.onInside, 0, w);
        // The probe keeps counting through the whole table, so a case compares the difference and
        // not the total.
        const int before = probe()->began;
        harness().tap(c.tap);
        EXPECT_EQ(w->calls, c.closes ? 1 : 0);
        EXPECT_EQ(w->whileAttached, 0);
        EXPECT_EQ(bubble->getParent() == nullptr, c.closes);
        EXPECT_EQ(probe()->began - before, c.reachesBelow ? 1 : 0);
        if (bubble->getParent()) bubble->removeFromParent();
        // No reference of the test's own holds the bubble here, so step() is called after the last
        // use of the pointer.
        harness().step();
    }
}

TEST_F(BubbleTest, AFadingCloseRemovesOnceWhenTheFadeEnds) {
    CloseWatcher* w = watcher();
    Bubble* bubble = closing(true, true, 0.25f, w);
    // The parent is read after the fade has removed the bubble, so the test needs its own
    // reference.
    engine::RefPtr<Bubble> keep(bubble);
    harness().tap(kAt);
    EXPECT_TRUE(bubble->isFadingOut());
    harness().tap(kAt);  // a second close while fading is ignored
    bubble->fadeOutAndRemoveFromParent();

    harness().advance(0.2);
    EXPECT_EQ(bubble->getParent(), scene());
    EXPECT_EQ(w->calls, 0);
    EXPECT_LT(partsAt(bubble, Bubble::kFrameZ).front()->getOpacity(), 255);

    harness().advance(0.1);
    EXPECT_EQ(bubble->getParent(), nullptr);
    EXPECT_EQ(w->calls, 1);
    EXPECT_EQ(w->whileAttached, 0);
}

// Created without a fade-out time, the bubble is removed and the callback made inside the call
// itself, with no frame run in between. The callback here is passed to the call, not to create.
TEST_F(BubbleTest, WithoutAFadeOutTimeTheBubbleGoesAtOnce) {
    CloseWatcher* w = watcher();
    Bubble* bubble = add(Bubble::create(0, 0, 0, content()));
    bubble->fadeOutAndRemoveFromParent(w, engine::callfunc_selector(&CloseWatcher::onClosed));
    EXPECT_EQ(bubble->getParent(), nullptr);
    EXPECT_EQ(w->calls, 1);
}

TEST_F(BubbleTest, AStoppedFadeOutLeavesTheBubbleInPlace) {
    CloseWatcher* w = watcher();
    Bubble* bubble = closing(false, false, 0.25f, w);
    bubble->fadeOutAndRemoveFromParent();
    harness().advance(0.1);
    bubble->stopFadeActions();
    EXPECT_FALSE(bubble->isFadingOut());
    // Longer than the 0.15 s that were left of the fade, so a removal that had survived the stop
    // would show up here.
    harness().advance(0.5);
    EXPECT_EQ(bubble->getParent(), scene());
    EXPECT_EQ(w->calls, 0);
}

// The opacities are read straight after adding, before a frame is run, so the bubble must start
// out clear. The label stands for the content and the speech corner for the frame, which shows
// that the fade reaches both.
TEST_F(BubbleTest, AFadeInBringsTheWholeTreeUpFromClear) {
    engine::LabelTTF* label = engine::LabelTTF::create("Hello", "nextel.ttf", 14);
    Bubble* bubble = add(Bubble::create(0, 0, 2, label, false, false, -10000, 0.2f, 0, nullptr, nullptr));
    EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_EQ(speechCorner(bubble)->getOpacity(), 0);
    harness().advance(0.25);
    EXPECT_EQ(label->getOpacity(), 255);
    EXPECT_EQ(speechCorner(bubble)->getOpacity(), 255);
}

TEST_F(BubbleTest, ATappableBubbleLooksPressedWhileTheFingerIsOnIt) {
    Receiver* r = Receiver::create();
    scene()->addChild(r);
    Bubble* bubble = add(Bubble::create(0, 1, 0, content(), -300, r, engine::menu_selector(&Receiver::onObject)));
    EXPECT_EQ(dispatcher().priorityOf(bubble, 0), -300);

    // The pressed look follows the finger while the touch lasts: on, off when it leaves, on again
    // when it returns. Lifting it outside must not call the receiver, so calls stays at 0 until
    // the full tap below.
    const int id = harness().touchDown(kAt);
    EXPECT_TRUE(bubble->getSelected());
    harness().touchMove(id, {900, 700});
    EXPECT_FALSE(bubble->getSelected());
    harness().touchMove(id, kAt);
    EXPECT_TRUE(bubble->getSelected());
    harness().touchMove(id, {900, 700});
    harness().touchUp(id, {900, 700});
    EXPECT_EQ(r->calls, 0);
    EXPECT_FALSE(bubble->getSelected());

    harness().tap(kAt);
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(r->last, bubble);
    EXPECT_FALSE(bubble->getSelected());

    // A cancelled press does not stay pressed.
    const int cancelled = harness().touchDown(kAt);
    harness().touchCancel(cancelled, kAt);
    EXPECT_FALSE(bubble->getSelected());
    EXPECT_EQ(r->calls, 1);

    // Outside the bubble nothing is claimed.
    EXPECT_EQ(probe()->began, 0);
    harness().tap({900, 700});
    EXPECT_EQ(probe()->began, 1);
}

// The bubble is already registered when its priority changes, so storing the number is not enough;
// the dispatcher's entry has to move with it.
TEST_F(BubbleTest, ThePriorityMovesTheDispatcherEntry) {
    Bubble* bubble = add(Bubble::create(0, 0, 0, content(), false, true, -10000, 0, 0, nullptr, nullptr));
    EXPECT_EQ(bubble->getTouchPriority(), -10000);
    EXPECT_EQ(dispatcher().priorityOf(bubble, 0), -10000);
    bubble->setTouchPriority(-20000);
    EXPECT_EQ(dispatcher().priorityOf(bubble, 0), -20000);
}

TEST_F(BubbleTest, ADestroyedBubbleDropsTheUnusedTextures) {
    auto& cache = *engine::TextureCache::sharedTextureCache();
    // The test's own reference carries the bubble over the step, so that release() destroys it at
    // a known moment.
    auto* bubble = engine::retained(Bubble::create(0, 0, 4, content()));
    harness().step();
    ASSERT_NE(cache.textureForKey("Bubble_corner.png"), nullptr);
    // Read just before the release, so that exactly one more clean-up can be put down to the
    // destructor.
    const unsigned before = cache.removeUnusedTexturesCount();
    bubble->release();
    EXPECT_EQ(cache.removeUnusedTexturesCount(), before + 1);
    EXPECT_EQ(cache.textureForKey("Bubble_corner.png"), nullptr);
}

// The marks are 4 x 4 and shifted by 2, so each is centred on the point its bubble is given; their
// z of 10 puts them over the bubbles.
TEST_F(BubbleTest, Snapshot) {
    scene()->addChild(engine::LayerColor::create({60, 90, 120, 255}), -50);
    const Point points[] = {{150, 600}, {870, 600}, {150, 160}, {870, 160},
                            {330, 480}, {694, 480}, {330, 290}, {694, 290}};
    for (BubbleCorner corner = 1; corner <= 8; ++corner) {
        engine::LabelTTF* label = engine::LabelTTF::create("Corner " + std::to_string(corner), "nextel.ttf", 16);
        label->setColor({80, 40, 0});
        add(Bubble::create(0, 0, corner, label), points[corner - 1]);
        engine::LayerColor* mark = engine::LayerColor::create({255, 0, 0, 255}, 4, 4);
        mark->setPosition(points[corner - 1] - Point(2, 2));
        scene()->addChild(mark, 10);
    }
    engine::LabelTTF* plain = engine::LabelTTF::create("No speech corner", "nextel.ttf", 20);
    plain->setColor({80, 40, 0});
    add(Bubble::create(5, 5, 0, plain), {512, 384});
    snapshot("Bubble");

    // The speech corner of corner 1 covers the pixels just above and right of its tip.
    const engine::Image shot = harness().snapshotImage();
    // Image rows count from the top, so y is turned round from the height of 768. The first pixel
    // is (156, 162), inside the speech corner, and the second (144, 174), on bare background.
    EXPECT_NE(shot.pixel(150 + 6, 768 - (600 + 6)), (engine::Color4B{60, 90, 120, 255}));
    EXPECT_EQ(shot.pixel(150 - 6, 768 - (600 - 6)), (engine::Color4B{60, 90, 120, 255}));
}

}  // namespace
