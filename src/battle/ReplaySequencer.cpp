/*
 * Plays back a round's log on the board as a timed chain: brigades walk in, then the logged
 * commands run in order, step by step. A stage acts through the board and the presenter, then
 * schedules its successor on the clock, so control moves through callbacks rather than one loop.
 * The current command and step stay at the front of commands_ and its subCommands, where the
 * stages read them. Buff steps, combat pairs and killed units are collected first and played by a
 * later step. start() resets this state and invalidates steps still waiting from an earlier run.
 */
#include "battle/ReplaySequencer.h"

#include <algorithm>
#include <set>

#include "app/Localization.h"
#include "app/TextUtils.h"
#include "battle/ReplayClock.h"
#include "battle/ReplayPresenter.h"
#include "battle/model/AbilityActiveTargetDirection.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/model/AbilityActiveTargetUnit.h"
#include "battle/model/BattleBoard.h"
#include "battle/model/Buff.h"
#include "battle/model/CommandID.h"
#include "battle/model/Formation.h"
#include "battle/model/FormationFake.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/Unit.h"
#include "engine/Platform.h"

namespace {

constexpr float kCommandPan = 0.2f;
// Seconds per tile, used both for the walking time and for the wait before the next brigade, so
// the two stay in step when it changes.
constexpr float kWalkPerTile = 0.4f;
constexpr int kNorthEdgeArea = 50001;
constexpr std::size_t kMaxCommandTextLength = 254;

std::string localized(const char* key) { return Localization()("BattleScene", key, nullptr); }

bool isBuffStep(int type) { return type == ReplaySubCommandBuffAdd || type == ReplaySubCommandBuffRemove; }

// Returns null for a command without a text of its own. Ability use is handled before this is
// called, so a null here ends up as the "Unknown CommandID" text.
const char* commandKey(int command) {
    switch (command) {
        case CommandIDStandGround: return "StandGround";
        case CommandIDMove: return "Move";
        case CommandIDWheel: return "Wheeling";
        case CommandIDFlip: return "Flip";
        case CommandIDAdvance: return "Advance";
        case CommandIDPursue: return "Pursue";
        case CommandIDForm: return "Form";
        case CommandIDBreak: return "Break";
        default: return nullptr;
    }
}

enum class Target { None, Self, Unit, Tile, Direction };

// A null ability gives None, because dynamic_cast of a null pointer yields null; callers rely on
// this and pass lookup results straight in.
Target targetOf(const Ability* ability) {
    if (dynamic_cast<const AbilityActiveTargetSelf*>(ability)) return Target::Self;
    if (dynamic_cast<const AbilityActiveTargetUnit*>(ability)) return Target::Unit;
    if (dynamic_cast<const AbilityActiveTargetTile*>(ability)) return Target::Tile;
    if (dynamic_cast<const AbilityActiveTargetDirection*>(ability)) return Target::Direction;
    return Target::None;
}

}  // namespace

ReplaySequencer::ReplaySequencer(BattleBoard& board, ReplayClock& clock, ReplayPresenter& presenter)
    : board_(board), clock_(clock), presenter_(presenter) {}

ReplaySequencer::~ReplaySequencer() = default;

// Raising generation_ first makes callbacks queued by a previous run drop out in after(). The
// log's commands are copied, since playback erases them as it goes, and deployment starts within
// this call.
void ReplaySequencer::start(const RoundLog& log) {
    ++generation_;
    running_ = true;
    stopped_ = false;
    chainRunning_ = false;
    commands_ = log.commands;
    accumulated_.clear();
    pairs_.clear();
    struck_.clear();
    killed_.clear();
    lastCombatAttackerID_ = -1;
    lastCombatAbility_.clear();
    replayBrigadeDeployment();
}

// Schedules a step tied to the current run. The generation is captured now and compared when the
// clock fires, so a step queued before a later start() does nothing instead of acting on the new
// run's commands.
void ReplaySequencer::after(float delay, Step step) {
    const int generation = generation_;
    clock_.schedule(delay, [this, generation, step = std::move(step)] {
        if (generation != generation_ || !live()) return;
        step();
    });
}

// Finishes the current step, at once or after a delay. With no delay the front step is erased
// before this returns, so references into that step are dangling afterwards and callers must make
// this their last action.
void ReplaySequencer::next(float delay) {
    if (delay <= 0.0f) {
        endReplayFormationSubCommands();
        return;
    }
    after(delay, [this] { endReplayFormationSubCommands(); });
}

Unit* ReplaySequencer::unitWithGameID(int gameID) const { return board_.getUnitWithGameID(gameID); }

// Compares pointers without dereferencing the unit. Used after a delay, when a unit kept alive by
// a RefPtr may have left the board in the meantime.
bool ReplaySequencer::onBoard(const Unit* unit) const {
    const auto& units = board_.getUnitArray();
    return unit && std::find(units.begin(), units.end(), unit) != units.end();
}

// Looked up by ID on each call rather than stored, because a formation can vanish or change its ID
// between two timed steps. The result can be null.
Formation* ReplaySequencer::commandFormation() const {
    return commands_.empty() ? nullptr : board_.getFormationWithID(commands_.front().formationID);
}

// The longest queue of floating texts on one unit, not the sum. Queues of 2, 3 and 1 give 3, and
// callers multiply this by a time per text to wait until the texts have been read.
int ReplaySequencer::maxPendingTexts() const {
    int n = 0;
    for (Unit* u : board_.getUnitArray()) n = std::max(n, presenter_.pendingFloatingTexts(u));
    return n;
}

