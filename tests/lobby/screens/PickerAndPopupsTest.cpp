// The division picker and the two name popups on a bare scene.
#include "LobbyTestSupport.h"

#include "app/SettingsManager.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "lobby/MultiplayerAddFriendLayer.h"
#include "TextContrast.h"
#include "lobby/MultiplayerChallengeTypeLayer.h"
#include "lobby/MultiplayerSelectDivisionLayer.h"
#include "ui/ExtendedEditBox.h"

namespace lobbytest {
namespace {

// Counts the callbacks of the picker and the popups.
class Parent : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(Parent)
    void hit(engine::Ref* sender) {
        // Counts repeats as well, so a test can tell one callback from two for the same icon.
        ++calls;
        last = sender;
    }
    void named(engine::Ref*) { ++namedCalls; }
    void friends(engine::Ref*) { ++friendCalls; }
    void facebook(engine::Ref*) { ++facebookCalls; }
    void cancel(engine::Ref*) { ++cancelCalls; }
    int calls = 0;
    int namedCalls = 0;
    int friendCalls = 0;
    int facebookCalls = 0;
    int cancelCalls = 0;
    // Kept only to be compared with the expected sender; it is not retained and must not be used
    // after that node is gone.
    engine::Ref* last = nullptr;
};

// A layer behind the picker that counts the touches reaching it.
class Behind : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(Behind)
    bool ccTouchBegan(engine::Touch*, engine::Event*) override {
        ++touches;
        // Claims the touch. The count is already raised by then, so it includes touches that later
        // become drags.
        return true;
    }
    int touches = 0;
};

class PickerTest : public LobbyTest {
protected:
    // With its anchor at the lower left corner, the picker spans x from 300 to 700. The tests rely
    // on this when they touch beside it. Divisions must be set up before this call, as the icons
    // are built from them.
    MultiplayerSelectDivisionLayer* showPicker() {
        parent_ = Parent::create();
        scene_->addChild(parent_);
        picker_ = MultiplayerSelectDivisionLayer::create({400, 768});
        picker_->setAnchorPoint({0, 0});
        picker_->setPosition(300, 0);
        picker_->setSelectDivisionCallback(parent_, engine::callfuncO_selector(&Parent::hit));
        parent_->addChild(picker_);
        harness_.step();
        return picker_;
    }
    Parent* parent_ = nullptr;
    MultiplayerSelectDivisionLayer* picker_ = nullptr;
};

TEST_F(PickerTest, TheTopIconIsTheSecondLowestDivisionAndTappingAgainCallsAgain) {
    showPicker();
    ASSERT_EQ(picker_->getIcons().size(), 2u);
    // -1 stands for no selection, both before the first tap and after a refresh.
    EXPECT_EQ(picker_->getSelectedDivisionProgressID(), -1);
    tapButton(picker_->getIcons()[1]);
    EXPECT_EQ(picker_->getSelectedDivisionProgressID(), 7);
    EXPECT_EQ(parent_->calls, 1);
    // The picker passes itself as the sender, so the receiver can ask it for the selected
    // division.
    EXPECT_EQ(parent_->last, picker_);
    EXPECT_EQ(picker_->getIcons()[1]->getColor(), (engine::Color3B{255, 255, 255}));
    frames(2);  // a tap lands only once the glide tick has run
    tapButton(picker_->getIcons()[1]);
    // Tapping the chosen icon again neither clears the choice nor goes unnoticed: the parent is
    // called a second time.
    EXPECT_EQ(parent_->calls, 2);
    EXPECT_EQ(picker_->getIcons()[1]->getColor(), (engine::Color3B{255, 255, 255}));

    // The bottom icon takes the light from the top one.
    frames(2);
    tapButton(picker_->getIcons()[0]);
    EXPECT_EQ(picker_->getSelectedDivisionProgressID(), 3);
    EXPECT_EQ(picker_->getIcons()[1]->getColor(), (engine::Color3B{100, 100, 100}));

    picker_->refreshDivisions();
    // Three taps made three calls, and the refresh makes the fourth because it drops a selection.
    // The next refresh has none to drop and stays silent.
    EXPECT_EQ(parent_->calls, 4);
    EXPECT_EQ(picker_->getSelectedDivisionProgressID(), -1);
    picker_->refreshDivisions();
    EXPECT_EQ(parent_->calls, 4);  // nothing was selected
}

TEST_F(PickerTest, ADragIsNoTapAndATouchOutsideReachesTheLayerBehind) {
    // Added to the scene before the picker, so it lies behind it and gets only the touches the
    // picker lets through.
    Behind* behind = Behind::create();
    behind->setTouchEnabled(true);
    scene_->addChild(behind);
    showPicker();
    // The drag starts on an icon and moves 40 points. It selects nothing, but the picker still
    // keeps the touch from the layer behind.
    harness_.drag(centre(picker_->getIcons()[1]), centre(picker_->getIcons()[1]) + engine::Point{0, 40});
    EXPECT_EQ(parent_->calls, 0);
    EXPECT_EQ(behind->touches, 0);
    frames(2);  // the glide tick clears the drag
    EXPECT_FALSE(picker_->scroller().isDragged());
    // x 100 is left of the picker's edge at 300, so the touch passes through.
    harness_.tap({100, 300});
    EXPECT_EQ(behind->touches, 1);
    EXPECT_EQ(parent_->calls, 0);
}

