// The opponent choice against the scripted operation layer: the friends
// lists, what each mode sends, the replies' routing and the refresh after a
// sent challenge.
#include "LobbyTestSupport.h"

#include "app/SettingsManager.h"
#include "engine/Containers.h"
#include "engine/Layer.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "lobby/MultiplayerAddFriendLayer.h"
#include "lobby/MultiplayerSelectDivisionLayer.h"
#include "ui/ExtendedEditBox.h"
#include "lobby/MultiplayerSelectFriendLayer.h"

namespace lobbytest {
namespace {

// Keys go in as boxed ints, which is how a friend's fields and its banner are numbered in the
// replies below. The values are ready-made objects, so a test can put a wrongly typed one under
// any key.
RT::Hashtable intKeyed(std::initializer_list<std::pair<int, RT::Object>> fields) {
    RT::Hashtable table;
    for (const auto& [key, value] : fields) table.put(RT::KeyObject<int>(key), value);
    return table;
}
// Boxing text and numbers through separate helpers lets a test swap them on purpose: num(5) where
// a name belongs makes a mistyped field.
RT::Object str(const char* s) { return RT::ValueObject<RT::JString>(RT::JString(s)); }
RT::Object num(int n) { return RT::ValueObject<int>(n); }

// Friends are numbered from 1 in the order given, so two friends get the keys 1 and 2, and that
// table goes under the byte key 'f'. An empty vector still produces the 'f' entry, holding an
// empty table.
RT::Hashtable friendsReply(const std::vector<RT::Hashtable>& friends) {
    RT::Hashtable list;
    int k = 1;
    for (const auto& f : friends) list.put(RT::KeyObject<int>(k++), RT::ValueObject<RT::Hashtable>(f));
    RT::Hashtable p;
    p.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<RT::Hashtable>(list));
    return p;
}

// Target of the screen's three callbacks. The separate counters let a test tell a finished
// challenge, a cancel and a failed retrieval apart, and notice a callback that comes twice.
class Lobby : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(Lobby)
    void ok(engine::Ref*) { ++oks; }
    void cancel(engine::Ref*) { ++cancels; }
    void error(engine::Ref*) { ++errors; }
    int oks = 0;
    int cancels = 0;
    int errors = 0;
};

class OpponentChoiceTest : public LobbyTest {
protected:
    // Each call makes a new Lobby, so its counters start from zero, and points lobby_ and choice_
    // at the new nodes. The callbacks are set before the layer is added and the frames run, so a
    // reply that comes early already has its target. The four frames are enough for a scripted
    // friend list to arrive, as the tests read it straight after this call.
    MultiplayerSelectFriendLayer* show(OpponentType mode, const std::string& name = "", int requestId = -1) {
        lobby_ = Lobby::create();
        scene_->addChild(lobby_);
        choice_ = MultiplayerSelectFriendLayer::create(mode, name, requestId);
        choice_->setOKCallback(lobby_, engine::callfuncO_selector(&Lobby::ok));
        choice_->setCancelCallback(lobby_, engine::callfuncO_selector(&Lobby::cancel));
        choice_->setRetrieveErrorCallback(lobby_, engine::callfuncO_selector(&Lobby::error));
        lobby_->addChild(choice_);
        frames(4);
        return choice_;
    }
    // Index 0 is the division with progress id 3 and index 1 the one with 7; those are the numbers
    // the requests carry later. The index must be one the picker has, since at() throws otherwise.
    void pickDivision(int index) {
        tapButton(choice_->getPicker()->getIcons().at(static_cast<std::size_t>(index)));
        frames(2);
    }
    // OK, then Yes on its prompt.
    void send() {
        // The handler is called directly, so this works without finding the OK button on the
        // screen. A failed assertion returns from this helper only, and the calling test goes on.
        choice_->okBtnTapped(nullptr);
        ASSERT_NE(shownBox(), nullptr);
        tapButton(shownBox()->getButton2());
    }
    Lobby* lobby_ = nullptr;
    MultiplayerSelectFriendLayer* choice_ = nullptr;
};