// A null formation is ignored, which lets delayed callers pass commandFormation() directly.
void ReplaySequencer::text(Formation* formation, const char* key, bool red) {
    if (formation) presenter_.showText(formation, localized(key), red ? ReplayPresenter::Red : ReplayPresenter::White);
}

// Builds a temporary formation of the current members plus the one or two units about to join, so
// that the camera and the command text can address the future line before the join happens. The
// caller owns the reference, and the result is null when creation fails.
engine::RefPtr<FormationFake> ReplaySequencer::formingLine() const {
    const ReplayFormationCommand& c = commands_.front();
    engine::RefPtr<FormationFake> line(FormationFake::create(&board_, -1));
    if (!line) return line;
    auto add = [&](Unit* u) {
        // The joining unit may already be a member, so duplicates are filtered out by pointer.
        const auto& held = line->getUnits();
        if (u && std::find(held.begin(), held.end(), u) == held.end()) line->addUnit(u);
    };
    if (Formation* formation = commandFormation())
        for (Unit* u : formation->getUnits()) add(u);
    add(unitWithGameID(c.unitGameID));
    if (c.secondUnitGameID >= 1) add(unitWithGameID(c.secondUnitGameID));
    return line;
}

// --- deployment ---

void ReplaySequencer::replayBrigadeDeployment() {
    if (!live()) return;
    Unit* chosen = nullptr;
    // Picks the lowest faction, then the lowest deployment index in it. With (faction 1, index 2),
    // (0, 5) and (0, 3) the last one wins. Index 0 means there is nothing to deploy, and once no
    // candidate is left the commands begin.
    for (Unit* u : board_.getUnitArray()) {
        if (u->deploymentIndex == 0 || board_.isUnitInSkipDeployArray(u)) continue;
        if (!chosen || u->factionID < chosen->factionID ||
            (u->factionID == chosen->factionID && u->deploymentIndex < chosen->deploymentIndex))
            chosen = u;
    }
    if (!chosen) {
        replayFormationCommands();
        return;
    }
    presenter_.panToDeploymentArea(chosen->factionID, chosen->deploymentIndex);
    // The reference keeps the unit alive during the pan; part 2 still checks that it is on the
    // board.
    engine::RefPtr<Unit> held(chosen);
    after(1.4f, [this, held] { replayBrigadeDeploymentPart2(held.get()); });
}

void ReplaySequencer::replayBrigadeDeploymentPart2(Unit* unit) {
    if (!live()) return;
    const int n = onBoard(unit) ? deployBrigadeContainingUnit(unit) : 0;
    // Returns to the selection, which now finds the next brigade. The two extra tile times cover
    // the start delay and a short rest: for a longest walk of 5 tiles the units arrive after 2.4 s
    // and the next brigade is chosen at 2.8 s. A unit that has left the board counts as 0 tiles
    // and costs 0.8 s.
    after((n + 2) * kWalkPerTile, [this] { replayBrigadeDeployment(); });
}

// Walks in the units that share the given unit's faction and deployment index, and returns the
// longest walk in tiles so that the caller can wait for it.
int ReplaySequencer::deployBrigadeContainingUnit(Unit* unit) {
    const int area = unit->deploymentIndex;
    const int faction = unit->factionID;
    // Units of this area enter facing south-west whatever their own facing is; for other areas the
    // chosen unit's facing sets the direction of the whole brigade.
    const UnitFacing facing = area == kNorthEdgeArea ? UnitFacingSouthWest : unit->getFacing();
    std::vector<std::pair<Unit*, int>> brigade;
    int longest = 0;
    for (Unit* u : board_.getUnitArray()) {
        if (u->factionID != faction || u->deploymentIndex != area) continue;
        int f = 0;
        // The distance in tiles from the map edge behind the unit. On a map of height 20, a unit
        // at y 15 facing north-east gets 20 - 15 - 2 + 1 = 4, and a swarm gets 3 because it also
        // covers the next tile. Facing south-west or south-east, the coordinate itself is the
        // distance.
        switch (facing) {
            case UnitFacingNorthEast: f = board_.getMapHeight() - u->getY() - 2 + (u->swarm ? 0 : 1); break;
            case UnitFacingNorthWest: f = board_.getMapWidth() - u->getX() - 2 + (u->swarm ? 0 : 1); break;
            case UnitFacingSouthWest: f = u->getY(); break;
            case UnitFacingSouthEast: f = u->getX(); break;
            default: break;
        }
        // A swarm on the last row would get -1, which would turn into a negative walking time.
        f = std::max(f, 0);
        brigade.emplace_back(u, f);
        longest = std::max(longest, f);
    }
    for (auto& [u, f] : brigade) {
        // Each walks in along the chosen unit's facing but turns to its own.
        u->setFacingWithAnim(area == kNorthEdgeArea ? UnitFacingSouthWest : u->getFacing(), UnitAnimWalk);
        // The two times add up to the same total for the whole brigade, so its units arrive
        // together. With a longest walk of 5, a unit 5 tiles out gets 0.4 s and 2.0 s, and one 2
        // tiles out gets 1.6 s and 0.8 s, both 2.4 s.
        presenter_.walkUnitIn(u, facing, f, (longest - f) * kWalkPerTile + kWalkPerTile, f * kWalkPerTile);
        // Marks the unit as deployed. Without this replayBrigadeDeployment() would choose the same
        // brigade again and never reach the commands.
        u->deploymentIndex = 0;
    }
    return longest;
}

// --- commands ---