TEST_F(PickerTest, WithOneDivisionTheIconWithoutOneSelectsNothing) {
    // Two icons are shown even for one division. Icon 0 gets progress id 9, and icon 1 has no
    // division behind it.
    PlayerStatLayer::sharedLayer()->divisions = {division(9)};
    showPicker();
    tapButton(picker_->getIcons()[1]);
    EXPECT_EQ(parent_->calls, 0);
    // The index stays unset too, so a dead icon leaves no trace that a later OK could use.
    EXPECT_EQ(picker_->getSelectedIndex(), -1);
    EXPECT_EQ(picker_->getSelectedDivisionProgressID(), -1);
    frames(2);
    tapButton(picker_->getIcons()[0]);
    EXPECT_EQ(picker_->getSelectedDivisionProgressID(), 9);
}

TEST(CommanderNameText, LineBreaksGoAndBlanksAreTrimmed) {
    // In the third case the line breaks go first, leaving blanks before "Rival", and then the ends
    // are trimmed. "\n \n" becomes a single blank and then nothing. The blank inside "Iron Marrow"
    // stays, since only the ends are trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"Rival", "Rival"}, {"Rival ", "Rival"}, {" \tRi\nval\r\n", "Rival"},
        {"   ", ""},        {"\n \n", ""},       {"Iron Marrow", "Iron Marrow"},
        {"", ""},
    };
    // The quotes in the message make leading and trailing blanks visible when a case fails.
    for (const auto& [typed, cleaned] : cases)
        EXPECT_EQ(MultiplayerChallengeTypeLayer::cleanName(typed), cleaned) << '"' << typed << '"';
}

class PopupTest : public LobbyTest {
protected:
    // Returns the popup with its own type, so callers can set its callbacks without a cast. Every
    // call replaces the Parent, which resets all the counters and makes pointers to the earlier
    // popup unusable.
    template <class Popup>
    Popup* show(Popup* popup) {
        // One modal popup at a time, as the screens show them.
        if (parent_) scene_->removeChild(parent_, true);
        parent_ = Parent::create();
        scene_->addChild(parent_);
        popup->setAnchorPoint({0.5f, 0.5f});
        popup->setPosition(512, 384);
        parent_->addChild(popup);
        harness_.step();
        return popup;
    }
    // The callbacks are set after show(), because only show() creates the Parent they point to.
    MultiplayerChallengeTypeLayer* challengePopup() {
        auto* popup = show(MultiplayerChallengeTypeLayer::create());
        popup->setNamedCallback(parent_, engine::callfuncO_selector(&Parent::named));
        popup->setZKNCallback(parent_, engine::callfuncO_selector(&Parent::friends));
        popup->setFacebookCallback(parent_, engine::callfuncO_selector(&Parent::facebook));
        popup->setCancelCallback(parent_, engine::callfuncO_selector(&Parent::cancel));
        return popup;
    }
    MultiplayerAddFriendLayer* addPopup() {
        auto* popup = show(MultiplayerAddFriendLayer::create());
        popup->setOKCallback(parent_, engine::callfuncO_selector(&Parent::named));
        popup->setCancelCallback(parent_, engine::callfuncO_selector(&Parent::cancel));
        return popup;
    }
    // The typed name as a player reads it: enough of it stands out from the box.
    void expectReadable(engine::Node* box) {
        // Works on a picture of the rendered screen, so text that is set but drawn in the colour
        // of its box fails. At least 30 pixels must stand out.
        const testsupport::TextContrast text = testsupport::textContrastInside(harness_.snapshotImage(), box);
        EXPECT_GE(text.readablePixels, 30) << "strongest contrast " << text.strongest;
    }
    Parent* parent_ = nullptr;
};

TEST_F(PopupTest, ANamedChallengeNeedsTheReturnKeyAndGetsTheCleanedName) {
    MultiplayerChallengeTypeLayer* popup = challengePopup();
    // Closed another way: only cleaned.
    ASSERT_TRUE(harness_.typeText(popup->getNameBox(), "Rival \n"));
    // Losing the focus cleans the text, from "Rival " with its line break to "Rival", but does not
    // send it. Only the return key does.
    popup->getNameBox()->resignFocus();
    EXPECT_EQ(popup->getNameBox()->getText(), "Rival");
    expectReadable(popup->getNameBox());
    EXPECT_EQ(parent_->namedCalls, 0);
    EXPECT_TRUE(popup->isEnabled());
    // Emptied first, so that the blanks typed next are the whole name.
    popup->getNameBox()->setText("");
    ASSERT_TRUE(harness_.typeText(popup->getNameBox(), "  ", true));
    // A name that is blank after cleaning is not a choice, so the popup stays open for another
    // try.
    EXPECT_EQ(parent_->namedCalls, 0);
    ASSERT_TRUE(harness_.typeText(popup->getNameBox(), " Rival  ", true));
    EXPECT_EQ(parent_->namedCalls, 1);
    EXPECT_EQ(popup->getOpponentName(), "Rival");
    // The first valid name locks the popup and its edit box, so one popup cannot report two
    // choices.
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_FALSE(popup->getNameBox()->isEnabled());
    // A choice made, the buttons answer no more.
    tapButton(popup->getCancelButton());
    EXPECT_EQ(parent_->cancelCalls, 0);
}

