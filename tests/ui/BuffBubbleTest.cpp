/*
 * Checks when a BuffBubble closes and whether the tap that closes it also reaches the layer below.
 * The table test builds a fresh bubble and receiver for each case, taps once, then waits out the
 * fade and counts the callbacks. The probe tells a swallowed tap from one let through.
 */
#include <gtest/gtest.h>

#include <functional>

#include "WidgetTestSupport.h"
#include "ui/BuffBubble.h"

namespace {

using engine::Node;
using engine::Point;
using widgettest::Receiver;

const Point kAt{500, 400};
const Point kInside{510, 380};  // the frame lies below and to the right of the point (corner 7)
const Point kOutside{900, 700};

Node* content() {
    Node* node = Node::create();
    node->setContentSize({120, 60});
    return node;
}

class BuffBubbleTest : public widgettest::WidgetTest {
protected:
    BuffBubble* add(BuffBubble* bubble) {
        bubble->setPosition(kAt);
        scene()->addChild(bubble, 20);
        return bubble;
    }
    Receiver* receiver() {
        Receiver* r = Receiver::create();
        scene()->addChild(r);
        return r;
    }
};

TEST_F(BuffBubbleTest, AnyTapClosesItButOnlyATapInsideIsSwallowed) {
    struct Case {
        const char* form;
        // A function and not a finished bubble, so that each case gets a new bubble tied to its
        // own receiver when its turn comes.
        std::function<BuffBubble*(Receiver*)> make;
        Point tap;
        bool closes, reachesBelow;
    };
    const auto onClosed = engine::callfunc_selector(&Receiver::onCall);
    // As the battle screen opens the buff information.
    const auto battle = [onClosed](Receiver* r) {
        return BuffBubble::create(0, 0, 7, content(), false, true, -10000, 0.1f, 0.1f, r, onClosed);
    };
    const auto onAnyTouch = [onClosed](Receiver* r) {
        return BuffBubble::create(0, 0, 7, content(), true, false, -10000, 0, 0.1f, r, onClosed);
    };
    const auto plain = [](Receiver*) { return BuffBubble::create(0, 0, 7, content()); };
    const Case cases[] = {
        {"battle", battle, kInside, true, false},  {"battle", battle, kOutside, true, true},
        {"any", onAnyTouch, kInside, true, false}, {"any", onAnyTouch, kOutside, true, true},
        {"plain", plain, kInside, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.form << " at " << c.tap.x);
        Receiver* r = receiver();
        BuffBubble* bubble = add(c.make(r));
        // Keeps the bubble readable after the fade has removed it.
        engine::RefPtr<BuffBubble> keep(bubble);
        harness().step();
        const int before = probe()->began;
        harness().tap(c.tap);
        EXPECT_EQ(probe()->began - before, c.reachesBelow ? 1 : 0);
        EXPECT_EQ(bubble->isFadingOut(), c.closes);
        // Longer than the fade-out of 0.1 s, so a closing bubble is gone by the checks below.
        harness().advance(0.15);
        EXPECT_EQ(bubble->getParent() == nullptr, c.closes);
        EXPECT_EQ(r->calls, c.closes ? 1 : 0);  // once, though both touch ends ask
        if (bubble->getParent()) bubble->removeFromParent();
    }
}

TEST_F(BuffBubbleTest, TheTappableFormStillClosesOnTheFirstTouch) {
    Receiver* r = receiver();
    BuffBubble* bubble =
        add(BuffBubble::create(0, 0, 0, content(), -10000, r, engine::menu_selector(&Receiver::onObject)));
    // No fade-out time is given in this form, so the bubble is gone as soon as the tap returns,
    // and the tap does not reach the probe.
    harness().tap(kAt);
    EXPECT_EQ(bubble->getParent(), nullptr);
    EXPECT_EQ(probe()->began, 0);
    EXPECT_EQ(BuffBubble::create(0, 0, 0, nullptr), nullptr);
}

}  // namespace