void ReplaySequencer::replayFormationCommands() {
    if (!live()) return;
    // Commands naming a formation or unit the board lacks are skipped.
    while (!commands_.empty()) {
        // Fetched anew on each pass, because the erase below invalidates it. A buff expiry is
        // accepted without a lookup, damage over time needs its unit, and the other commands need
        // their formation.
        const ReplayFormationCommand& c = commands_.front();
        const bool unitCommand = c.command == CommandIDDamageOverTime;
        const bool known = c.command == CommandIDBuffExpiry ||
                           (unitCommand ? unitWithGameID(c.unitGameID) != nullptr : commandFormation() != nullptr);
        if (known) break;
        engine::platform::log(engine::platform::LogLevel::Warn, "Replay",
                              "skipping a command for a formation or unit not on the board");
        commands_.erase(commands_.begin());
    }
    if (commands_.empty()) {
        // Cleared before the presenter is told, so that a new start() made from replayEnded()
        // would not have its running_ flag overwritten here.
        running_ = false;
        presenter_.replayEnded();
        return;
    }
    const ReplayFormationCommand& c = commands_.front();
    // A buff expiry does not move the camera. A form command frames the future line, whose
    // temporary formation lives until the pan call returns.
    if (c.command == CommandIDDamageOverTime) presenter_.panToUnit(unitWithGameID(c.unitGameID));
    else if (c.command == CommandIDForm) presenter_.panToFormation(formingLine().get());
    else if (c.command != CommandIDBuffExpiry) presenter_.panToFormation(commandFormation());
    after(kCommandPan, [this] { replayFormationCommandsPart2(); });
}

// Announces the command and chooses the route to its steps. Buff expiry and damage over time
// branch off early; the rest relies on replayFormationCommands() having found the formation, since
// it is used without a null test.
void ReplaySequencer::replayFormationCommandsPart2() {
    if (!live()) return;
    const ReplayFormationCommand& c = commands_.front();
    if (c.command == CommandIDBuffExpiry) {
        replayBuffExpiryCommand();
        return;
    }
    if (c.command == CommandIDDamageOverTime) {
        after(0.2f, [this] { replayDoTDamageCommand(); });
        return;
    }
    Formation* formation = commandFormation();
    Ability* ability = formation->getAbility(c.abilityName);
    std::string shown;
    if (c.command == CommandIDUseAbility) {
        // If the formation does not hold the ability, the raw name from the log is shown instead
        // of the display name.
        shown = cutUtf8(Localization::format(localized("UseAbility"), ability ? ability->displayName : c.abilityName),
                        kMaxCommandTextLength);
    } else if (const char* key = commandKey(c.command)) {
        shown = localized(key);
    } else {
        shown = "Unknown CommandID";
    }
    // Depends on the numeric order of the command IDs: those up to CommandIDBreak, and ability
    // use, get the acknowledging sound. An ID inserted below CommandIDBreak would get it too.
    if ((c.command <= CommandIDBreak || c.command == CommandIDUseAbility) && formation->getAnchor())
        presenter_.playAcknowledgeSound(formation->getAnchor()->unitDataID);
    if (c.command == CommandIDForm) presenter_.showText(formingLine().get(), shown, ReplayPresenter::White);
    else presenter_.showText(formation, shown, ReplayPresenter::White);
    presenter_.removeAllGroundMarkers();
    presenter_.showZoneOfControl(formation);

    // Decides whether the camera visits the target before the steps run. A pursue does, as do
    // abilities aimed at a tile or direction; one aimed at a unit or at self does so only if that
    // unit is on the board and outside the acting formation.
    bool targetMove = c.command == CommandIDPursue;
    if (c.command == CommandIDUseAbility && ability) {
        const Target t = targetOf(ability);
        Unit* target = unitWithGameID(c.unitGameID);
        targetMove = t == Target::Tile || t == Target::Direction ||
                     ((t == Target::Unit || t == Target::Self) && target && target->getFormation() != formation);
    }
    after(0.4f, [this, targetMove] {
        if (targetMove) replayFormationCommandsPart3();
        else replayFormationSubCommands();
    });
}

void ReplaySequencer::replayFormationCommandsPart3() {
    if (!live()) return;
    const ReplayFormationCommand& c = commands_.front();
    if (c.command == CommandIDPursue || c.command == CommandIDUseAbility)
        presenter_.panToShowTarget(commandFormation(), c);
    after(0.6f, [this] { replayFormationSubCommands(); });
}

// For this command x is not a coordinate but the amount handed to the health reduction. The steps
// then run as for other commands, even if the unit is gone by now.
void ReplaySequencer::replayDoTDamageCommand() {
    if (!live()) return;
    const ReplayFormationCommand& c = commands_.front();
    if (Unit* u = unitWithGameID(c.unitGameID)) presenter_.reduceDoTHealth(u, c.x);
    after(0.6f, [this] { replayFormationSubCommands(); });
}

// Applies one logged buff change to the board. A step whose unit is not found, or an add step
// without buff data, has no effect.
void ReplaySequencer::applyBuffStep(const ReplayFormationSubCommand& step) {
    Unit* u = unitWithGameID(step.unitGameID);
    if (!u) return;
    if (step.type == ReplaySubCommandBuffAdd && step.hasBuff) u->addBuff(Buff::create(step.buff));
    else if (step.type == ReplaySubCommandBuffRemove) u->removeBuff(step.buffID);
}

// Applies the whole command's buff steps at once instead of gathering them. The list is then
// emptied, so the following call to replayFormationSubCommands() finds no steps and closes the
// command.
void ReplaySequencer::replayBuffExpiryCommand() {
    if (!live()) return;
    auto& steps = commands_.front().subCommands;
    for (const auto& s : steps)
        if (isBuffStep(s.type)) applyBuffStep(s);
    steps.clear();
    const int n = maxPendingTexts();
    // Leaves time to read the texts the buffs raised: 3 queued on one unit give 3 * 0.4 + 1.2 =
    // 2.4 s.
    if (n > 0) after(n * 0.4f + 1.2f, [this] { endReplayFormationSubCommandsNoDelete(); });
    else replayFormationSubCommands();
}

