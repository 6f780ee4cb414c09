/*
 * Checks edit boxes from the tap that opens one, through the native field that takes the keys, to
 * the label, caret and delegate that show the result. A recorder keeps delegate calls as short
 * strings, so their order can be compared as a list. The fixture's helper makes a 200 by 30 box,
 * connects the recorder and adds the box to the running scene, where harness taps can find it.
 * Other tests cover clipping, read from a snapshot's pixels, as well as backgrounds by state,
 * chained fields and boxes with no native field.
 */
#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "engine/EditBox.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

class Recorder : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { events.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox*) override { events.push_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { events.push_back("changed:" + text); }
    void editBoxReturn(EditBox* box) override {
        // The field is asked during the callback, so the entry tells a Return key from any other
        // way of closing. The box must have a native field here.
        events.push_back(std::string("return") + (box->getNativeField()->isClosedByReturn() ? ":key" : ":other"));
    }
    std::vector<std::string> events;
};

class EditBoxTest : public ::testing::Test {
protected:
    EditBoxTest() : h(withAssets()) {
        scene = Scene::create();
        h.runScene(scene);
    }

    // Centred on the given point: at {300, 300} the box covers x 200 to 400 and y 285 to 315. With
    // no pressed sprite it falls back on the normal background.
    EditBox* box(Point at, Scale9Sprite* pressed = nullptr) {
        EditBox* b = EditBox::create({200, 30}, Scale9Sprite::create("frame30.png"), pressed);
        b->setPosition(at);
        b->setDelegate(&recorder);
        scene->addChild(b);
        return b;
    }

    Recorder recorder;  // outlives the boxes, which may call it as the harness ends
    Harness h;
    Scene* scene = nullptr;
};

TEST_F(EditBoxTest, TypingGoesThroughTheFieldAndTellsTheDelegate) {
    EditBox* b = box({300, 300});
    b->setPlaceHolder("E-mail");
    EXPECT_TRUE(b->getPlaceholderLabel()->isVisible());
    ASSERT_TRUE(h.typeText(b, "ann@example.com", true));
    EXPECT_EQ(b->getText(), "ann@example.com");
    EXPECT_EQ(b->getTextLabel()->getString(), "ann@example.com");
    EXPECT_FALSE(b->getPlaceholderLabel()->isVisible());
    // The whole string arrives as one change, and the end is reported before the return.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "changed:ann@example.com", "end", "return:key"}));
    EXPECT_FALSE(b->isKeyboardOpen());

    // Closed another way: still an end and a return, but not by the key.
    recorder.events.clear();
    b->openKeyboard();
    b->closeKeyboard();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "end", "return:other"}));
}

TEST_F(EditBoxTest, AFieldTurnedOffOrHiddenUnderItsKeyboardTakesNoKeys) {
    EditBox* b = box({300, 300});
    ASSERT_TRUE(h.typeText(b, "ann"));
    NativeTextField* field = b->getNativeField();
    // The keyboard stays open while the field is disabled, so this tests the field's own refusal
    // of keys and deletions, not the tap that opens it.
    field->setEnabled(false);
    field->type("x");
    field->deleteBackward();
    EXPECT_EQ(b->getText(), "ann");
    field->setEnabled(true);
    field->setHidden(true);
    field->type("x");
    EXPECT_EQ(b->getText(), "ann");
    field->setHidden(false);
    // Typing goes on from the text kept so far, which shows that nothing typed in the meantime was
    // stored for later.
    field->type("e");
    EXPECT_EQ(b->getText(), "anne");
}

TEST_F(EditBoxTest, MaximumLengthCountsCharactersAndPasswordsAreMasked) {
    EditBox* b = box({300, 300});
    b->setMaxLength(5);
    b->setInputFlag(kEditBoxInputFlagPassword);
    ASSERT_TRUE(h.typeText(b, "p\xC3\xA4sswort"));  // "pässwort": ä is two bytes
    // Five characters are kept, which here take six bytes. A limit counted in bytes would have
    // stopped one letter earlier.
    EXPECT_EQ(b->getText(), "p\xC3\xA4ssw");
    EXPECT_EQ(b->getTextLabel()->getString(), "*****");
    EXPECT_EQ(b->describe().find("sswo"), std::string::npos) << "the dump does not show a password";
    // Deletion counts characters too: four of them take away five bytes, and the two-byte letter
    // goes as a whole.
    b->getNativeField()->deleteBackward(4);
    EXPECT_EQ(b->getText(), "p");
    b->setText("far too long");
    // Text set from code is cut to the same limit as typed text.
    EXPECT_EQ(b->getText(), "far t");
}

