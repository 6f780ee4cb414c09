/*
 * Checks how a reply code becomes a message box and where its OK button leads. A test passes a
 * code and a few rows to the screen's ReplyOutcomes, reads the box and the busy layer back from
 * the scene, then presses OK and looks at led. Rows given in the call are matched first, the
 * built-in time-out and refused-session answers come after them, and a row for other codes catches
 * the rest. The fixture puts up a busy layer beforehand, so tests can tell whether its words were
 * cleared.
 */
#include <gtest/gtest.h>

#include <string>

#include "WidgetTestSupport.h"
#include "app/Localization.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "net/game/ServerLib.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"
#include "ui/ReplyOutcomes.h"

namespace {

using engine::Point;

// A screen with the three places an OK leads to, noting which one it took.
class Screen : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(Screen)
    void afterTimeOut(engine::Ref*) { led = "after time-out"; }
    void toLogin(engine::Ref*) { led = "login"; }
    void refresh(engine::Ref*) { led = "refresh"; }

    // The two callbacks serve the standard codes: the first follows a time-out, the second a
    // refused session. Rows bring their own.
    ReplyOutcomes replies{this, engine::callfuncO_selector(&Screen::afterTimeOut),
                          engine::callfuncO_selector(&Screen::toLogin)};
    std::string led = "nowhere";
};

// Expected texts come from the same tables as the box's, so rewording an entry doesn't break the
// tests.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

class ReplyOutcomesTest : public widgettest::WidgetTest {
protected:
    ReplyOutcomesTest() {
        screen_ = Screen::create();
        scene()->addChild(screen_);
        // Stands for a request in progress. Its word "Working" is what later shows whether show()
        // left the layer alone.
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(screen_, "Working", true);
    }

    MessageBox* shownBox() {
        for (engine::Node* child : scene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) return box;
        return nullptr;
    }
    // Gives an empty string both without a box and when the content is no label, so check
    // shownBox() where the difference matters.
    std::string boxText() {
        MessageBox* box = shownBox();
        auto* label = box ? dynamic_cast<engine::LabelTTF*>(box->getContent()) : nullptr;
        return label ? label->getString() : "";
    }
    // A missing layer gets a text of its own, because an empty string is a valid result: a layer
    // that blocks without words.
    std::string busyText() {
        engine::Node* busy = scene()->getChildByTag(KVGlobals::kBusyLayerTag);
        auto* label = busy ? dynamic_cast<engine::LabelTTF*>(busy->getChildByTag(KVGlobals::kBusyLabelTag)) : nullptr;
        return label ? label->getString() : "(no busy layer)";
    }
    void tapOk() {
        // Needs a box on show, as the result of shownBox() is used unchecked.
        engine::Node* button = shownBox()->getButton1();
        const engine::Size size = button->getContentSize();
        harness().tap(button->convertToWorldSpace({size.width / 2, size.height / 2}));
    }

    Screen* screen_ = nullptr;
};