void ReplaySequencer::endReplayFormationCommands() {
    if (!live()) return;
    // Buff steps at the end of a command have no later step to apply them. They are applied here,
    // and after a pause the method runs again, finds the list empty and removes the command.
    if (!accumulated_.empty()) {
        replayAccumulatedBuffs();
        after(0.3f, [this] { endReplayFormationCommands(); });
        return;
    }
    commands_.erase(commands_.begin());
    presenter_.removeAllGroundMarkers();
    after(0.4f, [this] { replayFormationCommands(); });
}

// --- buffs ---

void ReplaySequencer::replayAccumulatedBuffs() {
    if (!live()) return;
    for (const auto& s : accumulated_) applyBuffStep(s);
    accumulated_.clear();
}

// Applies and removes just the gathered steps for one buff, on one unit or, with a null unit, on
// whichever unit they name. It walks backwards, so the latest match is applied first: with buffs
// 7, 3, 7 gathered and 7 asked for, the third is applied, then the first, and 3 remains.
void ReplaySequencer::replayAccumulatedBuffsWithIdentifier(int buffID, Unit* unit) {
    if (!live()) return;
    for (auto it = accumulated_.end(); it != accumulated_.begin();) {
        --it;
        // Add and remove steps carry the buff's ID in different fields.
        const int id = it->type == ReplaySubCommandBuffAdd ? it->buff.buffId : it->buffID;
        if (id != buffID || (unit && unitWithGameID(it->unitGameID) != unit)) continue;
        applyBuffStep(*it);
        // erase() returns the position after the removed element, so the decrement at the top of
        // the loop lands on the element before it and none is skipped.
        it = accumulated_.erase(it);
    }
}

// --- steps ---

void ReplaySequencer::replayFormationSubCommands() {
    if (!live()) return;
    auto& steps = commands_.front().subCommands;
    if (steps.empty()) {
        endReplayFormationCommands();
        return;
    }
    ReplayFormationSubCommand& s = steps.front();
    Formation* formation = commandFormation();
    // Buff, combat pair, kill and formation break steps work from unit IDs, so they still play
    // when the command's formation no longer exists. Other steps are passed over in that case, and
    // their handlers may assume that the formation exists on entry.
    const bool needsFormation = s.type != ReplaySubCommandBuffAdd && s.type != ReplaySubCommandBuffRemove &&
                                s.type != ReplaySubCommandCombatPairsStart &&
                                s.type != ReplaySubCommandCombatPairsData && s.type != ReplaySubCommandCombatPairsEnd &&
                                s.type != ReplaySubCommandKillUnitsStart && s.type != ReplaySubCommandKillUnitsData &&
                                s.type != ReplaySubCommandKillUnitsEnd && s.type != ReplaySubCommandFormationBreak;
    if (needsFormation && !formation) {
        next(0.015f);
        return;
    }
    switch (s.type) {
        case ReplaySubCommandMoveStart: replayMoveStart(); break;
        case ReplaySubCommandMove: replayMove(); break;
        case ReplaySubCommandStandGroundStart: next(0.4f); break;
        case ReplaySubCommandMoveEnd: replayMoveEnd(); break;
        case ReplaySubCommandWheelingStart: replayWheelingStart(); break;
        case ReplaySubCommandWheelingCancel: textThenStandGround("Blocked"); break;
        case ReplaySubCommandFlippingStart:
            presenter_.flipFormation(formation);
            formation->removeActionsAndOrders();
            next(0.4f);
            break;
        case ReplaySubCommandCombatPairsStart:
            pairs_.clear();
            next();
            break;
        case ReplaySubCommandCombatPairsData: replayCombatPairsData(); break;
        case ReplaySubCommandCombatPairsEnd: replayCombatPairsEnd(); break;
        case ReplaySubCommandKillUnitsStart:
            killed_.clear();
            next();
            break;
        case ReplaySubCommandKillUnitsData:
            // Held by reference, so the unit outlives its removal from the board until the death
            // sequence is done.
            if (Unit* u = unitWithGameID(s.unitGameID)) killed_.emplace_back(u);
            next();
            break;
        case ReplaySubCommandKillUnitsEnd: replayKillUnitsEnd(); break;
        case ReplaySubCommandFormationBreak:
            // Gives the unit's formation the ID from the log, so that later commands naming that
            // ID find it. The formations split off in replayBreakStart() are created with -1 and
            // depend on this.
            if (Unit* u = unitWithGameID(s.unitGameID); u && u->getFormation())
                u->getFormation()->setFormationID(s.newFormationID);
            next();
            break;
        case ReplaySubCommandSeekCancelled: textThenStandGround("TargetDead"); break;
        case ReplaySubCommandJoinStart: replayJoinStart(); break;
        case ReplaySubCommandBreakStart: replayBreakStart(); break;
        case ReplaySubCommandBuffAdd:
        case ReplaySubCommandBuffRemove:
            // Shown by the next visible step; the step leaves the command without
            // being deleted as a finished one (that would drop the buffs).
            accumulated_.push_back(s);
            // The step was copied before this erase because s refers into the same list. Going
            // straight on, rather than through next(), keeps accumulated_ intact.
            steps.erase(steps.begin());
            replayFormationSubCommands();
            break;
        case ReplaySubCommandUseAbility: replayUseAbility(); break;
        case ReplaySubCommandUseAbilityCancel: replayUseAbilityCancel(); break;
        default: next(0.015f); break;
    }
}

