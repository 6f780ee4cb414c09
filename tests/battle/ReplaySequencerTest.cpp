// The replay's timing and its rules, run on a board in memory with a manual
// clock; the presenter writes what it is asked to show into a timed trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BattleTestSupport.h"
#include "TableBuilder.h"
#include "battle/ReplayClock.h"
#include "battle/ReplayPresenter.h"
#include "battle/ReplaySequencer.h"
#include "battle/model/AbilityActive.h"
#include "battle/model/CommandID.h"
#include "battle/model/RoundLog.h"

namespace {

using battletest::Table;

// Stands in for real time: nothing runs until a test calls advance, and then each step runs on the
// test's own thread in a fixed order. There is no way to cancel a step, so whatever a stopped
// replay has queued still gets called later; the tests that stop a replay rely on that.
class ManualClock : public ReplayClock {
public:
    // The delay counts from now_, which during a step is that step's own due time. Chained steps
    // therefore add up exactly as written, however large the interval passed to advance.
    void schedule(float delay, std::function<void()> step) override {
        queue_.push_back({now_ + delay, seq_++, std::move(step)});
    }
    // Runs every step due by now + seconds, in time order.
    void advance(double seconds) {
        const double end = now_ + seconds;
        // The earliest entry is looked up afresh on each turn, because a step may schedule more
        // steps, and those run in the same call if they fall due before end.
        for (;;) {
            auto it = std::min_element(queue_.begin(), queue_.end(), [](const Entry& a, const Entry& b) {
                // Steps due at the same time run in the order they were scheduled.
                return a.at != b.at ? a.at < b.at : a.seq < b.seq;
            });
            // Delays arrive as floats, so 0.2 becomes about 0.200000003 and would lie just past an
            // advance(0.2). The small allowance lets such a step run.
            if (it == queue_.end() || it->at > end + 1e-6) break;
            // The entry is moved out and erased before its step is called, since the step may push
            // to queue_ and so invalidate the iterator.
            Entry e = std::move(*it);
            queue_.erase(it);
            // Set before the step runs, so that both the trace's time and any delay scheduled
            // inside the step start from the due time and not from end.
            now_ = e.at;
            e.step();
        }
        // With nothing left to run, time still moves to end, so two calls in a row cover the sum
        // of their intervals.
        now_ = end;
    }
    // Long enough for the replays here, but not endless: a step due later than 1000 s stays
    // queued. The clock also ends 1000 s further on, which is where a second replay in the same
    // test begins.
    void runAll() { advance(1000.0); }
    double now() const { return now_; }

private:
    struct Entry {
        double at;
        long seq;
        std::function<void()> step;
    };
    std::vector<Entry> queue_;
    double now_ = 0.0;
    long seq_ = 0;
};

// Turns each call into one line of text, "time what", which tests then search by substring. A few
// calls also change the board model, because later steps of the replay and the tests' own checks
// read it; the others only leave their line.
class RecordingPresenter : public ReplayPresenter {
public:
    explicit RecordingPresenter(const ManualClock& clock) : clock_(clock) {}

    std::vector<std::string> trace;
    // Floating texts still on show for a unit, as a test wants them reported; a unit without an
    // entry counts as 0.
    std::map<Unit*, int> pending;

    // Time of the first entry starting with what, or -1.
    double at(const std::string& what) const {
        // The first entry containing what decides, wherever in the entry it stands. The number
        // comes from the text before the first space, so it is the time rounded to milliseconds,
        // which also hides the tiny errors of summed float delays.
        for (const auto& t : trace)
            if (t.find(what) != std::string::npos) return std::stod(t.substr(0, t.find(' ')));
        return -1.0;
    }
    // Counts entries, not occurrences, and looks at the whole line including its time. A trailing
    // space in the search text, as in "text 10 ", keeps formation 10 from matching 100.
    int count(const std::string& what) const {
        return static_cast<int>(std::count_if(trace.begin(), trace.end(),
                                              [&](const std::string& t) { return t.find(what) != std::string::npos; }));
    }

