// The registration screen's answers from a scripted server: the box each
// return code of the registration and the login after it shows, the
// request it sends, and the form given back when the box is dismissed.
#include <gtest/gtest.h>

#include <string>

#include "ScreenDriver.h"
#include "app/JavaNames.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/testing/Harness.h"
#include "frontend/LoginCreateAccountScene.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

namespace {

// Fills in the registration form, or taps the Facebook button, and checks how the screen handles
// each scripted return code. A reply is scripted first, then the form is confirmed, then
// shownBoxText() runs the frames and remembers the box it finds in box_.
// dismissAndExpectTheFormBack() uses that remembered box, so it must come after shownBoxText().
// One screen serves all rounds of a test, which is why every round has to end with the form usable
// again.
constexpr const char* kEmail = "recruit@example.com";
constexpr const char* kPassword = "ash-and-ember";

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

using testsupport::centre;

// Members are built in declaration order, so the harness, the Java backend and the scripted
// connection all exist before the constructor body creates the scene.
class RegistrationReplies : public ::testing::Test {
protected:
    RegistrationReplies() : harness_(options()), server_(ScriptedConnection::install()) {
        java_.defineCipher();
        // The -6 Facebook refusal calls this method, so it must be defined, with no arguments and
        // no result, before that test runs.
        java_.define(javanames::kGameActivity, "facebookLogout", "()V");
        PlayerStatLayer::sharedLayer();
        harness_.runScene(LoginCreateAccountScene::scene());
        // Null if the layer is missing or of another type. A constructor cannot use ASSERT macros,
        // so each test checks screen_ itself before using it.
        screen_ = dynamic_cast<LoginCreateAccountScene*>(
            harness_.runningScene()->getChildByTag(LoginCreateAccountScene::kLayerTag));
        harness_.advance(1.0);
        harness_.step();
    }
    // The body runs before the members are destroyed, so the reset still has a live harness and
    // Java backend.
    ~RegistrationReplies() override { resetProcessStateForTests(); }
    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.assetRoots = {FRONTEND_ASSETS_DIR};
        return o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Server replies are handled before the step, so what they change on the screen is
            // part of the same frame.
            ServerLib::getInstance()->update();
            harness_.step();
        }
    }
    // The same password goes into both boxes so that the form counts as valid. A failed ASSERT
    // here only leaves this helper, not the test that called it.
    void fillAndConfirm() {
        harness_.typeText(screen_->getEmailBox(), kEmail);
        harness_.typeText(screen_->getPasswordBox(), kPassword);
        harness_.typeText(screen_->getRepeatBox(), kPassword);
        ASSERT_TRUE(screen_->isFormValid());
        harness_.tap(centre(screen_->getConfirmButton()));
    }
    // The text of the box shown after a few frames, or "".
    std::string shownBoxText() {
        // Has to cover the request, its reply and the box, and in the login test a second request
        // and reply as well.
        frames(6);
        MessageBox* last = nullptr;
        // The last match wins, so the most recently placed box is read if several are on the
        // scene.
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) last = box;
        // Returns before box_ is set, so box_ still holds its earlier value when nothing is shown.
        if (!last) return "";
        box_ = last;
        auto* label = dynamic_cast<engine::LabelTTF*>(last->getContent());
        return label ? label->getString() : "";
    }
    void dismissAndExpectTheFormBack() {
        ASSERT_NE(box_, nullptr);
        // While the box is up the form must be locked; after the tap on its first button the
        // fields must be enabled and the busy layer hidden.
        EXPECT_FALSE(screen_->getRepeatBox()->isEnabled());
        harness_.tap(centre(box_->getButton1()));
        harness_.step();
        EXPECT_TRUE(screen_->getEmailBox()->isEnabled());
        EXPECT_TRUE(screen_->getRepeatBox()->isEnabled());
        EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen_));
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    ScriptedConnection& server_;
    LoginCreateAccountScene* screen_ = nullptr;
    // Not owned. Valid from shownBoxText() until the box is dismissed.
    MessageBox* box_ = nullptr;
};