// Removes the finished step and goes on to the following one; this is where next() arrives.
void ReplaySequencer::endReplayFormationSubCommands() {
    if (!live()) return;
    auto& steps = commands_.front().subCommands;
    bool kill = false;
    if (!steps.empty()) {
        kill = steps.front().type == ReplaySubCommandKillUnitsData;
        steps.erase(steps.begin());
    }
    // Buffs the finished step did not apply are dropped here. Kill data steps are the exception:
    // they only collect units, so buffs logged among them must last until replayKillUnitsEnd()
    // applies them.
    if (!kill) accumulated_.clear();
    replayFormationSubCommands();
}

// Resumes without erasing a step or dropping gathered buffs, for a caller that has already emptied
// the step list itself.
void ReplaySequencer::endReplayFormationSubCommandsNoDelete() {
    if (!live()) return;
    replayFormationSubCommands();
}

// Marks the ground the formation will cover before it moves, by looking ahead at the move steps
// that follow and at the path stored in the start step.
void ReplaySequencer::replayMoveStart() {
    const auto& steps = commands_.front().subCommands;
    Formation* formation = commandFormation();
    Unit* leader = formation->getAnchor();
    if (!leader) {
        next();
        return;
    }
    std::set<std::pair<int, int>> shown;
    auto mark = [&](int x, int y, int kind) {
        // The first marker on a tile wins. Move steps are marked before the stored path, so a tile
        // in both keeps kind 7.
        if (!board_.isValid(x, y) || !shown.insert({x, y}).second) return;
        presenter_.addGroundMarker(x, y, kind);
    };
    // Shifts the formation's present layout so that its leader stands on the given tile. With the
    // leader at (5,5) and another unit at (6,5), a move to (5,8) also marks (6,8). A swarm leader
    // covers two by two tiles, hence the three extra marks.
    auto markUnits = [&](int px, int py, int kind) {
        for (Unit* u : formation->getUnits())
            mark(u->getX() + px - leader->getX(), u->getY() + py - leader->getY(), kind);
        if (leader->swarm) {
            mark(px + 1, py, kind);
            mark(px, py + 1, kind);
            mark(px + 1, py + 1, kind);
        }
    };
    // Starts behind the start step itself. Buff steps may lie between moves and are stepped over;
    // another kind of step ends the run of moves.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (isBuffStep(steps[i].type)) continue;
        if (steps[i].type != ReplaySubCommandMove) break;
        markUnits(steps[i].x, steps[i].y, 7);
    }
    const auto& start = steps.front();
    for (std::size_t i = 0; i < start.pathX.size() && i < start.pathY.size(); ++i)
        markUnits(start.pathX[i], start.pathY[i], 8);
    next();
}

void ReplaySequencer::replayMove() {
    const ReplayFormationCommand& c = commands_.front();
    const auto& s = c.subCommands.front();
    Formation* formation = commandFormation();
    // Formations led by a fast mover take two thirds of the usual time per move step.
    const float t = formation->getAnchor() && formation->getAnchor()->fastMover ? 0.2667f : 0.4f;
    presenter_.moveFormation(formation, s.x, s.y, c.command == CommandIDUseAbility ? 1 : 2, t);
    replayAccumulatedBuffs();
    // The small surplus lets the movement finish before the next step begins.
    next(t + 0.01f);
}

void ReplaySequencer::replayMoveEnd() {
    const ReplayFormationCommand& c = commands_.front();
    Formation* formation = commandFormation();
    for (Unit* u : formation->getUnits()) presenter_.setUnitIdle(u);
    presenter_.removeAllGroundMarkers();
    if (c.command == CommandIDMove) {
        text(formation, "StandGround", false);
        next(0.3f);
    } else if ((c.command == CommandIDAdvance || c.command == CommandIDPursue) && c.subCommands.size() == 1) {
        next(0.4f);
    } else {
        next();
    }
}

// Turns the formation, then runs two further waits before finishing: 0.8 + 0.2 + 0.3 = 1.3 s, or
// about 1.03 s for a fast leader. The step's x and y give a direction, not a tile.
void ReplaySequencer::replayWheelingStart() {
    const auto& s = commands_.front().subCommands.front();
    Formation* formation = commandFormation();
    presenter_.wheelFormation(formation, Pathfinder::getFacingForXY(s.x, s.y));
    replayAccumulatedBuffs();
    const bool fast = formation->getAnchor() && formation->getAnchor()->fastMover;
    after(fast ? 0.5333f : 0.8f, [this] {
        // Looked up again, since the formation found before the wait may be gone.
        Formation* f = commandFormation();
        if (f)
            for (Unit* u : f->getUnits()) presenter_.setUnitIdle(u);
        presenter_.removeAllGroundMarkers();
        after(0.2f, [this] {
            text(commandFormation(), "StandGround", false);
            next(0.3f);
        });
    });
}

// Shows the reason for a halt in red, then the stand ground text 0.3 s later, and finishes the
// step after another 0.3 s.
void ReplaySequencer::textThenStandGround(const char* key) {
    text(commandFormation(), key, true);
    after(0.3f, [this] {
        text(commandFormation(), "StandGround", false);
        next(0.3f);
    });
}