    void panToDeploymentArea(int f, int a) override { add("panArea " + n(f) + " " + n(a)); }
    // The unit ids are written as well as the formation's, so a test can tell which units the
    // camera was shown even when the formation is a temporary one.
    void panToFormation(Formation* f) override { add("panFormation " + n(f->getFormationID()) + " units " + ids(f)); }
    void panToUnit(Unit* u) override { add("panUnit " + n(u->gameID)); }
    void panToShowTarget(Formation* f, const ReplayFormationCommand&) override {
        add("panTarget " + n(f->getFormationID()));
    }
    void panToShowPair(Unit* a, Unit* d) override { add("panPair " + n(a->gameID) + " " + n(d->gameID)); }
    void showText(Formation* f, const std::string& t, TextColour c) override {
        add("text " + n(f->getFormationID()) + " " + t + " " + n(c) + " units " + ids(f));
    }
    void showUnitText(Unit* u, const std::string& t, TextColour c) override {
        add("unitText " + n(u->gameID) + " " + t + " " + n(c));
    }
    void playSound(const std::string& s) override { add("sound " + s); }
    void playAcknowledgeSound(int id) override { add("ack " + n(id)); }
    void showZoneOfControl(Formation*) override { add("zoc"); }
    void addGroundMarker(int x, int y, int kind) override { add("marker " + n(x) + "," + n(y) + " " + n(kind)); }
    void removeAllGroundMarkers() override { add("clearMarkers"); }
    int pendingFloatingTexts(Unit* u) override { return pending.count(u) ? pending[u] : 0; }
    // Writes the arrival as delay plus duration, so units meant to arrive together show the same
    // number whatever their own delays.
    void walkUnitIn(Unit* u, UnitFacing f, int tiles, float delay, float duration) override {
        char buf[96];
        std::snprintf(buf, sizeof buf, "walk %d facing %d tiles %d delay %.2f arrive %.2f", u->gameID, f, tiles, delay,
                      delay + duration);
        add(buf);
    }
    void setUnitIdle(Unit* u) override { add("idle " + n(u->gameID)); }
    // Sets the facing on the unit itself, so tests can check getFacing after the replay as well as
    // the trace.
    void turnUnit(Unit* u, UnitFacing f) override {
        u->setFacingOnly(f);
        add("turn " + n(u->gameID) + " " + n(f));
    }
    // Moves the formation on the board too; without this the units would keep their old tiles and
    // the checks on getX and getY would fail.
    void moveFormation(Formation* f, int x, int y, int mode, float) override {
        f->moveFormation(x, y);
        add("move " + n(f->getFormationID()) + " " + n(x) + "," + n(y) + " mode " + n(mode));
    }
    // Only recorded: unlike turnUnit and moveFormation it leaves the model as it was.
    void wheelFormation(Formation* f, UnitFacing facing) override {
        add("wheel " + n(f->getFormationID()) + " " + n(facing));
    }
    void flipFormation(Formation* f) override { add("flip " + n(f->getFormationID())); }
    // Leaves health alone, in contrast to damageUnit, which does reduce it.
    void reduceDoTHealth(Unit* u, int d) override { add("dot " + n(u->gameID) + " " + n(d)); }
    void showCombatMask(Unit* a, Unit* d) override { add("mask " + n(a->gameID) + " " + n(d->gameID)); }
    void hideCombatMask() override { add("hideMask"); }
    void playAttack(Unit* u, Unit* t) override { add("attack " + n(u->gameID) + " " + n(t->gameID)); }
    void damageUnit(Unit* u, int d, int anim) override {
        u->reduceHealth(d);
        add("damage " + n(u->gameID) + " " + n(d) + " anim " + n(anim));
    }
    void shake(float) override { add("shake"); }
    void blinkUnit(Unit* u) override { add("blink " + n(u->gameID)); }
    void removeKilledUnit(Unit* u) override {
        u->markOccupancy(true);
        add("remove " + n(u->gameID));
    }
    void updateDoodads() override { add("doodads"); }
    void preExecute(AbilityActive* a) override { add("pre " + a->className); }
    // The target may be null, which is written as "none".
    void executeOnUnit(AbilityActive* a, Unit* t, const RT::Hashtable&) override {
        add("executeOnUnit " + a->className + " " + n(a->owner->gameID) + " on " + (t ? n(t->gameID) : "none"));
    }
    void executeOnPosition(AbilityActive* a, int x, int y, const RT::Hashtable&) override {
        add("executeOnPosition " + a->className + " " + n(x) + "," + n(y));
    }
    void postExecute(AbilityActive* a) override { add("post " + a->className); }
    void replayEnded() override { add("ended"); }

private:
    static std::string n(int v) { return std::to_string(v); }
    // Ids are joined by commas in the order getUnits gives, so the text also checks the order of
    // the units.
    static std::string ids(Formation* f) {
        std::string out;
        for (Unit* u : f->getUnits()) out += (out.empty() ? "" : ",") + n(u->gameID);
        return out;
    }
    // The space after the time is what at() cuts on. The buffer has room for it up to ten digits
    // before the point.
    void add(const std::string& what) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.3f ", clock_.now());
        trace.push_back(buf + what);
    }
    const ManualClock& clock_;
};