TEST_F(RegistrationReplies, TheRequestCarriesAnEmptyCommanderNameAndTheFormsTexts) {
    ASSERT_NE(screen_, nullptr);
    fillAndConfirm();
    frames(3);
    ASSERT_EQ(server_.sentCount(OpCode::RegisterOperation), 1u);
    const RT::OperationRequest& request = server_.sent().front();
    // Reads one request parameter by its byte key, with an empty string as the fallback value.
    auto stringAt = [&](RT::nByte key) {
        const auto value =
            RT::readValue<RT::JString>(request.getParameters(), RT::KeyObject<RT::nByte>(key), RT::JString());
        return std::string(value.UTF8Representation().cstr());
    };
    EXPECT_EQ(stringAt(100), "");
    EXPECT_EQ(stringAt(101), kEmail);
    EXPECT_EQ(stringAt(103), kPassword);
}

// The first three codes have their own texts; -7 has none and falls back to a message with the
// number in it.
TEST_F(RegistrationReplies, EachRefusalShowsItsBoxAndGivesTheFormBack) {
    const struct {
        short code;
        std::string expected;
    } cases[] = {
        {-8, text("Login", "InvalidPassword")},
        {-3, text("Login", "InvalidEmail")},
        {-2, text("Login", "EmailAlreadyUsed")},
        {-7, "Register error code -7"},
    };
    ASSERT_NE(screen_, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        server_.answer(OpCode::RegisterOperation, c.code);
        fillAndConfirm();
        EXPECT_EQ(shownBoxText(), c.expected);
        dismissAndExpectTheFormBack();
        // The next round types into these same boxes, so they are emptied first.
        screen_->getEmailBox()->setText("");
        screen_->getPasswordBox()->setText("");
        screen_->getRepeatBox()->setText("");
    }
}

// Registration succeeds with 1, which makes the screen log in by itself; that login is refused
// with -1. The box must have no second button, and the login must be sent just once.
TEST_F(RegistrationReplies, AFailedLoginAfterTheRegistrationOffersNoPasswordRetrieval) {
    ASSERT_NE(screen_, nullptr);
    server_.answer(OpCode::RegisterOperation, 1);
    server_.answer(OpCode::LoginOperation, -1);
    fillAndConfirm();
    EXPECT_EQ(shownBoxText(), text("Login2", "InvalidLogin"));
    EXPECT_EQ(box_->getButton2(), nullptr);
    EXPECT_EQ(server_.sentCount(OpCode::LoginOperation), 1u);
    dismissAndExpectTheFormBack();
}

TEST_F(RegistrationReplies, EachFacebookRefusalShowsItsBox) {
    const struct {
        short code;
        std::string expected;
        int logouts;
    } cases[] = {
        {-6, text("Login2", "InvalidFacebookLogin"), 1},
        {-5, text("Login2", "FBIDInUse"), 0},
        {-2, text("Login2", "FBEmailAlreadyUsed"), 0},
        {-9, "Register error code -9", 0},
    };
    ASSERT_NE(screen_, nullptr);
    SettingsManager::sharedInstance()->setFBAccessToken("fb-token");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Calls are counted per round: without this, the logout from -6 would still be counted for
        // -5, which expects 0.
        java_.clearCalls();
        server_.answer(OpCode::RegisterOperation, c.code);
        harness_.tap(centre(screen_->getFacebookButton()));
        // The tap alone is not enough here: the test posts this notification itself, after the
        // tap, to let the registration go on.
        engine::NotificationCenter::getInstance()->postNotification("fbinit");
        EXPECT_EQ(shownBoxText(), c.expected);
        EXPECT_EQ(java_.callCount("facebookLogout"), c.logouts);
        dismissAndExpectTheFormBack();
    }
    // Covers all four rounds together: a refused registration must never be followed by a login.
    EXPECT_EQ(server_.sentCount(OpCode::LoginOperation), 0u);
}

}  // namespace