void ReplaySequencer::replayBreakStart() {
    Formation* formation = commandFormation();
    // A copy, because removeUnit() changes the formation's own list during the loop. Units leave
    // from the last to the second, so of four units three get formations of their own and the
    // first keeps the old one.
    const std::vector<Unit*> units = formation->getUnits();
    for (std::size_t i = units.size(); i > 1; --i) {
        Unit* u = units[i - 1];
        formation->removeUnit(u);
        Formation* own = board_.createFormation(-1);
        board_.addFormation(own);
        own->addUnit(u);
    }
    replayAccumulatedBuffs();
    next(maxPendingTexts() * 0.4f + 0.4f);
}

// Turns the members to the command's facing, then brings in the one or two joining units. Gathered
// buffs are applied after the join, and the wait grows with the texts they raise: 2 queued texts
// give 1.2 s.
void ReplaySequencer::replayJoinStart() {
    const ReplayFormationCommand& c = commands_.front();
    Formation* formation = commandFormation();
    // The log gives a form command's facing step in the command, not the step.
    const UnitFacing f = Pathfinder::getFacingForXY(c.x, c.y);
    auto turn = [&](Unit* u) {
        if (isUnitFacing(f)) presenter_.turnUnit(u, f);
    };
    for (Unit* u : formation->getUnits()) turn(u);
    formation->reorderAnchorUnit();
    auto join = [&](int gameID) {
        Unit* u = unitWithGameID(gameID);
        if (!u || u->getFormation() == formation) return;
        // The unit leaves its old formation before it is added to the new one, so it does not
        // stand in two at once.
        if (Formation* old = u->getFormation()) old->removeUnit(u);
        turn(u);
        if (!formation->addUnit(u)) {
            // Refused: it stands in a formation of its own rather than in none.
            Formation* own = board_.createFormation(board_.getNextTempFormationID());
            board_.addFormation(own);
            own->addUnit(u);
        }
    };
    join(c.unitGameID);
    if (c.secondUnitGameID >= 1) join(c.secondUnitGameID);
    replayAccumulatedBuffs();
    next(maxPendingTexts() * 0.4f + 0.4f);
}

// Collects one pair for replayCombatPairsEnd(). The buffs gathered so far move into the pair, so
// they show together with its damage and escape the clearing that next() causes.
void ReplaySequencer::replayCombatPairsData() {
    auto& s = commands_.front().subCommands.front();
    Pair p;
    p.pair = s.combatPair;
    p.attacker = unitWithGameID(p.pair.attackerGameId);
    p.defender = unitWithGameID(p.pair.defenderGameId);
    p.buffs = std::move(accumulated_);
    // A vector that was moved from is valid but has unspecified contents, so it is emptied
    // explicitly.
    accumulated_.clear();
    if (p.attacker && p.defender) {
        p.pair.attacker = p.attacker.get();
        p.pair.defender = p.defender.get();
        // Computed from the units on the board, replacing whatever the logged pair held in these
        // two fields.
        p.pair.attackerTypeAdvantage = p.attacker->hasUnitTypeAdvantage(p.defender->getUnitType(), p.pair.oneSided);
        p.pair.defenderTypeAdvantage = p.defender->hasUnitTypeAdvantage(p.attacker->getUnitType(), p.pair.oneSided);
        pairs_.push_back(std::move(p));
    } else {
        // Its buffs still apply.
        for (const auto& b : p.buffs) applyBuffStep(b);
    }
    next();
}

// --- the exchanges ---

void ReplaySequencer::replayCombatPairsEnd() {
    struck_.clear();
    if (pairs_.empty()) {
        next(0.2f);
        return;
    }
    const Pair& first = pairs_.front();
    presenter_.showCombatMask(first.attacker.get(), first.defender.get());
    for (const Pair& p : pairs_) {
        if (p.attacker->getFormation() && p.attacker->getFormation()->getUnitCount() == 1) {
            presenter_.turnUnit(p.attacker.get(),
                                Pathfinder::getFacingForUnitTowardsUnit(p.attacker.get(), p.defender.get()));
            presenter_.playAttack(p.attacker.get(), p.defender.get());
            struck_.push_back(p.attacker);
        }
        // In a one-sided exchange the defender does not strike back.
        if (!p.pair.oneSided && p.defender->getFormation() && p.defender->getFormation()->getUnitCount() == 1) {
            presenter_.turnUnit(p.defender.get(),
                                Pathfinder::getFacingForUnitTowardsUnit(p.defender.get(), p.attacker.get()));
            presenter_.playAttack(p.defender.get(), p.attacker.get());
            struck_.push_back(p.defender);
        }
    }
    float wait = 0.6f;
    // A pursue has already moved the camera to its target in replayFormationCommandsPart3(), so it
    // gets no second pan and no extra 0.2 s.
    if (first.pair.oneSided && commands_.front().command != CommandIDPursue) {
        presenter_.panToShowPair(first.attacker.get(), first.defender.get());
        wait += 0.2f;
    }
    after(wait, [this] { startCombatSequence(); });
}

void ReplaySequencer::startCombatSequence() {
    presenter_.removeAllGroundMarkers();
    combatPairSetup();
}