TEST_F(ReplyOutcomesTest, EachCodeShowsItsBoxAndOkLeadsWhereItsRowSays) {
    const auto refresh = engine::callfuncO_selector(&Screen::refresh);
    const auto afterTimeOut = engine::callfuncO_selector(&Screen::afterTimeOut);
    struct Row {
        const char* name;
        int code;
        std::string text;
        const char* led;
    };
    // Codes -2 and -1 have rows of their own. -9 and 3 have none, so negative and positive
    // strangers alike take the row for other codes. The time-out and refused-session codes are not
    // named either, yet they keep their standard box.
    const Row rows[] = {
        {"time-out", ServerLib::kTimeoutReturnCode, KVGlobals::getTimeOutMessage(), "after time-out"},
        {"refused session", ServerLib::kSessionRefusedReturnCode, text("Menus", "TokenInvalid"), "login"},
        {"the screen's own code", -2, text("Multiplayer", "ErrorMatchNotFound"), "refresh"},
        {"a code of the table over a standard one", -1, text("Multiplayer", "ErrorMatchNotOwned"), "after time-out"},
        {"any other code", -9, text("Multiplayer", "ErrorRetrievingMatch"), "refresh"},
        {"another one", 3, text("Multiplayer", "ErrorRetrievingMatch"), "refresh"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        screen_->led = "nowhere";
        // The previous turn left the layer without words. Setting them again makes the check for
        // an empty text mean something in each turn.
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(screen_, "Working", true);
        // The other-codes row comes first: it still yields to every named code.
        ASSERT_TRUE(
            screen_->replies.show(row.code, {{ReplyCase::kOtherCodes, {"Multiplayer", "ErrorRetrievingMatch"}, refresh},
                                             {-2, {"Multiplayer", "ErrorMatchNotFound"}, refresh},
                                             {-1, {"Multiplayer", "ErrorMatchNotOwned"}, afterTimeOut}}));
        ASSERT_NE(shownBox(), nullptr);
        EXPECT_EQ(boxText(), row.text);
        EXPECT_EQ(shownBox()->getButton1Label(), nullptr);  // the image button
        // The screen stays blocked under the box, by a busy layer without words.
        EXPECT_EQ(busyText(), "");
        tapOk();
        EXPECT_EQ(screen_->led, row.led);
        // The box has to be gone before the next turn, since shownBox() returns the first one it
        // finds.
        EXPECT_EQ(shownBox(), nullptr);
    }
}

TEST_F(ReplyOutcomesTest, ARowReplacesAStandardBoxAndMayKeepTheBusyLayer) {
    // The row names a code with a standard answer and wins over it, so OK doesn't lead to the
    // login. Its null callback makes OK just close the box, and the final false keeps the busy
    // layer's words.
    ASSERT_TRUE(
        screen_->replies.show(ServerLib::kSessionRefusedReturnCode,
                              {{ServerLib::kSessionRefusedReturnCode, {"Login", "LoginFailed"}, nullptr, false}}));
    EXPECT_EQ(boxText(), text("Login", "LoginFailed"));
    EXPECT_EQ(busyText(), "Working");
    tapOk();
    EXPECT_EQ(screen_->led, "nowhere");  // OK only closed the box
    EXPECT_EQ(shownBox(), nullptr);
    EXPECT_EQ(busyText(), "Working");
}

TEST_F(ReplyOutcomesTest, ARowsOkMayBelongToAnotherObject) {
    // Inside this test the local name hides the fixture's scene().
    auto* scene = widgettest::Receiver::create();
    screen_->addChild(scene);
    // With a target in the row the selector is called on that object, and the screen is left out:
    // led stays as it was.
    ASSERT_TRUE(screen_->replies.show(-3, {{.code = -3,
                                            .text = {"Multiplayer", "ErrorMatchNotOwned"},
                                            .ok = engine::callfuncO_selector(&widgettest::Receiver::onObject),
                                            .target = scene}}));
    tapOk();
    EXPECT_EQ(scene->calls, 1);
    EXPECT_EQ(screen_->led, "nowhere");
}

TEST_F(ReplyOutcomesTest, ACodeNoRowNamesShowsNothing) {
    // There is no row for other codes here, so -9 matches nothing. The false result tells the
    // caller that the reply is still unhandled.
    EXPECT_FALSE(screen_->replies.show(-9, {{-2, {"Multiplayer", "ErrorMatchNotFound"}}}));
    EXPECT_FALSE(screen_->replies.show(1));
    EXPECT_EQ(shownBox(), nullptr);
    EXPECT_EQ(busyText(), "Working");
}

TEST_F(ReplyOutcomesTest, ARowMayNameATextButton) {
    // showBox takes a finished row without matching a code and returns the box it put up. The last
    // pair is the button's text, which gives a labelled button in place of the picture.
    MessageBox* box = screen_->replies.showBox({ServerLib::kSessionRefusedReturnCode,
                                                ReplyOutcomes::kTokenInvalidText,
                                                engine::callfuncO_selector(&Screen::toLogin),
                                                true,
                                                {"Multiplayer", "ErrorMatchNotOwned"}});
    ASSERT_EQ(box, shownBox());
    auto* label = dynamic_cast<engine::LabelTTF*>(box->getButton1Label());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), text("Multiplayer", "ErrorMatchNotOwned"));
    // The back key presses it, as the one button of every box.
    EXPECT_TRUE(harness().backKey());
    EXPECT_EQ(screen_->led, "login");
}

}  // namespace