// Step tables as the server writes them.
Table step(int type) { return Table().i(0, type); }
Table moveTo(int x, int y) { return step(ReplaySubCommandMove).i(1, x).i(2, y); }
Table buffAdd(int unit, int buff) { return step(ReplaySubCommandBuffAdd).i(27, unit).i(18, buff).i(19, 1); }
// Key 12 holds the damage to the defender. Key 30 is written only when there is a lead ability, so
// an empty argument gives a step without that key. The side defaults to 2; the test of an unshown
// pair passes 3.
Table pair(int attacker, int defender, int dmgDef, const std::string& ability = "", int side = 2) {
    Table t = step(ReplaySubCommandCombatPairsData).i(3, attacker).i(4, defender).i(5, 1).i(6, side).i(12, dmgDef);
    if (!ability.empty()) t.s(30, ability);
    return t;
}
// Steps are keyed from 1 in list order, so the order of the braces is the order in which the steps
// are numbered in the log.
Table steps(std::initializer_list<Table> list) {
    Table t;
    int k = 1;
    for (const Table& s : list) t.h(k++, s);
    return t;
}
// Only the keys every such command needs; tests chain further ones, such as 4 and 5 for x and y, 6
// for a unit and 8 for an ability, onto the result.
Table command(int formation, int cmd, const Table& subs) { return Table().i(1, formation).i(2, cmd).h(3, subs); }

class ReplaySequencerTest : public battletest::BoardTest {
protected:
    ReplaySequencerTest() : BoardTest(10, 10), presenter_(clock_), replay_(board(), clock_, presenter_) {}

    // start does its first work before it returns, at the clock's current time: an empty log has
    // already written "ended" by then.
    void play(const Table& log) { replay_.start(RoundLog::read(log)); }
    // The id is set by hand because the log's commands name formations by it, in their key 1.
    Formation* formationAt(int id, int kind, int faction, std::initializer_list<std::pair<int, int>> tiles) {
        Formation* f = makeFormation(kind, faction, tiles);
        f->setFormationID(id);
        return f;
    }

    // The declaration order matters: presenter_ keeps a reference to clock_, and replay_ is built
    // from both, so they must be constructed before it and destroyed after it.
    ManualClock clock_;
    RecordingPresenter presenter_;
    ReplaySequencer replay_;
};

// Follows one move through its whole timeline: pan at 0, text at 0.2, move at 0.6, idle 0.41 s
// later at 1.01 and the end 0.7 s after that, at 1.71.
TEST_F(ReplaySequencerTest, WorkedMoveTakesItsTimesAndEndsTheReplay) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Unit* u = f->getAnchor();
    // {1: {1: 10, 2: 1, 3: {1: {0: 0, 17: {1: {1: 3, 2: 2}}}, 2: {0: 1, 1: 3, 2: 2}, 3: {0: 3}}, 4: 3, 5: 2}}
    Table path = Table().h(1, Table().i(1, 3).i(2, 2));
    play(Table().h(1, command(10, CommandIDMove, steps({step(0).h(17, path), moveTo(3, 2), step(3)})).i(4, 3).i(5, 2)));
    clock_.runAll();
    EXPECT_DOUBLE_EQ(presenter_.at("panFormation 10"), 0.0);
    EXPECT_NEAR(presenter_.at("text 10 "), 0.2, 1e-6);
    EXPECT_NEAR(presenter_.at("move 10 3,2 mode 2"), 0.6, 1e-6);
    EXPECT_NEAR(presenter_.at("idle"), 1.01, 1e-6);
    EXPECT_NEAR(presenter_.at("ended"), 1.71, 1e-5);
    EXPECT_EQ(presenter_.count("ended"), 1);
    // The reached tile is movement; the planned path beyond it would be blocked.
    EXPECT_EQ(presenter_.count("marker 3,2 7"), 1);
    EXPECT_EQ(presenter_.count("marker 3,2 8"), 0);
    EXPECT_EQ(u->getX(), 3);
    EXPECT_EQ(u->getY(), 2);
}

// The clock is never advanced here, so the end has to come from within start itself, even with a
// formation standing on the board.
TEST_F(ReplaySequencerTest, EmptyLogEndsAtOnce) {
    formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    play(Table());
    EXPECT_EQ(presenter_.trace, std::vector<std::string>{"0.000 ended"});
}