// Presents the front pair's ability, then leaves the damage to combatPairResolve().
// combatPairEnd() removes the pair and returns here, until no pair is left.
void ReplaySequencer::combatPairSetup() {
    if (!live()) return;
    while (!pairs_.empty() && pairs_.front().pair.abilitySide == CombatPair::kSideNotPresented) {
        // Not shown, but what it changed is.
        for (const auto& b : pairs_.front().buffs) applyBuffStep(b);
        pairs_.erase(pairs_.begin());
    }
    if (pairs_.empty()) {
        endCombatSequence();
        return;
    }
    Pair& p = pairs_.front();
    CombatPair& c = p.pair;
    if (!c.abilityName.empty()) {
        std::string sound;
        if (c.abilityName == "AblGenCharge" && !p.attacker->soundCategory.empty())
            sound = Unit::getNextSoundEffect(p.attacker->soundCategory);
        else if (c.abilityName == "AblGenBrace") sound = Unit::getNextSoundEffect("MeleeShield");
        else if (c.abilityName == "AblPlwVolleyCharge") sound = Unit::getNextSoundEffect("RangedGun");
        else if (c.abilityName == "AblGenStakes") sound = "BludgeonDeath.wav";
        else if (c.abilityName == "AblQrvWindwall") sound = "Wind x 2.wav";
        if (!sound.empty()) presenter_.playSound(sound);
        if (c.abilitySide == CombatPair::kSideAttacker || c.abilitySide == CombatPair::kSideDefender) {
            const bool attacker = c.abilitySide == CombatPair::kSideAttacker;
            Unit* u = attacker ? p.attacker.get() : p.defender.get();
            if (Ability* a = u->getAbility(c.abilityName)) {
                presenter_.showUnitText(u, a->displayName, ReplayPresenter::Green);
                auto& list = attacker ? c.attackerAbilitiesShown : c.defenderAbilitiesShown;
                // The name has just been shown, so it leaves the list that combatPairResolve()
                // announces; otherwise it would appear twice.
                std::erase(list, a->className);
            }
        }
    }
    float wait = c.abilityName == "AblCharge" ? 0.4f : 1.6f;
    // The lastCombat fields describe the pair that combatPairEnd() removed last. When the same
    // attacker carries on from such a charge, its next result follows without a pause.
    if (lastCombatAttackerID_ == p.attacker->gameID && lastCombatAbility_ == "AblCharge") wait = 0.0f;
    after(wait, [this] { combatPairResolve(); });
}

// Shows the front pair's result: status and flank texts, abilities, damage, then buffs. The pair
// stays in the list until combatPairEnd().
void ReplaySequencer::combatPairResolve() {
    if (!live() || pairs_.empty()) return;
    Pair& p = pairs_.front();
    const CombatPair& c = p.pair;
    Unit* attacker = p.attacker.get();
    Unit* defender = p.defender.get();
    if (c.abilityName.empty() && c.defenderStatus != 0 && !(c.defenderStatus & CombatPair::kStatusNoText)) {
        // With several status flags set a single text is shown, stunned before tired before
        // swimming.
        const char* status = (c.defenderStatus & CombatPair::kStatusStunned)    ? "Stunned"
                             : (c.defenderStatus & CombatPair::kStatusTired)    ? "Tired"
                             : (c.defenderStatus & CombatPair::kStatusSwimming) ? "Swimming"
                                                                                : nullptr;
        if (status) presenter_.showUnitText(defender, status, ReplayPresenter::Red);
    }
    if (c.flank == 2) presenter_.showUnitText(defender, "Flanked (Back)", ReplayPresenter::Red);
    else if (c.flank == 1) presenter_.showUnitText(defender, "Flanked (Side)", ReplayPresenter::Red);
    auto announce = [&](Unit* u, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            if (Ability* a = u->getAbility(name)) presenter_.showUnitText(u, a->displayName, ReplayPresenter::Green);
            if (name == "AblScatter") presenter_.playSound("BRFD_SFX_Char_Ability.caf");
            else if (name == "AblShieldBlock") presenter_.playSound("BRFD_SFX_Legion_Ack.caf");
        }
    };
    announce(attacker, c.attackerAbilitiesShown);
    announce(defender, c.defenderAbilitiesShown);
    // The last argument combines two flags: 1 for the striking side's type advantage and 2 for a
    // heavy hit, so both together give 3. Damage to the attacker therefore looks at the defender's
    // advantage, and the other way round below.
    if (c.damageToAttacker != 0)
        presenter_.damageUnit(attacker, c.damageToAttacker,
                              (c.defenderTypeAdvantage ? 1 : 0) + (c.heavyHitOnAttacker ? 2 : 0));
    if (c.damageToDefender != 0)
        presenter_.damageUnit(defender, c.damageToDefender,
                              (c.attackerTypeAdvantage ? 1 : 0) + (c.heavyHitOnDefender ? 2 : 0));
    if ((c.heavyHitOnDefender && c.damageToDefender > 0) || (c.heavyHitOnAttacker && c.damageToAttacker > 0))
        presenter_.shake(0.4f);
    for (const auto& b : p.buffs) applyBuffStep(b);
    p.buffs.clear();
    const int n = std::max(presenter_.pendingFloatingTexts(attacker), presenter_.pendingFloatingTexts(defender));
    // Half a second for each text on the fuller of the two queues: 2 on the attacker and 1 on the
    // defender give 2.0 s.
    after(1.0f + 0.5f * n, [this] { combatPairEnd(); });
}

void ReplaySequencer::combatPairEnd() {
    if (!live() || pairs_.empty()) return;
    // Saved before the erase, as combatPairSetup() needs them to time the next pair.
    lastCombatAttackerID_ = pairs_.front().attacker->gameID;
    lastCombatAbility_ = pairs_.front().pair.abilityName;
    pairs_.erase(pairs_.begin());
    after(0.015f, [this] { combatPairSetup(); });
}

void ReplaySequencer::endCombatSequence() {
    for (const auto& u : struck_)
        if (onBoard(u.get())) presenter_.setUnitIdle(u.get());
    struck_.clear();
    const auto& steps = commands_.front().subCommands;
    // The combat end step is still at the front, so index 1 is the step after it. If deaths follow
    // directly the mask stays up, and replayKillUnitsEnd() hides it.
    if (steps.size() < 2 || steps[1].type != ReplaySubCommandKillUnitsStart) presenter_.hideCombatMask();
    presenter_.removeAllGroundMarkers();
    next(0.2f);
}