TEST_F(PopupTest, WithoutAFacebookTokenTheBoxShowsAndThePopupComesBackWhole) {
    SettingsManager::sharedInstance()->setFBAccessToken("");
    MultiplayerChallengeTypeLayer* popup = challengePopup();
    tapButton(popup->getFacebookButton());
    // The parent hears nothing; the message box opens instead, and the popup is disabled while the
    // box is up.
    EXPECT_EQ(parent_->facebookCalls, 0);
    ASSERT_NE(shownBox(), nullptr);
    EXPECT_EQ(boxText(shownBox()), text("FacebookLoginNeeded"));
    EXPECT_FALSE(popup->isEnabled());
    tapButton(shownBox()->getButton1());
    frames(2);
    EXPECT_EQ(shownBox(), nullptr);
    // Closing the box must undo all of the disabling: the popup, its edit box and the box's
    // opacity. The name typed below proves that input works again as well.
    EXPECT_TRUE(popup->isEnabled());
    EXPECT_TRUE(popup->getNameBox()->isEnabled());
    EXPECT_EQ(popup->getNameBox()->getOpacity(), 255);
    ASSERT_TRUE(harness_.typeText(popup->getNameBox(), "Alder", true));
    EXPECT_EQ(parent_->namedCalls, 1);

    // With a token the parent is told, and the token goes nowhere.
    MultiplayerChallengeTypeLayer* second = challengePopup();
    frames(1);
    // Set only after the popup exists, so the token is looked up when the button is tapped and not
    // when the popup is built.
    SettingsManager::sharedInstance()->setFBAccessToken("fb-secret-token");
    tapButton(second->getFacebookButton());
    EXPECT_EQ(parent_->facebookCalls, 1);
    EXPECT_FALSE(harness_.logContains("fb-secret-token"));
}

TEST_F(PopupTest, TheButtonsOfTheChallengePopupAndTheBackKey) {
    MultiplayerChallengeTypeLayer* popup = challengePopup();
    tapButton(popup->getFriendsButton());
    EXPECT_EQ(parent_->friendCalls, 1);
    // A fresh popup is needed because the first has already made its choice. Its new Parent starts
    // at zero, so the one cancel comes from the back key.
    challengePopup();
    harness_.backKey();
    EXPECT_EQ(parent_->cancelCalls, 1);
}

TEST_F(PopupTest, AddStaysGreyForABlankNameAndOneFingerCounts) {
    MultiplayerAddFriendLayer* popup = addPopup();
    EXPECT_FALSE(popup->isAddEnabled());
    // The text cleans to nothing, so Add stays off even after the return key, and tapping the grey
    // button sends nothing.
    ASSERT_TRUE(harness_.typeText(popup->getNameBox(), " \n ", true));
    EXPECT_FALSE(popup->isAddEnabled());
    EXPECT_EQ(popup->getAddButton()->getColor(), (engine::Color3B{166, 166, 166}));
    tapButton(popup->getAddButton());
    EXPECT_EQ(parent_->namedCalls, 0);

    popup->getNameBox()->setText("");
    ASSERT_TRUE(harness_.typeText(popup->getNameBox(), "Rival "));
    // Typing alone switches Add on; no return key and no loss of focus is needed.
    EXPECT_TRUE(popup->isAddEnabled());
    expectReadable(popup->getNameBox());
    EXPECT_EQ(popup->getAddButton()->getColor(), (engine::Color3B{255, 255, 255}));
    // A second finger while one is down does nothing.
    const int first = harness_.touchDown({20, 20});
    // The second finger presses and releases right on Add while the first is held elsewhere, and
    // it is ignored. The first finger must be lifted before the tap below can count.
    const int second = harness_.touchDown(centre(popup->getAddButton()));
    harness_.touchUp(second, centre(popup->getAddButton()));
    EXPECT_EQ(parent_->namedCalls, 0);
    harness_.touchUp(first, {20, 20});
    // An add tapped before any return sends the cleaned name.
    tapButton(popup->getAddButton());
    EXPECT_EQ(parent_->namedCalls, 1);
    // The box still held the trailing blank when Add was tapped, so the cleaning happens on this
    // path too.
    EXPECT_EQ(popup->getFriendName(), "Rival");
    EXPECT_FALSE(popup->isEnabled());
}

}  // namespace
}  // namespace lobbytest