// All units walk at 0.4 s a tile and arrive together, so the nearer ones set off later. The far
// unit has 5 tiles and leaves at 0.40, arriving at 0.40 + 5 * 0.4 = 2.40; the near one has 3 and
// leaves at 1.20, arriving at 1.20 + 3 * 0.4 = 2.40.
TEST_F(ReplaySequencerTest, BrigadesEnterByFactionThenAreaAndWalkInTogether) {
    // Faction 2's brigade, listed first, waits for both of faction 1's.
    Unit* late = makeUnit(battletest::kInfantry, 2, 4, 8, UnitFacingNorthEast);
    late->deploymentIndex = 1;
    Unit* far = makeUnit(battletest::kInfantry, 1, 5, 5, UnitFacingSouthWest);
    Unit* near = makeUnit(battletest::kInfantry, 1, 6, 3, UnitFacingSouthWest);
    // Sharing faction and index makes these two one brigade, which is why they must walk in under
    // a single pan.
    far->deploymentIndex = near->deploymentIndex = 2;
    Unit* first = makeUnit(battletest::kInfantry, 1, 1, 1, UnitFacingSouthWest);
    first->deploymentIndex = 1;
    play(Table());
    clock_.runAll();
    EXPECT_DOUBLE_EQ(presenter_.at("panArea 1 1"), 0.0);
    const double second = presenter_.at("panArea 1 2");
    const double walk = second + 1.4;
    EXPECT_NEAR(presenter_.at("walk " + std::to_string(far->gameID)), walk, 1e-5);
    EXPECT_EQ(presenter_.count("walk " + std::to_string(far->gameID) + " facing 2 tiles 5 delay 0.40 arrive 2.40"), 1);
    EXPECT_EQ(presenter_.count("walk " + std::to_string(near->gameID) + " facing 2 tiles 3 delay 1.20 arrive 2.40"), 1);
    EXPECT_NEAR(presenter_.at("panArea 2 1"), walk + 2.8, 1e-5);
    EXPECT_GT(presenter_.at("ended"), presenter_.at("panArea 2 1"));
    // Each unit's index is back at 0 once its brigade has entered.
    for (Unit* u : {late, far, near, first}) EXPECT_EQ(u->deploymentIndex, 0);
}

// Three commands, each putting a buff before a different kind of step: a move shows it, a
// stand-ground step drops it, and a death's data step applies it.
TEST_F(ReplaySequencerTest, AccumulatedBuffsShowWithTheNextVisibleStepOrAreDropped) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Formation* g = formationAt(11, battletest::kInfantry, 1, {{6, 6}});
    Formation* foe = formationAt(12, battletest::kInfantry, 2, {{8, 8}});
    Unit* a = f->getAnchor();
    Unit* b = g->getAnchor();
    Unit* c = foe->getAnchor();
    play(Table()
             .h(1, command(10, CommandIDMove, steps({buffAdd(a->gameID, 5), moveTo(3, 2), step(3)})))
             .h(2, command(11, CommandIDStandGround, steps({buffAdd(b->gameID, 6), step(2)})))
             .h(3, command(12, CommandIDStandGround,
                           steps({step(10), step(11).i(16, c->gameID), buffAdd(a->gameID, 7), step(11).i(16, b->gameID),
                                  step(12)}))));
    // As the move starts, not before.
    clock_.advance(0.59);
    // The clock stands at 0.59, just short of the move at 0.6; the next 0.02 s carries it past.
    EXPECT_EQ(a->getBuff(5), nullptr);
    clock_.advance(0.02);
    EXPECT_NE(a->getBuff(5), nullptr);
    clock_.runAll();
    // Before a stand-ground step: dropped.
    EXPECT_EQ(b->getBuff(6), nullptr);
    // Between the deaths' data steps: applied 0.8 s after the blink starts.
    EXPECT_NE(a->getBuff(7), nullptr);
    // One blink for each of the two death steps. The first belongs to c, so the time that at()
    // finds for "blink" can be compared with c's removal.
    EXPECT_EQ(presenter_.count("blink"), 2);
    EXPECT_NEAR(presenter_.at("remove " + std::to_string(c->gameID)) - presenter_.at("blink"), 2.0, 1e-5);
    EXPECT_EQ(c->getHealth(), 0);
    // The unit is read after its removal, so the test needs the object to outlive its place in the
    // formation.
    EXPECT_EQ(c->getFormation(), nullptr);
    EXPECT_EQ(presenter_.count("ended"), 1);
}

// Each pair's damage time is built from the one before: a wait that depends on the lead ability
// and the attacker, then 1.015 s to resolve. The pending map stays empty, so no floating text adds
// to that.
TEST_F(ReplaySequencerTest, PairsWaitByLeadAbilityAndResolveByPendingTexts) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Formation* foe = formationAt(12, battletest::kInfantry, 2, {{3, 4}, {4, 4}});
    const int a = f->getAnchor()->gameID;
    const int d1 = foe->getUnits()[0]->gameID;
    const int d2 = foe->getUnits()[1]->gameID;
    play(Table().h(1, command(10, CommandIDAdvance,
                              steps({step(7), pair(a, d1, 2, "AblCharge"), pair(a, d2, 1, "AblCharge"), pair(d1, a, 1),
                                     step(9)}))));
    clock_.runAll();
    // Command at 0.6; the mask and the attacks, then 0.6 s to the first set-up.
    const double setup = 0.6 + 0.6;
    EXPECT_NEAR(presenter_.at("mask"), 0.6, 1e-5);
    EXPECT_NEAR(presenter_.at("damage " + std::to_string(d1) + " 2"), setup + 0.4, 1e-5);
    // Same attacker after a charge: no wait.
    EXPECT_NEAR(presenter_.at("damage " + std::to_string(d2) + " 1"), setup + 0.4 + 1.0 + 0.015, 1e-5);
    // Another attacker without a lead ability waits 1.6 s.
    const double third = setup + 0.4 + 2 * 1.015 + 1.6;
    // In numbers: 1.2 + 0.4 + 2.03 + 1.6 = 5.23, and the mask goes at 6.245.
    EXPECT_NEAR(presenter_.at("damage " + std::to_string(a) + " 1"), third, 1e-5);
    EXPECT_NEAR(presenter_.at("hideMask"), third + 1.015, 1e-5);
}