// --- deaths ---

void ReplaySequencer::replayKillUnitsEnd() {
    // A set, so three dying units with the same sound play it once.
    std::set<std::string> sounds;
    for (const auto& u : killed_) {
        presenter_.blinkUnit(u.get());
        if (!u->deathSound.empty()) sounds.insert(u->deathSound);
    }
    for (const std::string& s : sounds) presenter_.playSound(s);
    after(0.8f, [this] {
        replayAccumulatedBuffs();
        after(1.2f, [this] {
            presenter_.hideCombatMask();
            for (const auto& u : killed_) {
                if (!onBoard(u.get())) continue;
                presenter_.removeKilledUnit(u.get());
                u->setHealth(0);
            }
            // A copy of the list, walked from the back, so the loop keeps valid iterators even if
            // removing dead units changes the board's own list.
            const auto formations = board_.getFormationArray();
            for (auto it = formations.rbegin(); it != formations.rend(); ++it) (*it)->removeDeadUnits();
            presenter_.updateDoodads();
            killed_.clear();
            next();
        });
    });
}

// --- abilities ---

void ReplaySequencer::replayUseAbility() {
    const ReplayFormationCommand& c = commands_.front();
    const auto& steps = c.subCommands;
    const ReplayFormationSubCommand s = steps.front();
    Formation* formation = commandFormation();
    Unit* user = unitWithGameID(s.abilityUserGameID);
    // Stays null when the user is not on the board or does not hold the ability as an active one;
    // the target is then None and the use is logged and skipped.
    auto* ability = dynamic_cast<AbilityActive*>(user ? user->getAbility(c.abilityName) : nullptr);
    const Target target = targetOf(ability);
    Unit* targetUnit = unitWithGameID(c.unitGameID);

    // Only a formation of one unit turns towards its target. For a tile the facing runs from the
    // unit to (x, y), while for a direction x and y are the facing step itself.
    if (ability && formation->getUnitCount() == 1 && formation->getAnchor()->unitDataID != 45) {
        Unit* u = formation->getAnchor();
        UnitFacing f = UnitFacingNone;
        if (target == Target::Self) f = u->getFacing();
        else if (target == Target::Unit && targetUnit) f = Pathfinder::getFacingForUnitTowardsUnit(u, targetUnit);
        else if (target == Target::Tile) f = Pathfinder::getFacingForUnitTowardsXY(u, c.x, c.y, false);
        else if (target == Target::Direction) f = Pathfinder::getFacingForXY(c.x, c.y);
        if (isUnitFacing(f)) u->setFacingWithAnim(f, UnitAnimIdle);
    }

    bool chained = false;
    // Looks past buff steps to the next real one. For use, buff, use, move end, the first use is
    // chained and the second closes the chain.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (isBuffStep(steps[i].type)) continue;
        chained = steps[i].type == ReplaySubCommandUseAbility;
        break;
    }

    Ability* closing = formation->getAbility(c.abilityName);
    if (!chainRunning_ && ability) {
        chainRunning_ = true;
        presenter_.preExecute(ability);
    }
    if (ability) {
        switch (target) {
            // A self use may name no target; the ability then takes its owner.
            case Target::Self: presenter_.executeOnUnit(ability, targetUnit, s.abilityResult); break;
            case Target::Unit:
                if (targetUnit) presenter_.executeOnUnit(ability, targetUnit, s.abilityResult);
                break;
            case Target::Tile:
            case Target::Direction: presenter_.executeOnPosition(ability, c.x, c.y, s.abilityResult); break;
            case Target::None: break;
        }
    } else {
        engine::platform::log(engine::platform::LogLevel::Warn, "Replay", "a use of an ability its unit does not hold");
    }
    if (chained) {
        // Erased here rather than through next(), so buffs gathered during the chain are kept and
        // applied together after the last use.
        commands_.front().subCommands.erase(commands_.front().subCommands.begin());
        replayFormationSubCommands();
        return;
    }
    chainRunning_ = false;
    // At least 0.6 s, also when the ability was not found: a replay duration of 0 gives 0.6 and
    // one of 1.5 stays 1.5.
    const float duration = std::max(ability ? ability->replayDuration : 0.0f, 0.6f);
    engine::RefPtr<Ability> held(closing);
    const int generation = generation_;
    // postExecute releases what the presentation holds, also for a cut replay.
    clock_.schedule(duration, [this, held, generation] {
        if (auto* active = dynamic_cast<AbilityActive*>(held.get())) presenter_.postExecute(active);
        // What follows acts on the current command's steps, which belong to another run once
        // start() has been called again.
        if (generation != generation_ || !live()) return;
        replayAccumulatedBuffs();
        next(0.3f);
    });
}

// Picks the reason by target type. For a unit target that still has health the text is that it is
// too far; if it is dead or not on the board the text stays "TargetDead".
void ReplaySequencer::replayUseAbilityCancel() {
    const ReplayFormationCommand& c = commands_.front();
    Formation* formation = commandFormation();
    const Target target = targetOf(formation->getAbility(c.abilityName));
    const char* key = "TargetDead";
    if (target == Target::Tile) key = "TargetInvalid";
    else if (target == Target::Direction) key = "DirectionInvalid";
    else if (Unit* u = unitWithGameID(c.unitGameID); u && u->getHealth() > 0) key = "TargetTooFar";
    textThenStandGround(key);
}