// What a person sees: nothing of a long text outside the frame, and its end
// (where the caret is) inside it; a short text starts at the left.
TEST_F(EditBoxTest, LongTextStaysInsideTheFrameWithItsEndInView) {
    EditBox* b = box({300, 300});  // frame x 200 to 400, y 285 to 315
    b->setFontColor({255, 255, 255});
    ASSERT_TRUE(h.typeText(b, "ab"));
    EXPECT_FLOAT_EQ(b->getTextLabel()->getPositionX(), EditBox::kPadding);
    ASSERT_TRUE(h.typeText(b, std::string(298, 'W')));
    // The second call adds to the text already there: 2 + 298 = 300.
    ASSERT_EQ(b->getText().size(), 300u);
    LabelTTF* label = b->getTextLabel();
    // The label's position is relative to the box, so its right edge sits one padding inside the
    // box width of 200 while its start runs out to the left.
    EXPECT_FLOAT_EQ(label->getPositionX() + label->getContentSize().width, 200 - EditBox::kPadding);

    const Image shot = h.snapshotImage();
    // Design y counts up from the bottom and image rows count down from the top, so the box's
    // upper edge at y 315 becomes row height - 315. This takes one pixel per design point.
    const int top = static_cast<int>(shot.height) - 315;  // rows counted from the top
    int outside = 0, lit = 0;
    for (int y = top; y < top + 30; ++y) {
        for (int x = 0; x < static_cast<int>(shot.width); ++x) {
            const Color4B p = shot.pixel(x, y);
            // The threshold picks out near-white pixels, matching the white font colour set above.
            const bool bright = p.r > 200 && p.g > 200 && p.b > 200;
            // Each bool adds 0 or 1. Columns left of 200 or from 400 on must have no bright pixel,
            // and the last 20 columns inside the box must have at least one.
            if (x < 200 || x >= 400) outside += bright;
            else if (x >= 380) lit += bright;
        }
    }
    EXPECT_EQ(outside, 0) << "text drawn past the frame";
    EXPECT_GT(lit, 0) << "the end of the text is not in view";

    // Deleting back to a short text brings it back to the left.
    b->getNativeField()->deleteBackward(298);
    EXPECT_FLOAT_EQ(label->getPositionX(), EditBox::kPadding);
}

// The caret shows only while the field is open, after the text, in the
// text's colour, and a background the screen adds stays under the text.
TEST_F(EditBoxTest, TheCaretFollowsTheTextAndTheTextStaysOverAddedBackgrounds) {
    EditBox* b = box({300, 300});
    b->addChild(LayerColor::create({0, 0, 0, 255}, 200, 30), 1);
    b->setFontColor({255, 255, 0});
    LayerColor* caret = b->getCaret();
    EXPECT_FALSE(caret->isVisible());
    // Typing nothing just opens the field, so the caret stands where the first character will go.
    ASSERT_TRUE(h.typeText(b, ""));
    EXPECT_TRUE(caret->isVisible());
    EXPECT_FLOAT_EQ(caret->getPositionX(), EditBox::kPadding);
    b->getNativeField()->type("abc");
    LabelTTF* label = b->getTextLabel();
    EXPECT_FLOAT_EQ(caret->getPositionX(), label->getPositionX() + label->getContentSize().width);
    EXPECT_EQ(caret->getColor(), (Color3B{255, 255, 0}));
    // The added background has z-order 1, so the label and the caret both need a higher one to be
    // drawn over it.
    EXPECT_GT(label->getZOrder(), 1);
    EXPECT_GT(caret->getZOrder(), 1);
    ASSERT_TRUE(h.pressReturn());
    EXPECT_FALSE(caret->isVisible());
}

TEST_F(EditBoxTest, TapsOpenOnlyAnEnabledUncoveredBox) {
    EditBox* b = box({300, 300});
    b->setEnabled(false);
    // A false result means that the tap did not open the box, so no text was entered.
    EXPECT_FALSE(h.typeText(b, "x"));
    b->setEnabled(true);

    // A swallowing layer in front takes the tap.
    struct Swallow : Layer {
        // Returning true claims the touch, which keeps it from the box behind.
        bool ccTouchBegan(Touch*, Event*) override { return true; }
    };
    Swallow* blocker = new Swallow();
    blocker->init();
    blocker->setTouchPriority(-500);
    blocker->setTouchEnabled(true);
    blocker->autorelease();
    scene->addChild(blocker);
    EXPECT_FALSE(h.typeText(b, "x"));
    blocker->removeFromParent();
    EXPECT_TRUE(h.typeText(b, "x"));
    EXPECT_EQ(b->getText(), "x");
}