TEST_F(ReplaySequencerTest, PairResolveTable) {
    struct Case {
        const char* name;
        // Goes into key 8 as bits. In the cases below 0x3 shows Stunned and suppresses Tired, 0x9
        // shows neither, and 0x20 shows Swimming.
        int status;
        // 1 gives "Flanked (Side)", 2 gives "Flanked (Back)" and 0 no flank text. The text does
        // not depend on damage, as the fourth case has none.
        int flank;
        int dmgDef;
        int dmgAtt;
        // A heavy hit shakes the screen only if it also does damage: with 0 damage the same flag
        // leaves neither a shake nor a damage entry.
        bool heavyDef;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"stunned wins over tired", 0x3, 0, 1, 0, false, {"Stunned"}, {"Tired"}},
        {"no-text bit hides status", 0x9, 0, 1, 0, false, {}, {"Tired", "Stunned"}},
        {"swimming", 0x20, 2, 1, 0, false, {"Swimming", "Flanked (Back)"}, {}},
        {"no damage never shakes", 0, 1, 0, 0, true, {"Flanked (Side)"}, {"damage", "shake"}},
        {"heavy hit with damage shakes", 0, 0, 3, 0, true, {"shake", "anim 2"}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The trace is emptied for each case but the clock runs on, so these cases check counts
        // and not times.
        presenter_.trace.clear();
        Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
        Formation* foe = formationAt(12, battletest::kInfantry, 2, {{3, 4}});
        Table p = pair(f->getAnchor()->gameID, foe->getAnchor()->gameID, k.dmgDef)
                      .i(8, k.status)
                      .i(9, k.flank)
                      .i(10, k.heavyDef ? 1 : 0)
                      .i(13, k.dmgAtt);
        play(Table().h(1, command(10, CommandIDAdvance, steps({step(7), p, step(9)}))));
        clock_.runAll();
        // Exactly one entry must match, so a text shown twice fails as surely as a missing one.
        for (const auto& e : k.expected) EXPECT_EQ(presenter_.count(e), 1) << e;
        for (const auto& e : k.absent) EXPECT_EQ(presenter_.count(e), 0) << e;
        // The next case puts new formations on the same tiles under the same ids 10 and 12, so the
        // old ones must be gone first. This comes after runAll, when the case's steps have been
        // played and no longer need the units.
        for (Formation* x : {f, foe}) {
            // Loops over a copy, because removing a unit may change the list being walked.
            for (Unit* u : std::vector<Unit*>(x->getUnits())) {
                u->markOccupancy(true);
                board().removeUnit(u);
            }
            board().removeFormation(x);
        }
    }
}

// A pair with side 3 leaves no damage entry for its 4 points, yet the buff collected before it
// must still reach the unit, or the board would drift from the log.
TEST_F(ReplaySequencerTest, UnshownPairStillAppliesItsBuffs) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Formation* foe = formationAt(12, battletest::kInfantry, 2, {{3, 4}});
    Unit* d = foe->getAnchor();
    play(Table().h(1, command(10, CommandIDAdvance,
                              steps({step(7), buffAdd(d->gameID, 8), pair(f->getAnchor()->gameID, d->gameID, 4, "", 3),
                                     step(9)}))));
    clock_.runAll();
    EXPECT_NE(d->getBuff(8), nullptr);
    EXPECT_EQ(presenter_.count("damage"), 0);
    EXPECT_EQ(presenter_.count("ended"), 1);
}

