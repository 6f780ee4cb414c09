// The panel of a contract settled at once: what it reads from the start
// answer, what it shows, its plates and how it closes.
#include "ContractsTestSupport.h"
#include "app/Localization.h"
#include "campaign/ContractResultLayer.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "net/game/SentOperation.h"
#include "profile/Contract.h"

namespace contractstest {
namespace {

// Numbers the values from key 1 upwards, the first being the kind of reward. entry({2, 3, 7}) is
// kind 2 with 3 at key 2 and 7 at key 3, which reads as favour 7 with nation 3.
RT::Hashtable entry(std::initializer_list<int> values) {
    RT::Hashtable e;
    int key = 1;
    for (int v : values) putInt(e, key++, v);
    return e;
}

// Builds a start answer: rewards under 'h', numbered from 1, the picture name under 'j', the text
// under 'k', the brigade id under 'n' and the lodestones under 'm'. A null picture leaves 'j' out
// altogether instead of storing an empty name.
RT::Hashtable answerWith(std::initializer_list<RT::Hashtable> rewards, const char* picture = nullptr) {
    RT::Hashtable table;
    int key = 1;
    for (const RT::Hashtable& r : rewards) table.put(RT::KeyObject<int>(key++), RT::ValueObject<RT::Hashtable>(r));
    RT::Hashtable reply;
    putByteTable(reply, 'h', table);
    if (picture) putByteString(reply, 'j', picture);
    // The text holds a backslash followed by an n, two characters, which the reading has to turn
    // into one line break.
    putByteString(reply, 'k', "Line one\\nline two");
    putByteInt(reply, 'n', 201);
    putByteInt(reply, 'm', -3);
    return reply;
}

class ContractResultLayerTest : public ContractsTest {
protected:
    // Puts a panel for the given answer into a running scene. The parent layer owns the returned
    // panel, so a test that closes it must retain it first.
    ContractResultLayer* show(const RT::Hashtable& reply) {
        holdStats(false);
        Contract contract;
        contract.id = 108;
        contract.name = "Tolls of Brenn";
        contract.nation = 1;
        auto* sent = new SentOperation(1, OpCode::StartContract, nullptr, nullptr);
        // Just a pointer to the caller's table, often a temporary that dies once show returns. The
        // panel must therefore take what it needs during create and not go back to the operation
        // later.
        sent->parameters = &reply;
        ContractResultLayer* panel = ContractResultLayer::create(contract, sent);
        sent->release();
        engine::Layer* parent = engine::Layer::create();
        parent->addChild(panel, 25);
        MainMenuScene* scene = MainMenuScene::create();
        scene->transitionToMainLayer(parent);
        harness_.runScene(scene);
        frames(3);
        dismissBoxes();
        return panel;
    }
    // Collects the signed amounts in the order they appear, each with its colour. The limit of six
    // characters keeps longer texts out that also begin with a sign. An empty label does no harm,
    // as index 0 of an empty string is the terminating null.
    static std::vector<std::string> figures(ContractResultLayer* panel) {
        std::vector<std::string> out;
        for (engine::Node* item : panel->getScrollItems())
            if (auto* label = dynamic_cast<engine::LabelTTF*>(item);
                label && label->getString().size() <= 6 &&
                (label->getString()[0] == '+' || label->getString()[0] == '-'))
                out.push_back(label->getString() + (label->getColor().g == 255 ? " green" : " red"));
        return out;
    }
};

TEST_F(ContractResultLayerTest, TheAnswerIsReadKindByKindAndLaterEntriesWin) {
    // An entry without key 1 has no kind and must be passed over.
    RT::Hashtable noKind;
    putInt(noKind, 2, 99);
    RT::Hashtable reply =
        answerWith({entry({1, 10}), entry({1, -40}), entry({2, 3, 7}), entry({2, 5, 9}), entry({2, 7, 11}),
                    entry({3, 25, 1, 1}), entry({4, 12, 201}), noKind, entry({8, 1})});
    RT::Hashtable* rewards = reply.getValue(RT::KeyObject<RT::nByte>('h'))->elements<RT::Hashtable>();
    // A plain number where a reward table belongs. It goes into the reply's own table, so the
    // reader meets it among the valid entries and has to skip it.
    rewards->put(RT::KeyObject<int>(20), RT::ValueObject<int>(4));
    const ContractResultLayer::Answer a = ContractResultLayer::readAnswer(&reply);
    // Silver came twice, 10 and then -40. The later entry replaces the earlier one; adding them
    // would give -30.
    EXPECT_EQ(a.silver, -40);
    EXPECT_EQ(a.favour[3], 7);
    EXPECT_EQ(a.favour[5], 9);
    EXPECT_EQ(a.playerXP, 25);
    EXPECT_EQ(a.brigadeXP, 12);
    // The target comes from the third value of the kind 4 entry, while brigadeId below comes from
    // 'n'. Both happen to be 201 here.
    EXPECT_EQ(a.brigadeXPTarget, 201);
    EXPECT_EQ(a.brigadeId, 201);
    EXPECT_EQ(a.lodestones, -3);
    EXPECT_EQ(a.text, "Line one\nline two");
    EXPECT_EQ(a.picture, "");
    const ContractResultLayer::Answer none = ContractResultLayer::readAnswer(nullptr);
    // A missing answer gives an empty result instead of failing.
    EXPECT_EQ(none.silver, 0);
}

TEST_F(ContractResultLayerTest, AmountsShowSignedInGreenOrRedAndZeroOrNationFiveShowNothing) {
    ContractResultLayer* panel = show(answerWith(
        {entry({1, -40}), entry({2, 2, 6}), entry({2, 5, 9}), entry({2, 1, 0}), entry({3, 25})}, "Contract108.png"));
    // -40 is the silver, +6 the favour with nation 2 and -3 the lodestones that answerWith always
    // adds. The 9 for nation 5 and the zero for nation 1 leave no label. The 25 XP have a text of
    // their own, looked for below.
    EXPECT_EQ(figures(panel), (std::vector<std::string>{"-40 red", "+6 green", "-3 red"}));
    bool xp = false;
    for (engine::Node* item : panel->getScrollItems())
        if (auto* label = dynamic_cast<engine::LabelTTF*>(item))
            xp = xp || label->getString() == Localization::format(Localization()("Contracts", "GainedXP", nullptr), 25);
    EXPECT_TRUE(xp);
    EXPECT_FALSE(panel->isPictureMissing());
    EXPECT_EQ(panel->getScrollItems().back()->getTag(), ContractResultLayer::kCompleteButtonTag);
}

TEST_F(ContractResultLayerTest, APictureThatIsMissingOrNotABareNameShowsTheNotFoundArea) {
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // compile here.
    for (const char* picture : {static_cast<const char*>(nullptr), "nowhere.png", "../x.png"}) {
        ContractResultLayer* panel = show(answerWith({}, picture));
        EXPECT_TRUE(panel->isPictureMissing()) << (picture ? picture : "(none)");
        EXPECT_NE(harness_.dump(panel).find("not found"), std::string::npos);
    }
}

TEST_F(ContractResultLayerTest, TheBrigadeXPShowsOnlyAfterARenewalAndOnlyOnAHeldBrigade) {
    ContractResultLayer* panel = show(answerWith({entry({4, 12, 201})}));
    // Dumps the panel again at each call, so it sees the state after the latest renewal.
    const auto xpLabel = [&] { return harness_.dump(panel).find("+12 XP") != std::string::npos; };
    EXPECT_FALSE(xpLabel());
    panel->updateAllBrigadeUnderlays();
    EXPECT_TRUE(xpLabel());
    engine::Node* plate = panel->getBrigadePlates().front();
    // The renewed plate has taken the old one's place in the scroll list; a leftover or a double
    // entry would change the count.
    EXPECT_EQ(std::count(panel->getScrollItems().begin(), panel->getScrollItems().end(), plate), 1);
    // The brigade is gone: the plate renews empty, without the label.
    PlayerStatLayer::sharedLayer()->brigades.clear();
    // Closing a brigade's summary triggers the same renewal, now with no brigade 201 to be found.
    engine::NotificationCenter::getInstance()->postNotification("BrigadeSummaryClosed");
    EXPECT_FALSE(xpLabel());
    EXPECT_EQ(panel->getBrigadePlates().size(), 1u);
}

TEST_F(ContractResultLayerTest, CompleteAndTheBackKeyCloseThePanelAndADragScrollsIt) {
    ContractResultLayer* panel = show(answerWith({entry({1, 10})}));
    // Closing takes the panel from its parent, which may hold the last reference. Without this
    // retain, asking for its parent afterwards could touch freed memory.
    panel->retain();
    engine::Node* first = panel->getScrollItems().front();
    const float top = first->getPositionY();
    const engine::Rect area = panel->getTouchArea();
    // A drag that begins left of the column still scrolls it.
    const engine::Point from = panel->convertToWorldSpace({area.origin.x - 40, 200});
    harness_.drag(from, {from.x, from.y + 60}, 4);
    EXPECT_NE(first->getPositionY(), top);
    // Lets the list come to rest after the drag, so the button's position is steady when it is
    // tapped.
    frames(120);
    EXPECT_TRUE(panel->getParent() != nullptr);
    harness_.tap(centre(panel->getScrollItems().back()));
    EXPECT_EQ(panel->getParent(), nullptr);
    panel->release();

    panel = show(answerWith({}));
    panel->retain();
    // The back key has to close the panel just as the button does, so a new panel is shown for it.
    harness_.backKey();
    EXPECT_EQ(panel->getParent(), nullptr);
    panel->release();
}

}  // namespace
}  // namespace contractstest