TEST_F(EditBoxTest, BackgroundsFollowTheStateAndDefaultToTheNormalOne) {
    EditBox* plain = box({300, 300});
    Scale9Sprite* normal = plain->getBackgroundSprite();
    EXPECT_EQ(plain->getBackgroundSpriteForState(kControlStateHighlighted), normal);
    EXPECT_EQ(plain->getBackgroundSpriteForState(kControlStateDisabled), normal);
    // The background is stretched to the size given to the box, whatever the size of its image.
    EXPECT_EQ(normal->getContentSize(), Size(200, 30));

    Scale9Sprite* pressed = Scale9Sprite::create("button.png");
    EditBox* b = box({300, 100}, pressed);
    int id = h.touchDown({300, 100});
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->getBackgroundSprite(), pressed);
    EXPECT_TRUE(pressed->isVisible());
    h.touchUp(id, {300, 100});
    EXPECT_FALSE(pressed->isVisible());
    // The release inside the box is what opens the keyboard. The press alone only highlights it.
    EXPECT_TRUE(b->isKeyboardOpen());

    // A control's state: disabled before highlighted before selected;
    // disabling ends the highlight.
    Control* control = b;
    control->setSelected(true);
    EXPECT_EQ(control->getState(), kControlStateSelected);
    control->setHighlighted(true);
    EXPECT_EQ(control->getState(), kControlStateHighlighted);
    EXPECT_EQ(b->getBackgroundSprite(), pressed);
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), kControlStateDisabled);
    // Disabling clears the highlight but not the selection, so enabling again gives the selected
    // state and not the highlighted one.
    EXPECT_FALSE(control->isHighlighted());
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), kControlStateSelected);
    // No sprite was given for the selected state, so the normal background shows.
    EXPECT_TRUE(b->getBackgroundSpriteForState(kControlStateNormal)->isVisible());
    EXPECT_FALSE(pressed->isVisible());
}

TEST_F(EditBoxTest, TheFieldKnowsWhereTheBoxIsAndReturnMovesToTheNext) {
    Node* panel = Node::create();
    panel->setPosition(100, 50);
    scene->addChild(panel);
    EditBox* first = EditBox::create({200, 30}, Scale9Sprite::create("frame30.png"));
    first->setPosition(50, 50);
    panel->addChild(first);
    // The field's position is in scene coordinates: panel (100, 50) plus box (50, 50). It follows
    // a later move at once, without a frame in between.
    EXPECT_EQ(first->getNativeField()->getPosition(), Point(150, 100));
    first->setPosition(60, 50);
    EXPECT_EQ(first->getNativeField()->getPosition(), Point(160, 100));
    first->setVisible(false);
    EXPECT_TRUE(first->getNativeField()->isHidden());
    first->setVisible(true);

    EditBox* second = box({300, 400});
    first->getNativeField()->setNextField(second->getNativeField());
    ASSERT_TRUE(h.typeText(first, "ann", true));
    // Return closes the first field and opens the second. The next Return closes that one, and a
    // third finds nothing open.
    EXPECT_TRUE(second->isKeyboardOpen());
    EXPECT_TRUE(h.pressReturn());
    EXPECT_FALSE(h.pressReturn()) << "nothing is open any more";

    // The next box going away ends the chain safely.
    second->removeFromParent();
    // A frame has to pass before the removed box is released. After that the first field's link
    // reads as null.
    h.step();
    first->openKeyboard();
    EXPECT_EQ(first->getNativeField()->getNextField(), nullptr);
    EXPECT_TRUE(h.pressReturn());
}

TEST_F(EditBoxTest, BoxesCanBeMadeWithoutANativeField) {
    // Set before the box is created, since creation is when a box would get its field.
    EditBox::setNativeFieldsAvailable(false);
    EditBox* b = box({300, 300});
    EXPECT_EQ(b->getNativeField(), nullptr);
    h.tap({300, 300});
    EXPECT_FALSE(b->isKeyboardOpen());
    EXPECT_FALSE(h.typeText(b, "x"));
    // A box needs a normal background, so creation without one gives null.
    EXPECT_EQ(EditBox::create({10, 10}, nullptr), nullptr);
}

}  // namespace