// Two units use the ability one after the other within one command. Pre and post enclose the whole
// chain, while executeOnUnit runs for each user; the buff between the two uses is applied without
// breaking the chain.
TEST_F(ReplaySequencerTest, ChainedUsesRunPreAndPostExecuteOnce) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}, {4, 3}});
    Unit* a = f->getUnits()[0];
    Unit* b = f->getUnits()[1];
    for (Unit* u : {a, b}) u->addAbility(Ability::createWithTemplate("AblWarcry"));
    // Called after the abilities are added to the units, so that the formation's lists are built
    // with them in.
    f->rebuildAbilityLists();
    Table use1 = step(ReplaySubCommandUseAbility).i(32, a->gameID);
    Table use2 = step(ReplaySubCommandUseAbility).i(32, b->gameID);
    play(Table().h(1, command(10, CommandIDUseAbility, steps({use1, buffAdd(b->gameID, 9), use2}))
                          .i(6, a->gameID)
                          .s(8, "AblWarcry")));
    clock_.runAll();
    EXPECT_EQ(presenter_.count("pre AblWarcry"), 1);
    EXPECT_EQ(presenter_.count("executeOnUnit AblWarcry " + std::to_string(a->gameID)), 1);
    EXPECT_EQ(presenter_.count("executeOnUnit AblWarcry " + std::to_string(b->gameID)), 1);
    EXPECT_EQ(presenter_.count("post AblWarcry"), 1);
    // A presentation shorter than 0.6 s still waits 0.6 s.
    EXPECT_NEAR(presenter_.at("post") - presenter_.at("executeOnUnit AblWarcry " + std::to_string(b->gameID)), 0.6,
                1e-5);
    EXPECT_NE(b->getBuff(9), nullptr);
    // The chain flag must be down again after the post step.
    EXPECT_FALSE(replay_.abilityChainRunning());
}

// Stops at 1.5 s, after the mask at 0.6 and before any damage. The queued steps are still called
// by runAll and must do nothing: neither the 4 damage nor the death written later in the log may
// reach the unit.
TEST_F(ReplaySequencerTest, FastForwardDuringAnExchangeChangesNothingMore) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Formation* foe = formationAt(12, battletest::kInfantry, 2, {{3, 4}});
    Unit* d = foe->getAnchor();
    play(Table().h(1, command(10, CommandIDAdvance,
                              steps({step(7), pair(f->getAnchor()->gameID, d->gameID, 4), step(9), step(10),
                                     step(11).i(16, d->gameID), step(12)}))));
    clock_.advance(1.5);
    ASSERT_EQ(presenter_.count("mask"), 1);
    replay_.stop();
    // A copy, not a reference, so entries added later show up as a difference.
    const auto before = presenter_.trace;
    clock_.runAll();
    EXPECT_EQ(presenter_.trace, before);
    EXPECT_EQ(d->getHealth(), 10);
}

// The cut at 0.3 s falls between the text at 0.2 and the move at 0.6, so the first replay's next
// step is still queued when the second starts. It must not run there, and the single "ended" is
// the second replay's.
TEST_F(ReplaySequencerTest, CutReplayDoesNotReviveInTheNext) {
    formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    play(Table().h(1, command(10, CommandIDMove, steps({moveTo(3, 2), step(3)}))));
    clock_.advance(0.3);
    replay_.stop();
    play(Table());
    clock_.runAll();
    EXPECT_EQ(presenter_.count("move"), 0);
    EXPECT_EQ(presenter_.count("ended"), 1);
}

// A pre step that has run must be matched by exactly one post step even if the replay is stopped
// between them. The check holds whether post comes inside stop or later, but a stopped replay must
// not report its end.
TEST_F(ReplaySequencerTest, CutAbilityStillRunsPostExecute) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Unit* a = f->getAnchor();
    a->addAbility(Ability::createWithTemplate("AblWarcry"));
    f->rebuildAbilityLists();
    play(Table().h(1,
                   command(10, CommandIDUseAbility, steps({step(ReplaySubCommandUseAbility).i(32, a->gameID), step(2)}))
                       .i(6, a->gameID)
                       .s(8, "AblWarcry")));
    clock_.advance(0.7);
    ASSERT_EQ(presenter_.count("pre AblWarcry"), 1);
    replay_.stop();
    clock_.runAll();
    EXPECT_EQ(presenter_.count("post AblWarcry"), 1);
    EXPECT_EQ(presenter_.count("ended"), 0);
}

