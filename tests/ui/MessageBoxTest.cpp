/*
 * Checks the message box from its layout down to the lifetime of its callback targets. Layout
 * tests build boxes with MessageBox directly and compare positions with sums worked out by hand.
 * Behaviour tests put a box in the fixture's scene through KVGlobals::messageBox, let a frame
 * pass, then tap a button or send the back key. Answerer records what the callbacks receive,
 * including how many sounds had played by then, and this makes the order of callback and click
 * sound testable. Sound counts are cumulative, so tests that check them clear the audio log before
 * acting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NodeCentre.h"
#include "WidgetTestSupport.h"
#include "app/JavaNames.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "ui/Bubble.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

using engine::Point;
using engine::Size;
using testsupport::centre;
using widgettest::Receiver;

constexpr Size kWindow{1024, 768};
// The layout table writes these sizes out as 140, 120 and 44, so a change here has to be made
// there as well.
constexpr Size kTextButton{140, 44};   // popup_btn_normal.png
constexpr Size kImageButton{120, 44};  // OkBtn.png and the other answer buttons

// Notes what the box's callbacks see: the box, and how many sounds had played.
class Answerer : public engine::Node {
public:
    ENGINE_CREATE_FUNC(Answerer)
    void onButton1(engine::Ref* sender) { seen.push_back({1, sender, effects()}); }
    void onButton2(engine::Ref* sender) { seen.push_back({2, sender, effects()}); }
    // Takes everything off the box's scene, the box too, as a screen
    // tearing itself down would.
    void onEndScene(engine::Ref* sender) {
        // The note is taken first, because the removal below also drops this node from the scene.
        // Unless the test holds its own reference, the object may not survive that line.
        seen.push_back({1, sender, effects()});
        engine::Node* scene = static_cast<engine::Node*>(sender)->getParent();
        scene->removeAllChildrenWithCleanup(true);
    }
    // Answers with a second question.
    void onAskAgain(engine::Ref* sender) {
        // The sender is the box being answered, so the second question is asked from a box and not
        // from a screen. The test expects the new box to land in the scene all the same.
        seen.push_back({1, sender, effects()});
        KVGlobals::messageBox(static_cast<engine::Node*>(sender), "Sure?", "Yes", this,
                              engine::callfuncO_selector(&Answerer::onButton1));
    }

    // The box pointer is kept for comparing addresses. The box may be gone when a test reads the
    // entry, so don't call through it.
    struct Seen {
        int button;
        engine::Ref* box;
        std::size_t soundsBefore;
    };
    std::vector<Seen> seen;

private:
    // The bare name counts effects of whatever file, since the log was last cleared. Tests that
    // read soundsBefore therefore clear the log before they show the box.
    static std::size_t effects() { return engine::AudioEngine::sharedEngine()->countCalls("playEffect"); }
};

class MessageBoxTest : public widgettest::WidgetTest {
protected:
    // The scene holds the answerer, the caller gets a plain pointer. It also adds one to the
    // scene's child count, which some tests check.
    Answerer* answerer() {
        auto* a = Answerer::create();
        scene()->addChild(a);
        return a;
    }
    // A bare node has exactly the size it is given, so the expected frames are plain sums and
    // don't depend on font metrics.
    static engine::Node* plainContent(float width, float height) {
        engine::Node* content = engine::Node::create();
        content->setContentSize({width, height});
        return content;
    }
    // Reads through the pointer, so the box must still exist. The back key test asks directly
    // after the key press, before it steps another frame.
    bool onStage(MessageBox* box) { return box->getParent() == scene(); }
};

TEST_F(MessageBoxTest, TheFrameFitsTheContentAndTheButtons) {
    // UI scale 2, so a forgotten scale shows.
    FakeJavaBackend java;
    java.answer(javanames::kGameActivity, "getDeviceBasedUIScale", "()F", 2.0f);
    // Must equal the scale answered above, as the expected values are computed from it.
    constexpr float s = 2;
    struct Case {
        const char* name;
        // A function pointer rather than a finished box, so that each box is created in the loop,
        // under the trace that names its case.
        MessageBox* (*make)();
        float contentWidth, contentHeight;  // of the plain content node
        Size container;
        // A button2 left at the origin marks a one-button case. The loop reads it that way, so no
        // two-button case may expect its second button there.
        Point button1, button2;
    };
    // With one button the frame is the wider of content and button plus 20 s: max(300, 140) + 40 =
    // 340, button at x 170. With two it is the wider of content and both buttons plus 60 s:
    // max(400, 280) + 120 = 520. The middle is 260, and the buttons go to 260 - 70 - 20 = 170 and
    // 260 + 70 + 20 = 350. Their facing edges, 240 and 280, leave a gap of 20 s.
    const Case cases[] = {
        {"one text button, content wider",
         [] { return MessageBox::create(plainContent(300, 50), "OK"); },
         300,
         50,
         {300 + 20 * s, 44 + 50 + 30 * s},
         {(300 + 20 * s) / 2, 10 * s},
         {}},
        {"one text button, button wider",
         [] { return MessageBox::create(plainContent(100, 50), "OK"); },
         100,
         50,
         {140 + 20 * s, 44 + 50 + 30 * s},
         {(140 + 20 * s) / 2, 10 * s},
         {}},
        {"two text buttons, content wider than both",
         [] { return MessageBox::create(plainContent(400, 10), "Yes", "No"); },
         400,
         10,
         {400 + 60 * s, 44 + 10 + 30 * s},
         {(400 + 60 * s) / 2 - 70 - 10 * s, 10 * s},
         {(400 + 60 * s) / 2 + 70 + 10 * s, 10 * s}},
        {"two text buttons wider",
         [] { return MessageBox::create(plainContent(100, 10), "Yes", "No"); },
         100,
         10,
         {280 + 60 * s, 44 + 10 + 30 * s},
         {(280 + 60 * s) / 2 - 70 - 10 * s, 10 * s},
         {(280 + 60 * s) / 2 + 70 + 10 * s, 10 * s}},
        {"one image button",
         [] { return MessageBox::createWithImage(plainContent(100, 20), "OkBtn.png", "OkBtn_selected.png"); },
         100,
         20,
         {120 + 20 * s, 44 + 20 + 30 * s},
         {(120 + 20 * s) / 2, 10 * s},
         {}},
        {"two image buttons, content wider than both",
         [] {
             // Image buttons are placed by their facing edges, text buttons by their centres. Here
             // the frame is 500 + 120 = 620 wide, its middle 310, and the edges stand at 300 and
             // 320.
             return MessageBox::createWithImage(plainContent(500, 20), "YesBtn.png", "YesBtn_selected.png", "NoBtn.png",
                                                "NoBtn_selected.png");
         },
         500,
         20,
         {500 + 60 * s, 44 + 20 + 30 * s},
         // Right edge of the first and left edge of the second, 10 s apart about the middle.
         {(500 + 60 * s) / 2 - 5 * s, 10 * s},
         {(500 + 60 * s) / 2 + 5 * s, 10 * s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is not added to a scene and no frame is stepped, so the layout has to be
        // complete when create returns.
        MessageBox* box = c.make();
        ASSERT_NE(box, nullptr);
        // Exact comparison works because scale 2 and whole sizes give whole numbers. A fractional
        // scale could need a tolerance.
        EXPECT_EQ(box->getContainer()->getContentSize(), c.container);
        EXPECT_EQ(box->getButton1()->getPosition(), c.button1);
        if (box->getButton2()) {
            EXPECT_EQ(box->getButton2()->getPosition(), c.button2);
        }
        // Checks both directions: a one-button case must have no second button, and a two-button
        // case must have one. Without it the guard above would let a missing button pass.
        EXPECT_EQ(c.button2 == Point(), box->getButton2() == nullptr);
        // The content stands on the buttons, centred.
        EXPECT_EQ(box->getContent()->getPosition(), Point(c.container.width / 2, 44 + 22 * s));
        // The anchor is the middle of the bottom edge, so the height checked above is where the
        // content starts. In the first case that is 44 + 44 = 88. The button ends at 20 + 44 = 64,
        // which leaves 12 s between them, and the content ends at 138 of 154, which leaves 8 s on
        // top.
        EXPECT_EQ(box->getContent()->getAnchorPoint(), Point(0.5f, 0));
        // The content keeps its own size. The UI scale goes into the margins, not into a node the
        // caller supplies.
        EXPECT_EQ(box->getContent()->getContentSize(), Size(c.contentWidth, c.contentHeight));
        // The bubble frames the container in the middle of the window.
        auto* bubble = dynamic_cast<Bubble*>(box->getBubble());
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->getCenterNode(), box->getContainer());
        EXPECT_EQ(bubble->getPosition(), Point(kWindow.width / 2, kWindow.height / 2));
        EXPECT_EQ(bubble->getAnchorPoint(), Point(0.5f, 0.5f));
        EXPECT_EQ(bubble->getZOrder(), MessageBox::kBubbleZOrder);
    }
}

TEST_F(MessageBoxTest, ATextIsALabelMeasuredByItsFont) {
    FakeJavaBackend java;
    java.answer(javanames::kGameActivity, "getDeviceBasedUIScale", "()F", 1.5f);
    constexpr float s = 1.5f;

    MessageBox* plain = MessageBox::create("Short", "OK");
    auto* label = dynamic_cast<engine::LabelTTF*>(plain->getContent());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontName(), "nextel.ttf");
    EXPECT_FLOAT_EQ(label->getFontSize(), 16 * s);
    // The width is fixed and the height of 0 leaves it to the text, which is why the frame's
    // height is checked against the measured one.
    EXPECT_EQ(label->getDimensions(), Size(200 * s, 0));
    EXPECT_EQ(label->getHorizontalAlignment(), engine::kTextAlignmentCenter);
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 255, 255));
    const Size measured = label->getContentSize();
    EXPECT_EQ(measured.width, 200 * s);  // the fixed line width
    EXPECT_EQ(plain->getContainer()->getContentSize(),
              Size(measured.width + 20 * s, kTextButton.height + measured.height + 30 * s));
    // The text button's own label.
    auto* buttonLabel = dynamic_cast<engine::LabelTTF*>(plain->getButton1Label());
    ASSERT_NE(buttonLabel, nullptr);
    EXPECT_EQ(buttonLabel->getString(), "OK");
    EXPECT_FLOAT_EQ(buttonLabel->getFontSize(), 14 * s);
    // The label sits one scaled point above the button's middle: (70, 22 + 1.5).
    EXPECT_EQ(buttonLabel->getPosition(), Point(kTextButton.width / 2, kTextButton.height / 2 + s));
    EXPECT_EQ(buttonLabel->getParent(), plain->getButton1());

    // "\n" in the table's text is a line break; the image forms tint the text.
    MessageBox* twoLines = MessageBox::createWithImage("First\\nsecond", "OkBtn.png", "OkBtn_selected.png");
    // The argument above holds a backslash and the letter n as two characters. The expected string
    // below holds one real line feed.
    auto* lines = dynamic_cast<engine::LabelTTF*>(twoLines->getContent());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->getString(), "First\nsecond");
    EXPECT_EQ(lines->getLineCount(), 2u);
    EXPECT_EQ(lines->getColor(), engine::Color3B(80, 40, 0));
    EXPECT_GT(lines->getContentSize().height, measured.height);
    EXPECT_EQ(twoLines->getContainer()->getContentSize().height,
              kImageButton.height + lines->getContentSize().height + 30 * s);
    // The wording of an image button is part of its picture, so there is no label. Callers of
    // getButton1Label have to expect null.
    EXPECT_EQ(twoLines->getButton1Label(), nullptr);
}

TEST_F(MessageBoxTest, NothingBelowTheBoxGetsATouch) {
    Receiver* below = Receiver::create();
    scene()->addChild(below);
    engine::MenuItemImage* item = engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", below,
                                                                engine::menu_selector(&Receiver::onObject));
    item->setPosition(60, 60);
    // The box's backdrop has to be served ahead of a menu at this priority. If its own priority
    // fell behind, the first tap below would reach the screen's button.
    MenuWithPriority* screenMenu = MenuWithPriority::createWithItem(-128, item);
    screenMenu->setPosition(0, 0);
    scene()->addChild(screenMenu);
    // Neither target nor selector is given, so the box is shown without anybody to call back.
    MessageBox* box = KVGlobals::messageBox(scene(), "Hello", "OK", nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    harness().step();

    harness().tap({60, 60});                                 // on the screen's button, far from the box
    harness().tap(centre(box->getContent()));                // inside the bubble, on the text
    harness().tap({kWindow.width - 2, kWindow.height - 2});  // the window's corner
    EXPECT_EQ(below->calls, 0);
    // The fixture's probe must stay untouched as well, so the touches are stopped altogether and
    // not just kept from the menu.
    EXPECT_EQ(probe()->began, 0);
    EXPECT_TRUE(onStage(box));

    // Nothing is touchable by accident: the backdrop is invisible and clear.
    auto* backdrop = dynamic_cast<TouchCaptureLayerColor*>(box->getChildren().front());
    // Relies on the backdrop being the first child of the box. Being invisible must not stop it
    // from catching touches, as the taps above have shown.
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FALSE(backdrop->isVisible());
    EXPECT_EQ(backdrop->getOpacity(), 0);
    EXPECT_EQ(dispatcher().priorityOf(backdrop), MessageBox::kBackdropTouchPriority);
    EXPECT_EQ(dispatcher().priorityOf(box->getMenu()), MessageBox::kButtonTouchPriority);
}

TEST_F(MessageBoxTest, ButtonOneCallsBeforeItsSoundButtonTwoAfter) {
    Answerer* a = answerer();
    // An answered box closes, so the two answers need a box each. Both are built alike, which
    // leaves the tapped button as the one difference.
    const auto show = [&] {
        return KVGlobals::messageBox(scene(), "Leave?", "YesBtn.png", "YesBtn_selected.png", a,
                                     engine::callfuncO_selector(&Answerer::onButton1), "NoBtn.png",
                                     "NoBtn_selected.png", a, engine::callfuncO_selector(&Answerer::onButton2), 1);
    };
    harness().audio().clearCalls();
    MessageBox* first = show();
    harness().step();
    harness().tap(centre(first->getButton1()));
    ASSERT_EQ(a->seen.size(), 1u);
    EXPECT_EQ(a->seen[0].button, 1);
    EXPECT_EQ(a->seen[0].box, first);
    // Zero means the callback ran before the click sound, which had played by the time the tap
    // returned.
    EXPECT_EQ(a->seen[0].soundsBefore, 0u);
    EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Click_Back.ogg"), 1u);

    harness().step();
    // Without this the first box's click would still be counted, and the second callback would see
    // 2 sounds instead of 1.
    harness().audio().clearCalls();
    MessageBox* second = show();
    harness().step();
    harness().tap(centre(second->getButton2()));
    ASSERT_EQ(a->seen.size(), 2u);
    EXPECT_EQ(a->seen[1].button, 2);
    EXPECT_EQ(a->seen[1].box, second);
    // One sound had already played, so button two makes its sound first and calls back afterwards,
    // the reverse of button one.
    EXPECT_EQ(a->seen[1].soundsBefore, 1u);
    EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Click_Select.ogg"), 1u);
    // The box has no tap-down sound of its own.
    EXPECT_EQ(harness().audio().countCalls("playEffect"), 1u);
    harness().step();
    EXPECT_EQ(scene()->getChildrenCount(), 2u);  // the probe and the answerer: both boxes are gone
}

TEST_F(MessageBoxTest, TheBackKeyPressesTheButtonItWasGiven) {
    struct Case {
        const char* name;
        int buttons;
        // The one-button form takes no such argument. The -1 in the first row just fills the
        // column.
        int keyBackButton;
        int pressed;  // 0: none, the box stays
        const char* sound;
    };
    const Case cases[] = {
        {"one button", 1, -1, 1, "playEffect BRFD_SFX_Click_Back.ogg"},
        {"two buttons, back key off", 2, 0, 0, nullptr},
        {"two buttons, the first", 2, 1, 1, "playEffect BRFD_SFX_Click_Back.ogg"},
        {"two buttons, the second", 2, 2, 2, "playEffect BRFD_SFX_Click_Select.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh answerer, so its list starts empty and the size checks need no
        // offsets.
        Answerer* a = answerer();
        const auto one = engine::callfuncO_selector(&Answerer::onButton1);
        const auto two = engine::callfuncO_selector(&Answerer::onButton2);
        MessageBox* box = c.buttons == 1
                              ? KVGlobals::messageBox(scene(), "Gone", "OK", a, one)
                              : KVGlobals::messageBox(scene(), "Stay?", "Yes", a, one, "No", a, two, c.keyBackButton);
        harness().step();
        harness().audio().clearCalls();

        EXPECT_TRUE(harness().backKey());  // taken either way: the backdrop stops it
        if (c.pressed == 0) {
            EXPECT_TRUE(a->seen.empty());
            EXPECT_EQ(harness().audio().countCalls("playEffect"), 0u);
            EXPECT_TRUE(onStage(box));
            // With the back key off the box is still up. Left there, it would stand in the scene
            // during the next case.
            box->removeFromParent();
        } else {
            ASSERT_EQ(a->seen.size(), 1u);
            EXPECT_EQ(a->seen[0].button, c.pressed);
            EXPECT_EQ(harness().audio().countCalls(c.sound), 1u);
            EXPECT_FALSE(onStage(box));
        }
        a->removeFromParent();
        harness().step();
    }
}

// 2 selects the second button, 3 and -1 leave that choice in place, and 0 clears it. Zero is
// therefore a value with a meaning and not one of the ignored ones.
TEST_F(MessageBoxTest, OtherKeyBackValuesChangeNothing) {
    MessageBox* box = MessageBox::create("Text", "A", "B");
    box->setKeyBackButton(2);
    box->setKeyBackButton(3);
    box->setKeyBackButton(-1);
    EXPECT_EQ(box->getMenu()->getKeyBackMenuItem(), box->getButton2());
    box->setKeyBackButton(0);
    EXPECT_EQ(box->getMenu()->getKeyBackMenuItem(), nullptr);
}

TEST_F(MessageBoxTest, TheBoxOutlivesACallbackThatEndsItsScene) {
    Answerer* a = answerer();
    engine::RefPtr<Answerer> keepAnswerer(a);  // the callback removes it with everything else
    // The callback takes the box out of the scene while the box's own button handler is still
    // running. That handler must keep the box alive until it has finished.
    MessageBox* box = KVGlobals::messageBox(scene(), "Bye", "OK", a, engine::callfuncO_selector(&Answerer::onEndScene));
    harness().step();
    harness().audio().clearCalls();

    harness().tap(centre(box->getButton1()));
    ASSERT_EQ(a->seen.size(), 1u);
    // Zero, so the fixture's probe went too, along with the box and the answerer.
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    // The handler went on after the callback: its sound played.
    EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Click_Back.ogg"), 1u);
    harness().step(2);

    // The same through the back key.
    MessageBox* again =
        KVGlobals::messageBox(scene(), "Bye", "OK", a, engine::callfuncO_selector(&Answerer::onEndScene));
    ASSERT_NE(again, nullptr);
    harness().step();
    EXPECT_TRUE(harness().backKey());
    // The answerer is out of the scene by now but still works as a target, because the reference
    // above holds it. Its list goes on from the first round.
    EXPECT_EQ(a->seen.size(), 2u);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    harness().step(2);
}

TEST_F(MessageBoxTest, ACallbackThatAsksAgainPutsTheNewBoxOnTop) {
    Answerer* a = answerer();
    MessageBox* first =
        KVGlobals::messageBox(scene(), "Really?", "OK", a, engine::callfuncO_selector(&Answerer::onAskAgain));
    harness().step();
    harness().tap(centre(first->getButton1()));
    harness().step();
    MessageBox* second = nullptr;
    for (engine::Node* child : scene()->getChildren())
        if (auto* box = dynamic_cast<MessageBox*>(child)) second = box;
    ASSERT_NE(second, nullptr);
    // The addresses can't coincide by reuse, since the second box was created during the first
    // one's callback, while the first still existed.
    EXPECT_NE(second, first);
    // The first box was the starting node here, yet the new one gets the same order as a box asked
    // for by a screen.
    EXPECT_EQ(second->getZOrder(), KVGlobals::kMessageBoxZOrder);
    harness().tap(centre(second->getButton1()));
    // One entry from onAskAgain and one from onButton1, so the second box really took the last
    // tap.
    EXPECT_EQ(a->seen.size(), 2u);
}

// A callback target that notes its calls and its end where the test can
// still read them.
class Mortal : public engine::Node {
public:
    ENGINE_CREATE_FUNC(Mortal)
    ~Mortal() override { ++ended; }
    void onAnswer(engine::Ref*) { ++answered; }
    // Static, so the counts can be read after the object is destroyed. They outlast a single test,
    // which is why the test resets them before creating a target.
    static inline int answered = 0;
    static inline int ended = 0;
};

TEST_F(MessageBoxTest, CallbackTargetsAreHeldUntilTheBoxGoes) {
    Mortal::answered = Mortal::ended = 0;
    Mortal* target = Mortal::create();
    scene()->addChild(target);
    MessageBox* box =
        KVGlobals::messageBox(scene(), "Wait", "OK", target, engine::callfuncO_selector(&Mortal::onAnswer));
    harness().step();
    // The screen that asked is gone before the player answers.
    target->removeFromParent();
    harness().step();
    // The scene has let go and a frame has passed, so the box's own hold is what keeps the target
    // alive.
    EXPECT_EQ(Mortal::ended, 0);
    harness().tap(centre(box->getButton1()));
    EXPECT_EQ(Mortal::answered, 1);
    harness().step();
    // The hold ends with the box. A count still at 0 here would mean that an answered box leaks
    // its target.
    EXPECT_EQ(Mortal::ended, 1);
}

TEST_F(MessageBoxTest, LabelsTintsAndTheLoginFailureButtons) {
    MessageBox* box = MessageBox::create("Wrong password", "Retry", "OK");
    box->setKeyBackButton(2);
    // Held by reference, because replacing the label detaches it from the button and could destroy
    // it before the parent check below.
    engine::RefPtr<engine::Node> retry(box->getButton1Label());
    engine::Node* ok = box->getButton2Label();

    engine::LabelTTF* replacement = engine::LabelTTF::create("Again", "nextel.ttf", 14);
    box->setButton1Label(replacement);
    EXPECT_EQ(box->getButton1Label(), replacement);
    // No scale is answered in this test, and the offset is one plain point: (70, 23).
    EXPECT_EQ(replacement->getPosition(), Point(kTextButton.width / 2, kTextButton.height / 2 + 1));
    EXPECT_EQ(retry->getParent(), nullptr);

    box->tintButton2({10, 20, 30});
    auto* normal = dynamic_cast<engine::Sprite*>(box->getButton2()->getNormalImage());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getColor(), engine::Color3B(10, 20, 30));

    engine::MenuItemSprite* old2 = box->getButton2();
    // Copied before the update swaps the buttons. The two buttons are wider than the 200 wide
    // text, so the frame is 280 + 60 = 340 and the second button stands at 170 + 70 + 10 = 250.
    // The update moves it to 250 + 70 + 10 = 330.
    const Point old2Position = old2->getPosition();
    box->updateButtonsForLoginFailure();
    EXPECT_NE(box->getButton2(), old2);
    EXPECT_EQ(old2->getParent(), nullptr);
    // The back key was tied to the second button before the swap. It has to follow to the new one,
    // or it would press a button that is no longer in the menu.
    EXPECT_EQ(box->getMenu()->getKeyBackMenuItem(), box->getButton2());
    EXPECT_EQ(box->getButton1Label()->getParent(), box->getButton1());
    EXPECT_EQ(ok->getParent(), box->getButton2());
    // The sample pack has no such pictures: zero-sized buttons move by half the old width and 10 points.
    EXPECT_EQ(box->getButton2()->getPosition(), Point(old2Position.x + kTextButton.width / 2 + 10, old2Position.y));
}

TEST_F(MessageBoxTest, Snapshot) {
    // No button is pressed here, so the targets and selectors can be null.
    KVGlobals::messageBox(scene(), "The connection timed out.\\nThe server could not be reached.", "YesBtn.png",
                          "YesBtn_selected.png", nullptr, nullptr, "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr,
                          1);
    harness().step();
    snapshot("MessageBox");
}

}  // namespace
