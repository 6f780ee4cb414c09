/*
 * Drives ExtendedEditBox together with the native text field behind it: typing, focus order, touch
 * priority, position and background sprites. Text goes in through harness().typeText, which taps
 * the box first and so fails when the box is covered or disabled. FormDelegate logs the callbacks
 * as strings, which lets a test compare their order in one go. Whether native fields are available
 * is a global switch, which one test turns off before making its boxes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "engine/LabelTTF.h"
#include "engine/Scale9Sprite.h"
#include "ui/ExtendedEditBox.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

using engine::Point;
using engine::Scale9Sprite;

engine::Size kBoxSize{280, 34};

// What a form screen hears from its boxes.
class FormDelegate : public engine::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(engine::EditBox*) override { events.push_back("begin"); }
    void editBoxEditingDidEnd(engine::EditBox*) override { events.push_back("end"); }
    void editBoxTextChanged(engine::EditBox*, const std::string& text) override { events.push_back("text " + text); }
    void editBoxReturn(engine::EditBox* box) override {
        // Asks the box during the callback, so the log also shows that the box knows how it was
        // closed by the time it reports the return.
        events.push_back(std::string("return ") +
                         (static_cast<ExtendedEditBox*>(box)->isClosedByReturn() ? "by key" : "not by key"));
    }
    std::vector<std::string> events;
};

class ExtendedEditBoxTest : public widgettest::WidgetTest {
protected:
    // Puts the global switch back in the destructor, which runs even when a failed ASSERT leaves a
    // test early; otherwise later tests would get boxes without a native field.
    ~ExtendedEditBoxTest() override { engine::EditBox::setNativeFieldsAvailable(true); }

    static ExtendedEditBox* makeBox(bool allBackgrounds = false) {
        return ExtendedEditBox::create(kBoxSize, Scale9Sprite::create("login_forms_field.png"),
                                       allBackgrounds ? Scale9Sprite::create("chat_input_bar.png") : nullptr,
                                       allBackgrounds ? Scale9Sprite::create("popup_frame_square.png") : nullptr);
    }
    // With a parent that is not yet in the scene, the box does not enter the scene until that
    // parent does.
    ExtendedEditBox* addBox(Point at, engine::Node* parent = nullptr) {
        ExtendedEditBox* box = makeBox();
        box->setPosition(at);
        (parent ? parent : scene())->addChild(box);
        return box;
    }
};

TEST_F(ExtendedEditBoxTest, MissingBackgroundsFallBackToTheNormalOne) {
    EXPECT_EQ(ExtendedEditBox::create(kBoxSize, nullptr), nullptr);

    ExtendedEditBox* box = makeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getHandlerPriority(), -128);
    Scale9Sprite* normal = box->getBackgroundSpriteForState(engine::kControlStateNormal);
    EXPECT_EQ(box->getBackgroundSpriteForState(engine::kControlStateHighlighted), normal);
    EXPECT_EQ(box->getBackgroundSpriteForState(engine::kControlStateDisabled), normal);
    box->setEnabled(false);
    // Normal and disabled share one sprite here. A state change that showed the new sprite and
    // then hid the old one would leave the box without a background, hence the visibility check.
    EXPECT_EQ(box->getBackgroundSprite(), normal);
    EXPECT_TRUE(normal->isVisible());

    ExtendedEditBox* full = makeBox(true);
    EXPECT_NE(full->getBackgroundSpriteForState(engine::kControlStateDisabled),
              full->getBackgroundSpriteForState(engine::kControlStateNormal));
}

TEST_F(ExtendedEditBoxTest, TypingGoesThroughTheNativeField) {
    FormDelegate delegate;
    ExtendedEditBox* box = addBox({512, 400});
    box->setDelegate(&delegate);
    box->setMaxLength(5);

    // The limit of 5 cuts the nine letters to "comma", and the delegate hears the shortened text.
    // The end of editing is reported before the return.
    ASSERT_TRUE(harness().typeText(box, "commander", true));
    EXPECT_EQ(box->getText(), "comma");
    EXPECT_TRUE(box->isClosedByReturn());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"begin", "text comma", "end", "return by key"}));

    // Cleared so that the second session is compared alone. Nothing is typed in it, so there is no
    // text event, and the return must no longer count as made by the key.
    delegate.events.clear();
    box->setFocus();
    EXPECT_TRUE(box->isKeyboardOpen());
    box->resignFocus();
    EXPECT_FALSE(box->isKeyboardOpen());
    EXPECT_FALSE(box->isClosedByReturn());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"begin", "end", "return not by key"}));
}

// The boxes are linked email, password, repeat. Return in one opens the next, and since repeat has
// no successor, the last return leaves no field focused.
TEST_F(ExtendedEditBoxTest, TheReturnKeyMovesAlongTheTabOrder) {
    ExtendedEditBox* email = addBox({512, 500});
    ExtendedEditBox* password = addBox({512, 400});
    ExtendedEditBox* repeat = addBox({512, 300});
    email->setNextEditBox(password);
    password->setNextEditBox(repeat);

    ASSERT_TRUE(harness().typeText(email, "a@b.c", true));
    EXPECT_TRUE(password->isKeyboardOpen());
    ASSERT_TRUE(harness().pressReturn());
    EXPECT_TRUE(repeat->isKeyboardOpen());
    ASSERT_TRUE(harness().pressReturn());
    EXPECT_EQ(engine::NativeTextField::focused(), nullptr);  // the chain ends

    // A null successor cuts the link made above, so return in password no longer opens repeat.
    password->setNextEditBox(nullptr);
    password->setFocus();
    harness().pressReturn();
    EXPECT_FALSE(repeat->isKeyboardOpen());
}

TEST_F(ExtendedEditBoxTest, ThePriorityDecidesAgainstWhatCoversTheBox) {
    // A popup's backdrop over the form at -200, taking every touch.
    TouchCaptureLayerColor* backdrop = TouchCaptureLayerColor::create();
    backdrop->setHandlerPriority(-200);
    scene()->addChild(backdrop);

    // Lower numbers are served first. This box keeps its default of -128, so the backdrop at -200
    // takes the tap and typing fails. At -251, and later at -1002, a box comes before the
    // backdrop.
    ExtendedEditBox* covered = addBox({512, 500});
    EXPECT_FALSE(harness().typeText(covered, "x"));

    // Ahead of the backdrop, set before it enters.
    ExtendedEditBox* popupBox = makeBox();
    popupBox->setPosition(512, 300);
    popupBox->setHandlerPriority(-251);
    scene()->addChild(popupBox);
    EXPECT_EQ(dispatcher().priorityOf(popupBox), -251);
    EXPECT_TRUE(harness().typeText(popupBox, "y"));

    // Moved on stage, at once.
    covered->setHandlerPriority(-1002);
    EXPECT_EQ(dispatcher().priorityOf(covered), -1002);
    EXPECT_TRUE(harness().typeText(covered, "x"));
}

TEST_F(ExtendedEditBoxTest, TheNativeFieldFollowsTheBox) {
    engine::Node* popup = engine::Node::create();
    popup->setPosition(100, 50);
    // The popup is still outside the scene, so the field gets its place when the popup enters:
    // (100, 50) + (200, 300) = (300, 350). After that, moving the box moves the field at once, to
    // (350, 370).
    ExtendedEditBox* box = addBox({200, 300}, popup);
    engine::NativeTextField* field = box->getNativeField();
    ASSERT_NE(field, nullptr);

    scene()->addChild(popup);  // placed on entry
    EXPECT_EQ(field->getPosition(), Point(300, 350));
    box->setPosition(250, 320);
    EXPECT_EQ(field->getPosition(), Point(350, 370));

    // Hides the native field alone; the box node keeps its own visible flag.
    box->setHidden(true);
    EXPECT_TRUE(field->isHidden());
    EXPECT_TRUE(box->isVisible());
    box->setHidden(false);
    EXPECT_FALSE(field->isHidden());
}

TEST_F(ExtendedEditBoxTest, RequestsReachTheNativeField) {
    ExtendedEditBox* box = addBox({512, 400});
    engine::NativeTextField* field = box->getNativeField();
    box->setAutoCorrectType(1);
    box->setClearButtonMode(0);
    box->setFont("nextel.ttf", 18);
    box->setOpacity(51);
    box->setEnabled(false);

    EXPECT_EQ(field->getAutoCorrectType(), 1);
    EXPECT_EQ(field->getClearButtonMode(), 0);
    EXPECT_EQ(field->getFontName(), "nextel.ttf");
    EXPECT_EQ(field->getFontSize(), 18);
    EXPECT_EQ(box->getTextLabel()->getFontSize(), 18);
    // The node's opacity of 51 out of 255 becomes an alpha of 51 / 255 = 0.2 on the native field.
    EXPECT_FLOAT_EQ(field->getAlpha(), 0.2f);
    EXPECT_EQ(box->getOpacity(), 51);
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(harness().typeText(box, "x"));  // disabled boxes take no touches

    box->setEnabled(true);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(harness().typeText(box, "x"));
}

TEST_F(ExtendedEditBoxTest, WithoutANativeFieldEveryRequestIsSkipped) {
    // Must come before the boxes are made, since it decides whether they get a native field. The
    // calls below pass if none of them relies on that field being there.
    engine::EditBox::setNativeFieldsAvailable(false);
    ExtendedEditBox* box = addBox({512, 400});
    ExtendedEditBox* other = addBox({512, 300});
    ASSERT_EQ(box->getNativeField(), nullptr);

    box->setFocus();
    box->resignFocus();
    box->setNextEditBox(other);
    box->setHidden(true);
    box->setAutoCorrectType(1);
    box->setClearButtonMode(1);
    box->setFont("nextel.ttf", 12);
    box->setOpacity(10);
    box->setEnabled(false);
    box->setPosition(10, 10);
    EXPECT_FALSE(box->isClosedByReturn());
    EXPECT_FALSE(box->isKeyboardOpen());
}

TEST_F(ExtendedEditBoxTest, HiddenBackgroundsStayHiddenThroughStateChanges) {
    ExtendedEditBox* box = makeBox(true);
    box->setPosition(512, 400);
    scene()->addChild(box);
    // The box has to remember this request: a later state change picks another sprite, and showing
    // it without asking would bring the background back.
    box->setBGSpriteVisible(false);
    auto anyShown = [&] {
        for (auto state :
             {engine::kControlStateNormal, engine::kControlStateHighlighted, engine::kControlStateDisabled})
            if (box->getBackgroundSpriteForState(state)->isVisible()) return true;
        return false;
    };
    EXPECT_FALSE(anyShown());
    int id = harness().touchDown({512, 400});  // highlighted
    EXPECT_TRUE(box->isHighlighted());
    EXPECT_FALSE(anyShown());
    harness().touchCancel(id, {512, 400});
    box->setEnabled(false);
    EXPECT_FALSE(anyShown());

    // The box is still disabled at this point, so showing the backgrounds again must bring up the
    // disabled sprite alone.
    box->setBGSpriteVisible(true);
    EXPECT_TRUE(box->getBackgroundSpriteForState(engine::kControlStateDisabled)->isVisible());
    EXPECT_FALSE(box->getBackgroundSpriteForState(engine::kControlStateNormal)->isVisible());
}

// Shows three boxes one above the other: an empty one with its placeholder, one with masked text,
// and one with text but no background.
TEST_F(ExtendedEditBoxTest, Snapshot) {
    scene()->addChild(engine::LayerColor::create({90, 60, 40, 255}));
    ExtendedEditBox* email = addBox({512, 450});
    email->setPlaceHolder("E-mail");
    email->setPlaceholderFontColor({100, 100, 100});
    ExtendedEditBox* password = addBox({512, 380});
    password->setInputFlag(engine::kEditBoxInputFlagPassword);
    password->setFontColor({0, 0, 0});
    password->setText("secret");
    ExtendedEditBox* bare = addBox({512, 310});
    bare->setFontColor({255, 255, 255});
    bare->setText("no background");
    bare->setBGSpriteVisible(false);
    snapshot("ExtendedEditBox");
}

}  // namespace