TEST_F(ReplaySequencerTest, UnknownFormationsAndUnitsAreSkippedAndTheNextCommandsPlay) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Unit* a = f->getAnchor();
    Formation* lone = formationAt(11, battletest::kInfantry, 1, {{6, 6}});
    lone->getAnchor()->setFacingOnly(UnitFacingSouthEast);
    // Each command fails at a different point: the first names no known formation, the second a
    // known formation but an unknown unit 777, the third a known unit without the ability, and the
    // fourth only has an unknown unit in one death step.
    play(Table()
             .h(1, command(99, CommandIDMove, steps({moveTo(3, 2)})))
             .h(2, Table().i(1, 10).i(2, CommandIDDamageOverTime).i(4, 3).i(6, 777))
             .h(3, command(11, CommandIDUseAbility,
                           steps({step(ReplaySubCommandUseAbility).i(32, lone->getAnchor()->gameID)}))
                       .s(8, "AblWarcry"))
             .h(4, command(10, CommandIDStandGround, steps({step(11).i(16, 555), step(12), step(2)}))));
    clock_.runAll();
    // The two unknown commands go without a pan, a text or a moment's wait.
    EXPECT_EQ(presenter_.count("move"), 0);
    EXPECT_EQ(presenter_.count("dot"), 0);
    EXPECT_EQ(presenter_.count("panUnit"), 0);
    EXPECT_EQ(presenter_.count("99"), 0);
    // The first entry belongs to the third command and still has time 0.000, which proves that the
    // two before it took no time at all.
    EXPECT_EQ(presenter_.trace.front(), "0.000 panFormation 11 units " + std::to_string(lone->getAnchor()->gameID));
    // The use of an ability the unit lacks shows its command and nothing else.
    EXPECT_GE(presenter_.at("text 11 "), 0.0);
    EXPECT_EQ(presenter_.count("pre"), 0);
    EXPECT_EQ(lone->getAnchor()->getFacing(), UnitFacingSouthEast);
    // The last command plays on; its death of an unknown unit is passed over.
    EXPECT_GT(presenter_.at("panFormation 10"), presenter_.at("text 11 "));
    EXPECT_GT(presenter_.at("text 10 "), presenter_.at("panFormation 10"));
    EXPECT_EQ(presenter_.count("blink"), 0);
    EXPECT_EQ(presenter_.count("remove"), 0);
    EXPECT_EQ(a->getHealth(), 10);
    EXPECT_EQ(presenter_.count("ended"), 1);
    EXPECT_GT(presenter_.at("ended"), presenter_.at("text 10 "));
}

// The round log carries a join's facing in the command's x and y.
TEST_F(ReplaySequencerTest, JoinTurnsEveryUnitToTheCommandsFacingAndARefusedOneStandsAlone) {
    // The anchor and the joiner are infantry and the third unit an archer; the joiner ends in
    // formation 10 and the archer must end in a formation other than that.
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Formation* g = formationAt(11, battletest::kInfantry, 1, {{4, 3}});
    Formation* h = formationAt(12, battletest::kArcher, 1, {{5, 3}});
    Unit* anchor = f->getAnchor();
    Unit* joiner = g->getAnchor();
    Unit* refused = h->getAnchor();
    // Keys 4 and 5 hold the direction (0, 1) here and not a tile; it stands for south-west, which
    // the trace writes as 2. Keys 6 and 7 hold the joining units.
    play(Table().h(1, Table()
                          .i(1, 10)
                          .i(2, CommandIDForm)
                          .i(4, 0)
                          .i(5, 1)
                          .i(6, joiner->gameID)
                          .i(7, refused->gameID)
                          .h(3, steps({step(ReplaySubCommandJoinStart)}))));
    clock_.runAll();
    EXPECT_EQ(joiner->getFormation(), f);
    // Asserted first because a null formation would also differ from f and slip through the next
    // check.
    ASSERT_NE(refused->getFormation(), nullptr);
    EXPECT_NE(refused->getFormation(), f);
    for (Unit* u : {anchor, joiner, refused}) EXPECT_EQ(u->getFacing(), UnitFacingSouthWest) << u->gameID;
    EXPECT_EQ(presenter_.count("turn " + std::to_string(anchor->gameID) + " 2"), 1);
    // A turn to facing -1 would end its entry in " -1", so no unit may have been turned to an
    // invalid direction on the way to the right one.
    for (const auto& t : presenter_.trace) {
        if (t.find(" turn ") == std::string::npos) continue;
        EXPECT_EQ(t.find(" -1"), std::string::npos) << t;
    }
    EXPECT_EQ(presenter_.count("ended"), 1);
}

// A form command is shown over the line it makes: the acting formation and
// the joining units, sorted by tile, while each keeps its own formation.
TEST_F(ReplaySequencerTest, FormCommandPansAndSpeaksOverTheLineItMakes) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{4, 3}});
    Formation* g = formationAt(11, battletest::kInfantry, 1, {{3, 3}});
    Formation* h = formationAt(12, battletest::kInfantry, 1, {{5, 3}});
    // The expected order is by x: 3, 4, 5. The acting formation's unit thus stands in the middle,
    // although the command names it first.
    const std::string line = std::to_string(g->getAnchor()->gameID) + "," + std::to_string(f->getAnchor()->gameID) +
                             "," + std::to_string(h->getAnchor()->gameID);
    play(Table().h(1, Table()
                          .i(1, 10)
                          .i(2, CommandIDForm)
                          .i(4, 0)
                          .i(5, 1)
                          .i(6, g->getAnchor()->gameID)
                          .i(7, h->getAnchor()->gameID)
                          .h(3, steps({step(2)}))));
    // Stops as the text appears, before any later step, so the checks below see the board while
    // the command is only being announced.
    clock_.advance(0.2);
    // The line is shown under the formation id -1, while the real formations keep 10, 11 and 12.
    EXPECT_EQ(presenter_.trace.front(), "0.000 panFormation -1 units " + line);
    const double spoken = presenter_.at("text -1 ");
    EXPECT_NEAR(spoken, 0.2, 1e-6);
    // One match is the pan and the other the text, so both were given the same units in the same
    // order.
    EXPECT_EQ(presenter_.count("units " + line), 2);
    EXPECT_EQ(presenter_.count("text 10"), 0);
    EXPECT_EQ(presenter_.count("ack"), 1);
    EXPECT_EQ(g->getAnchor()->getFormation(), g);
    EXPECT_EQ(h->getAnchor()->getFormation(), h);
    EXPECT_EQ(f->getUnitCount(), 1u);
    clock_.runAll();
    EXPECT_EQ(presenter_.count("ended"), 1);
}