TEST(FriendReplies, MistypedFieldsReadAsEmptyAndTheBannerKeepsItsOrder) {
    // The values count up in the order of the expected banner slots, while the keys do not: slot 0
    // is read from key 103, slot 1 from 102, slot 2 from 106, then 104, 105, 107, 108 and 109. A
    // reader that walked the keys in numeric order would give 2, 1, 4, 5, 3 and fail.
    RT::Hashtable banner = intKeyed({{103, num(1)},
                                     {102, num(2)},
                                     {106, num(3)},
                                     {104, num(4)},
                                     {105, num(5)},
                                     {107, num(6)},
                                     {108, num(7)},
                                     {109, num(8)}});
    const RT::Hashtable good = intKeyed({{1, str("Alder")},
                                         {2, num(12)},
                                         {3, RT::ValueObject<RT::Hashtable>(banner)},
                                         {4, str("text")},
                                         {5, str("Corin Ash")}});
    // The second argument selects the kind of friend. With 1 the fields 5 and 4 become the display
    // name and the third text; with 0 the display name stays empty although the same reply holds
    // field 5.
    MultiplayerFriend f = MultiplayerSelectFriendLayer::friendFromReply(good, 1);
    EXPECT_EQ(f.name, "Alder");
    EXPECT_EQ(f.value2, 12);
    EXPECT_EQ(f.facebookName, "Corin Ash");
    EXPECT_EQ(f.facebookText4, "text");
    EXPECT_EQ(f.banner, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // An account friend has no display name or third text.
    EXPECT_EQ(MultiplayerSelectFriendLayer::friendFromReply(good, 0).facebookName, "");

    // Each field has the wrong type: a number for the name, text for the number and a number for
    // the banner table. Each one falls back to its empty value on its own, with no exception and
    // no half-filled banner.
    const RT::Hashtable bad = intKeyed({{1, num(5)}, {2, str("x")}, {3, num(9)}});
    f = MultiplayerSelectFriendLayer::friendFromReply(bad, 0);
    EXPECT_EQ(f.name, "");
    EXPECT_EQ(f.value2, 0);
    EXPECT_EQ(f.banner, (std::array<int, 8>{}));
}

TEST_F(OpponentChoiceTest, AccountFriendsAreListedSortedAndTheRowHighlightMoves) {
    // Operation 44 asks for the account friends, and 1 is its success code. The friends arrive
    // unsorted, and the third has a number as its name, which reads as an empty one.
    server_.answer(44, 1,
                   friendsReply({intKeyed({{1, str("Rival")}}), intKeyed({{1, str("Alder")}}),
                                 intKeyed({{1, num(3)}, {2, str("mistyped")}})}));
    show(OpponentTypeAccountFriends);
    EXPECT_FALSE(busy());
    ASSERT_EQ(choice_->getFriends().size(), 3u);
    // The nameless friend is kept, not dropped, and sorts first because an empty string comes
    // before any other.
    EXPECT_EQ(choice_->getFriends()[0].name, "");
    EXPECT_EQ(choice_->getFriends()[1].name, "Alder");
    EXPECT_EQ(choice_->getFriends()[2].name, "Rival");
    EXPECT_EQ(choice_->getRemoveButtons()->count(), 3u);
    int achievements = 0;
    // Each comparison adds 0 or 1, so the sum is the number of Java calls with "Achievement" in
    // their name.
    for (const auto& call : java_.calls()) achievements += call.name.find("Achievement") != std::string::npos;
    EXPECT_EQ(achievements, 2);

    pickDivision(1);
    // OK needs both a division and a friend in this mode, and so far only the division is chosen.
    EXPECT_FALSE(choice_->getOKItem()->isEnabled());  // no friend yet
    // Reads the colour of a row's background sprite, which is how the list shows its selection.
    // The row must exist and carry a child with that tag, as the result is used unchecked.
    auto background = [&](int row) {
        return static_cast<engine::Sprite*>(
                   choice_->getRows()[static_cast<std::size_t>(row)]->getChildByTag(KVGlobals::kFriendRowBackgroundTag))
            ->getColor();
    };
    // A drag over a row selects nothing.
    harness_.drag(centre(choice_->getRows()[1]), centre(choice_->getRows()[1]) + engine::Point{0, 30});
    // Lets the list come to rest after the drag, so that the tap that follows is not taken as part
    // of it.
    frames(60);
    EXPECT_EQ(choice_->getSelectedFriend(), -1);
    tapButton(choice_->getRows()[1]);
    EXPECT_EQ(choice_->getSelectedFriend(), 1);
    EXPECT_TRUE(choice_->getOKItem()->isEnabled());
    frames(2);
    tapButton(choice_->getRows()[2]);
    EXPECT_EQ(choice_->getSelectedFriend(), 2);
    // Only one row is lit: choosing row 2 turns row 1 back to the darker 100, 100, 100.
    EXPECT_EQ(background(1), (engine::Color3B{100, 100, 100}));
    EXPECT_EQ(background(2), (engine::Color3B{255, 255, 255}));

    // The answer has to be scripted before the challenge goes out. Operation 37 creates the match.
    server_.answer(37, 1);
    send();
    frames(3);
    ASSERT_EQ(sent(37).size(), 1u);
    // Rival came first in the reply but is row 2 after sorting, so this shows that the row index
    // is looked up in the sorted list. Parameter 102 carries the name, and 103 the progress id 7
    // of the division at index 1.
    EXPECT_EQ(stringParam(sent(37)[0], 102), "Rival");
    EXPECT_EQ(intParam(sent(37)[0], 103), 7);
    EXPECT_EQ(intParam(sent(37)[0], 104), 0);
    EXPECT_EQ(choice_->getName(), "Rival");
}

TEST_F(OpponentChoiceTest, WithNoFriendsOKStaysOffAndTheEmptyTextShows) {
    // A successful reply with no friends, which is not a failure: the screen stays open and
    // explains itself with a label.
    server_.answer(44, 1, friendsReply({}));
    show(OpponentTypeAccountFriends);
    // The cast gives null both when no child has the tag and when the child is no label, so the
    // check below covers both.
    auto* label = dynamic_cast<engine::LabelTTF*>(choice_->getChildByTag(MultiplayerSelectFriendLayer::kEmptyListTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), text("EmptyFriendsList"));
    // Both divisions are tried, because choosing a division must not enable OK while there is no
    // friend to go with it.
    pickDivision(0);
    pickDivision(1);
    EXPECT_FALSE(choice_->getOKItem()->isEnabled());
}

TEST_F(OpponentChoiceTest, FacebookFriendsSortByDisplayNameThenTheThirdText) {
    // Set before the screen is made, because the list is requested and answered while show() runs
    // its frames.
    SettingsManager::sharedInstance()->setFBAccessToken("fb-token-of-the-player");
    server_.answer(46, 1,
                   friendsReply({intKeyed({{1, str("Rival")}, {5, str("Corin Ash")}, {4, str("b")}}),
                                 intKeyed({{1, str("Alder")}, {5, str("Corin Ash")}, {4, str("a")}}),
                                 intKeyed({{1, str("Hale")}, {5, str("Bryn Hale")}, {4, str("z")}})}));
    show(OpponentTypeFacebookFriends);
    ASSERT_EQ(choice_->getFriends().size(), 3u);
    // Bryn Hale sorts before Corin Ash. The two called Corin Ash are told apart by field 4, "a"
    // before "b", so Alder comes before Rival. Sorting by field 1 would have put Alder first.
    EXPECT_EQ(choice_->getFriends()[0].name, "Hale");
    EXPECT_EQ(choice_->getFriends()[1].name, "Alder");
    EXPECT_EQ(choice_->getFriends()[2].name, "Rival");
    // Facebook friends cannot be removed here, so their rows get no remove button, unlike the
    // account friends.
    EXPECT_EQ(choice_->getRemoveButtons()->count(), 0u);
    EXPECT_FALSE(harness_.logContains("fb-token-of-the-player"));
}

TEST_F(OpponentChoiceTest, EachModeSendsItsOperation) {
    show(OpponentTypeRandom);
    // A random opponent needs no friend and no name, so the division alone switches OK on.
    EXPECT_FALSE(choice_->getOKItem()->isEnabled());
    pickDivision(0);
    EXPECT_TRUE(choice_->getOKItem()->isEnabled());
    // The comma operator taps OK first and only then asks for the box, so the text is that of the
    // prompt just opened.
    EXPECT_EQ(boxText((choice_->okBtnTapped(nullptr), shownBox())), text("CreateGamePromptRandom"));
    tapButton(shownBox()->getButton2());
    // Read before any more frames run, as the reply would replace this text or take the busy layer
    // away.
    EXPECT_EQ(busyText(), text("SendingChallenge"));
    frames(3);
    ASSERT_EQ(sent(37).size(), 1u);
    // An empty name is how a random opponent is asked for. The 3 is the progress id of the
    // division at index 0.
    EXPECT_EQ(stringParam(sent(37)[0], 102), "");
    EXPECT_EQ(intParam(sent(37)[0], 103), 3);
    // Destroys the screen just used, so lobby_ and choice_ must not be touched until the next
    // show() sets them again.
    scene_->removeAllChildren();

    show(OpponentTypeNamed, "Rival");
    pickDivision(1);
    choice_->okBtnTapped(nullptr);
    EXPECT_EQ(boxText(shownBox()), Localization::format(text("CreateGamePrompt"), std::string("Rival")));
    tapButton(shownBox()->getButton2());
    frames(3);
    // sent() keeps every request of the test, so the second challenge is at index 1 behind the
    // random one.
    ASSERT_EQ(sent(37).size(), 2u);
    EXPECT_EQ(stringParam(sent(37)[1], 102), "Rival");
    scene_->removeAllChildren();

    // The request id matters only to the accept: it travels as parameter 102 of operation 42, the
    // place where operation 37 has the opponent's name. The division stays in 103.
    show(OpponentTypeAccept, "Alder", 4711);
    pickDivision(1);
    choice_->okBtnTapped(nullptr);
    EXPECT_EQ(boxText(shownBox()), Localization::format(text("AcceptMatchPrompt"), std::string("Alder")));
    tapButton(shownBox()->getButton2());
    EXPECT_EQ(busyText(), text("AcceptingMatch"));
    frames(3);
    ASSERT_EQ(sent(42).size(), 1u);
    EXPECT_EQ(intParam(sent(42)[0], 102), 4711);
    EXPECT_EQ(intParam(sent(42)[0], 103), 7);
    EXPECT_EQ(intParam(sent(42)[0], 104), 0);
    // Still the two challenges from before, so accepting did not also create a match.
    EXPECT_EQ(sent(37).size(), 2u);
}

// A refusal of the challenge or the accept: its text, and whether the
// screen closes (the retrieve-error callback) or stays after a statistics
// reload.
struct RefusalCase {
    unsigned char operation;
    int code;
    const char* key;
    // True means one error callback and no new statistics request; false means no callback and
    // exactly one more request.
    bool closes;
};

TEST_F(OpponentChoiceTest, RefusalsCloseTheScreenOrReloadTheStatistics) {
    // The same code has different meanings in the two operations: -6 is ErrorRandomAlreadySent for
    // 37 but ErrorDivisionInContract for 42. The text must therefore be chosen by operation first
    // and by code second.
    const RefusalCase cases[] = {
        {37, -8, "ErrorDivisionInContract", false}, {37, -7, "ErrorDivisionInvalid", false},
        {37, -6, "ErrorRandomAlreadySent", true},   {37, -5, "ErrorBuffNotFound", false},
        {37, -4, "ErrorDivisionInGame", false},     {37, -3, "ErrorDivisionNotFound", false},
        {37, -2, "ErrorPlayerNotFound", true},      {37, -11, "ErrorCreatingMatch", false},
        {42, -6, "ErrorDivisionInContract", false}, {42, -5, "ErrorDivisionInvalid", false},
        {42, -4, "ErrorBuffNotFound", false},       {42, -3, "ErrorDivisionInGame", false},
        {42, -2, "ErrorDivisionNotFound", false},   {42, -1, "ErrorCreatingMatch", false},
    };
    // Operation 14 fetches the statistics. It succeeds here, so that the reload after a refusal
    // can finish and take the busy layer away.
    server_.answer(14, 1);
    for (const RefusalCase& c : cases) {
        // The operation is an unsigned char; to_string promotes it to int, so the trace reads 37
        // and not a character.
        SCOPED_TRACE(std::to_string(c.operation) + " answered " + std::to_string(c.code));
        scene_->removeAllChildren();
        server_.answer(c.operation, static_cast<short>(c.code));
        show(c.operation == 42 ? OpponentTypeAccept : OpponentTypeNamed, "Rival", 5);
        pickDivision(1);
        // Taken after the screen is up, because requests pile up over the cases and only the ones
        // this refusal causes should count.
        const std::size_t stats = sent(14).size();
        send();
        frames(4);
        ASSERT_NE(shownBox(), nullptr);
        EXPECT_EQ(boxText(shownBox()), text(c.key));
        tapButton(shownBox()->getButton1());
        frames(4);
        // show() made a new Lobby for this case, so the count is 0 or 1 and not a running total.
        EXPECT_EQ(lobby_->errors, c.closes ? 1 : 0);
        EXPECT_EQ(sent(14).size() - stats, c.closes ? 0u : 1u);
        EXPECT_FALSE(busy());
        EXPECT_EQ(lobby_->oks, 0);
    }
}

TEST_F(OpponentChoiceTest, AFailedListAfterAChallengeEndsItOnceWhateverComesFirst) {
    server_.answer(37, 1);
    // After a sent challenge the screen refreshes both the statistics, operation 14, and the match
    // list, operation 57. Here the list fails.
    server_.answer(57, -3);
    // The statistics answer only after a resend, so the list's box comes first.
    int statAsks = 0;
    // The first ask gets the timeout code -101 and the second gets 1. Counting inside the answer
    // also counts the resend, which the test checks below.
    server_.answerWith(14, [&](const RT::OperationRequest&) -> std::optional<ScriptedConnection::Reply> {
        return ScriptedConnection::Reply{static_cast<short>(++statAsks == 1 ? -101 : 1), {}};
    });
    show(OpponentTypeNamed, "Rival");
    pickDivision(1);
    send();
    frames(12);
    EXPECT_EQ(statAsks, 2);
    ASSERT_NE(shownBox(), nullptr);
    EXPECT_EQ(boxText(shownBox()), text("ErrorRetrievingMatchList"));
    EXPECT_EQ(lobby_->oks, 1);  // the statistics ended the refresh
    // The lobby removes the screen; the box still has it to call.
    lobby_->removeChild(choice_, true);
    // Puts a busy layer up again after the screen has gone, so the box's button has something to
    // clear. The tap must remove it without a second OK callback, since the refresh has already
    // ended.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(scene_, "", false);
    tapButton(shownBox()->getButton1());
    frames(2);
    EXPECT_EQ(lobby_->oks, 1);
    EXPECT_FALSE(busy());
}

TEST_F(OpponentChoiceTest, FriendListFailuresCloseTheScreen) {
    // A null key marks the code whose message is not looked up by name: -101 shows the shared
    // timeout message.
    const std::pair<int, const char*> account[] = {{-3, "ErrorGetZKNFriendList"}, {-101, nullptr}};
    for (const auto& [code, key] : account) {
        scene_->removeAllChildren();
        server_.answer(44, static_cast<short>(code));
        show(OpponentTypeAccountFriends);
        ASSERT_NE(shownBox(), nullptr);
        EXPECT_EQ(boxText(shownBox()), key ? text(key) : KVGlobals::getTimeOutMessage());
        tapButton(shownBox()->getButton1());
        EXPECT_EQ(lobby_->errors, 1);
        EXPECT_FALSE(busy());
    }
    // With a token set, the text about not being logged in has to come from the server's -2 and
    // not from a missing token.
    SettingsManager::sharedInstance()->setFBAccessToken("tok");
    const std::pair<int, const char*> facebook[] = {{-2, "ErrorNotLoggedInFacebook"},
                                                    {-4, "ErrorGetFacebookFriendList"}};
    for (const auto& [code, key] : facebook) {
        scene_->removeAllChildren();
        server_.answer(46, static_cast<short>(code));
        show(OpponentTypeFacebookFriends);
        EXPECT_EQ(boxText(shownBox()), text(key));
        tapButton(shownBox()->getButton1());
        EXPECT_EQ(lobby_->errors, 1);
    }
}

TEST_F(OpponentChoiceTest, AddAndRemoveRepliesAreRoutedAndSuccessFetchesTheListAgain) {
    const std::pair<int, const char*> adds[] = {
        {-4, "ErrorAddSelf"}, {-3, "ErrorFriendAlreadyAdded"}, {-2, "ErrorPlayerNotFound"}, {-9, "ErrorAddingFriend"}};
    // Adding and removing share these codes but not all of their texts: -4 is ErrorAddSelf for one
    // and ErrorRemoveSelf for the other, while -2 reads the same in both.
    const std::pair<int, const char*> removes[] = {{-4, "ErrorRemoveSelf"},
                                                   {-3, "ErrorFriendNotOnList"},
                                                   {-2, "ErrorPlayerNotFound"},
                                                   {-9, "ErrorRemovingFriend"}};
    // This answer stays in force for the whole test, so the later refetch succeeds too and Alder
    // stays the only row.
    server_.answer(44, 1, friendsReply({intKeyed({{1, str("Alder")}})}));
    show(OpponentTypeAccountFriends);
    for (const auto& [code, key] : adds) {
        server_.answer(43, static_cast<short>(code));
        choice_->fadeInAddFriendLayer(nullptr);
        frames(2);
        // The return key alone submits the name; Add is never tapped. The line break is typed as
        // well, and the request still carries plain "Hale".
        ASSERT_TRUE(harness_.typeText(choice_->getAddFriendLayer()->getNameBox(), "Hale\n", true));
        EXPECT_EQ(busyText(), text("AddingFriend"));
        frames(15);
        EXPECT_EQ(stringParam(sent(43).back(), 102), "Hale");
        EXPECT_EQ(boxText(shownBox()), text(key));
        tapButton(shownBox()->getButton1());
        EXPECT_FALSE(busy());
        // A refused add also takes the popup down, which is why each pass opens it again.
        EXPECT_EQ(choice_->getAddFriendLayer(), nullptr);
    }
    for (const auto& [code, key] : removes) {
        server_.answer(45, static_cast<short>(code));
        frames(2);
        // The first button belongs to the only row, Alder. Nothing is sent before the second
        // button of the prompt is tapped.
        tapButton(static_cast<engine::Node*>(choice_->getRemoveButtons()->objectAtIndex(0)));
        ASSERT_NE(shownBox(), nullptr);
        tapButton(shownBox()->getButton2());
        frames(4);
        EXPECT_EQ(stringParam(sent(45).back(), 102), "Alder");
        EXPECT_EQ(boxText(shownBox()), text(key));
        tapButton(shownBox()->getButton1());
        EXPECT_FALSE(busy());
    }
    // Opening the screen has already fetched the list, so only the growth from here shows the
    // refetch.
    const std::size_t lists = sent(44).size();
    server_.answer(45, 1);
    frames(2);
    tapButton(static_cast<engine::Node*>(choice_->getRemoveButtons()->objectAtIndex(0)));
    tapButton(shownBox()->getButton2());
    EXPECT_EQ(busyText(), text("RemovingFriend"));
    // Long enough for two replies in a row: the removal's, then that of the list it triggers.
    frames(8);
    EXPECT_EQ(sent(44).size(), lists + 1);
    EXPECT_FALSE(busy());
}

}  // namespace
}  // namespace lobbytest