// Each unit of an entering brigade walks in along the chosen unit's facing but
// turns to its own; the north edge's area turns every unit south-west.
TEST_F(ReplaySequencerTest, EnteringUnitsTurnToTheirOwnEntryFacing) {
    Unit* chosen = makeUnit(battletest::kInfantry, 1, 2, 4, UnitFacingSouthEast);
    Unit* other = makeUnit(battletest::kInfantry, 1, 5, 2, UnitFacingSouthWest);
    chosen->deploymentIndex = other->deploymentIndex = 3;
    Unit* north1 = makeUnit(battletest::kInfantry, 2, 6, 7, UnitFacingSouthEast);
    Unit* north2 = makeUnit(battletest::kInfantry, 2, 7, 6, UnitFacingNorthEast);
    north1->deploymentIndex = north2->deploymentIndex = 50001;
    play(Table());
    clock_.runAll();
    // Along facing 3 the distance is the unit's x, 5. Had it walked along its own south-west
    // facing, the distance would have been its y, 2.
    EXPECT_EQ(presenter_.count("walk " + std::to_string(other->gameID) + " facing 3 tiles 5"), 1);
    EXPECT_EQ(chosen->getFacing(), UnitFacingSouthEast);
    EXPECT_EQ(other->getFacing(), UnitFacingSouthWest);
    // Neither unit of this brigade was created facing south-west, so the result can only come from
    // the entry.
    EXPECT_EQ(north1->getFacing(), UnitFacingSouthWest);
    EXPECT_EQ(north2->getFacing(), UnitFacingSouthWest);
    EXPECT_EQ(presenter_.count("walk " + std::to_string(north2->gameID) + " facing 2 tiles 6"), 1);
}

// A lone caster turns to its target with the idle animation, whatever ran.
TEST_F(ReplaySequencerTest, AbilityUserTurnsToItsTargetWithTheIdleAnimation) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Unit* a = f->getAnchor();
    a->addAbility(Ability::createWithTemplate("AblBombard"));
    f->rebuildAbilityLists();
    // Starts the unit with another facing and another animation than those expected, so neither
    // check can pass by chance.
    a->setFacingWithAnim(UnitFacingNorthEast, UnitAnimWalk);
    play(Table().h(1, command(10, CommandIDUseAbility, steps({step(ReplaySubCommandUseAbility).i(32, a->gameID)}))
                          .i(4, 3)
                          .i(5, 7)
                          .s(8, "AblBombard")));
    clock_.runAll();
    ASSERT_EQ(presenter_.count("executeOnPosition AblBombard 3,7"), 1);
    // The target (3, 7) lies straight along growing y from (3, 3), which is south-west.
    EXPECT_EQ(a->getFacing(), UnitFacingSouthWest);
    EXPECT_EQ(a->getCurrentAnim(), UnitAnimIdle);
}

// The deaths end with the doodads made solid or translucent anew.
TEST_F(ReplaySequencerTest, DoodadsAreUpdatedAfterTheDeadLeaveTheBoard) {
    Formation* f = formationAt(10, battletest::kInfantry, 1, {{3, 3}});
    Formation* foe = formationAt(12, battletest::kInfantry, 2, {{3, 4}});
    const int dead = foe->getAnchor()->gameID;
    play(Table().h(1, command(10, CommandIDStandGround, steps({step(10), step(11).i(16, dead), step(12)}))));
    clock_.runAll();
    // Asserted before the search, so that the doodads iterator is known to point at an entry. If
    // the removal were missing, removed would be the end and the comparison would fail.
    ASSERT_EQ(presenter_.count("doodads"), 1);
    const auto removed = std::find_if(presenter_.trace.begin(), presenter_.trace.end(),
                                      [&](const std::string& t) { return t.find("remove ") != std::string::npos; });
    const auto doodads = std::find_if(presenter_.trace.begin(), presenter_.trace.end(),
                                      [](const std::string& t) { return t.find("doodads") != std::string::npos; });
    EXPECT_LT(removed, doodads);
    EXPECT_EQ(f->getAnchor()->getHealth(), 10);
}

}  // namespace
