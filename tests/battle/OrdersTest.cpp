// Orders through the radial menu: selection and the menu's states, the
// buttons, the ability button's cooldown, the ordered formations, seeking,
// the two taps on a tile, direction abilities, the zoom round trip and the
// banner switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "BattleScreenTestSupport.h"
#include "battle/model/AbilityActiveTargetDirection.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/AuraLayer.h"
#include "battle/model/AbilityAura.h"
#include "battle/model/MapArray.h"
#include "battle/model/RoundState.h"
#include "app/startup/StartupHooks.h"
#include "campaign/CodexMenuLayer.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Scene.h"
#include "engine/MenuItem.h"
#include "ui/MenuWithPriority.h"

namespace battletest {
namespace {

using State = BattleScene::UnitMenuState;

// Adds nothing but a name, because giveAbility makes its abilities with new A() and so needs a
// constructor without arguments. The name is what a test later finds in the formation's
// abilityName.
class SelfAbility : public AbilityActiveTargetSelf {
public:
    SelfAbility() : AbilityActiveTargetSelf("TestSelf") {}
};

// Aimed at a tile two steps ahead; highlights the tile and its east
// neighbour, which may lie off the map.
class TileAbility : public AbilityActiveTargetTile {
public:
    TileAbility() : AbilityActiveTargetTile("TestTile") {}
    void getUsableMap(MapArray* map) const override {
        // Fills the row y = 1 from edge to edge wherever the owner stands, so the number of usable
        // tiles equals the map's width.
        for (int x = 0; x < map->width(); ++x) map->set(x, 1, 1);
    }
    void getHighlightPositions(int x, int y, std::vector<int>& xs, std::vector<int>& ys) const override {
        // The two vectors run in parallel: entry i of xs and entry i of ys make one tile. Aiming
        // at (2, 1) gives (2, 1) and (3, 1), with the aimed tile first.
        xs = {x, x + 1};
        ys = {y, y};
    }
    engine::Point getCameraPanPositionForTargetTile(int, int) const override { return {}; }
};

// Accepts only the north-east step (0, -1).
class DirectionAbility : public AbilityActiveTargetDirection {
public:
    DirectionAbility() : AbilityActiveTargetDirection("TestDirection") {}
    void getHighlightPositions(int, int, std::vector<int>& xs, std::vector<int>& ys) const override {
        // Both vectors are emptied together, so a caller's earlier contents cannot pass for
        // highlighted tiles.
        xs.clear();
        ys.clear();
    }
    bool isDirectionUsable(int dx, int dy) const override { return dx == 0 && dy == -1; }
    engine::Point getCameraPanPositionForTargetTile(int, int) const override { return {}; }
};

class Aura : public AbilityAura {
public:
    Aura() : AbilityAura("TestAura") {}
    int auraRange() const override { return 2; }
};

class OrdersTest : public BattleScreenTest {
protected:
    // Runs before the body of each test, so the banner category is set up before makeFormation is
    // first called there.
    OrdersTest() { scene().initUnitBannerCategory(); }

    // A banner tap as the banner's touch handler makes it.
    void tapBanner(Unit* u) { scene().BattleScene::unitBannerTapped(bannerOf(u)); }
    // Calls the menu's handler directly with a bare node that carries only the tag. The real
    // button is not involved, so a tap goes through even when that button is hidden or disabled; a
    // test that cares must check shown() or isEnabled() itself.
    void tapButton(int tag) {
        engine::RefPtr<engine::Node> sender(engine::Node::create());
        sender->setTag(tag);
        scene().radialBtnTapped(sender.get());
    }
    // The cast result is used unchecked, so the unit passed in must really be a BattleUnit.
    static UnitBanner* bannerOf(Unit* u) { return dynamic_cast<BattleUnit*>(u)->getBanner(); }
    // Tags 0 to 3 are the radial buttons and kRadialCloseTag is the close item. Whatever else is
    // passed falls through to the codex item, so a mistyped tag reports on that one without an
    // error.
    bool shown(int tag) const {
        engine::Node* item = tag < 4                               ? scene_().getRadialButton(tag)
                             : tag == BattleScene::kRadialCloseTag ? scene_().getRadialCloseItem()
                                                                   : scene_().getRadialCodexItem();
        return item->isVisible();
    }
    // Casts the const away so that the const shown() can reach the fixture's scene().
    BattleScene& scene_() const { return const_cast<OrdersTest*>(this)->scene(); }
    bool ordered(Formation* f) {
        const auto& list = scene().board().getOrderedFormations();
        // Compares pointers, so only this very formation counts, not another with the same orders.
        return std::find(list.begin(), list.end(), f) != list.end();
    }
    template <class A>
    A* giveAbility(Unit* u) {
        auto* a = new A();
        // Gives up the creator's reference, so the pointer returned below is borrowed and the
        // caller must not release it.
        a->autorelease();
        u->addAbility(a);
        // Has to follow addAbility: the formation keeps ability lists of its own, and lists
        // rebuilt earlier would lack the new ability.
        u->getFormation()->rebuildAbilityLists();
        return a;
    }
};

TEST_F(OrdersTest, ATapOnABannerSelectsAndOpensTheBaseMenu) {
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 3}});
    Unit* u = f->getAnchor();
    tapBanner(u);
    EXPECT_EQ(scene().getSelectedUnit(), u);
    EXPECT_EQ(u->menuState, State::UnitMenuStateBase);
    EXPECT_TRUE(scene().getRadialMenu()->isVisible());
    EXPECT_EQ(u->getZOrder(), BattleScene::kSelectedUnitZ);
    EXPECT_EQ(bannerOf(u)->getZOrder(), BattleScene::kSelectedBannerZ);
    // Tag 2 is left out because it belongs to the ability button, which stays hidden for a unit
    // without an active ability.
    for (int tag : {0, 1, 3, BattleScene::kRadialCloseTag, BattleScene::kRadialCodexTag})
        EXPECT_TRUE(shown(tag)) << tag;
    EXPECT_FALSE(shown(2)) << "no active ability";
    EXPECT_FALSE(scene().getGroundMarkers(GroundMarkerTypeAttackInRange).empty());
    EXPECT_TRUE(scene().shouldDimFormationRibbons());

    // The layout: buttons on the corners of a square of 0.8 border widths.
    harness().advance(0.35);
    // With a border width of 100 the side a is 80. That puts button 0 at x = -40, button 1 at y =
    // 38.4, and the close and codex items at y = -60 and y = 60.
    const float a = 0.8f * 100;
    EXPECT_NEAR(scene().getRadialButton(0)->getPositionX(), -a / 2, 0.5);
    EXPECT_NEAR(scene().getRadialButton(1)->getPositionY(), 0.48f * a, 0.5);
    EXPECT_NEAR(scene().getRadialCloseItem()->getPositionY(), -0.75f * a, 0.5);
    EXPECT_NEAR(scene().getRadialCodexItem()->getPositionY(), 0.75f * a, 0.5);

    // The close item closes without an order.
    tapButton(BattleScene::kRadialCloseTag);
    EXPECT_EQ(scene().getSelectedUnit(), nullptr);
    EXPECT_EQ(u->menuState, State::UnitMenuStateNone);
    EXPECT_FALSE(scene().getRadialMenu()->isVisible());
    EXPECT_FALSE(ordered(f));
    // Selecting raised the banner to kSelectedBannerZ; closing has to put it back at its ordinary
    // height.
    EXPECT_EQ(bannerOf(u)->getZOrder(), UnitBanner::kZOrder);
}

// With the pack's pictures the base menu's buttons, close and codex items lie
// apart from each other where the layout puts them.
TEST_F(OrdersTest, TheBaseMenusItemsDoNotOverlap) {
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 3}});
    Unit* u = f->getAnchor();
    // Without an active ability button 2 would be hidden, and the test needs all six items on
    // screen at once.
    giveAbility<SelfAbility>(u);
    tapBanner(u);
    // The boxes are read right after this call with no time passing on the clock, so the items
    // must already stand at their final places when it returns.
    scene().animateRadialMenu(0);
    std::vector<std::pair<int, engine::Rect>> boxes;
    for (int tag : {0, 1, 2, 3, BattleScene::kRadialCloseTag, BattleScene::kRadialCodexTag}) {
        ASSERT_TRUE(shown(tag)) << tag;
        engine::Node* item = tag < 4                               ? scene().getRadialButton(tag)
                             : tag == BattleScene::kRadialCloseTag ? scene().getRadialCloseItem()
                                                                   : scene().getRadialCodexItem();
        const engine::Rect box = item->getBoundingBox();
        // Boxes without size would count as apart from each other in whatever layout, and the
        // comparison below would prove nothing.
        ASSERT_GT(box.size.width, 0) << tag;
        boxes.emplace_back(tag, box);
    }
    // Compares each pair once: six boxes make 15 pairs.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const engine::Rect& a = boxes[i].second;
            const engine::Rect& b = boxes[j].second;
            // Two boxes are apart when one ends before the other begins on at least one axis.
            // Edges that just touch count as apart.
            const bool apart =
                a.maxX() <= b.minX() || b.maxX() <= a.minX() || a.maxY() <= b.minY() || b.maxY() <= a.minY();
            EXPECT_TRUE(apart) << boxes[i].first << " and " << boxes[j].first;
        }
}

TEST_F(OrdersTest, UnitsThatCannotTakeOrdersOnlyShowInformation) {
    // Each row holds the unit's faction, the match status and whether the second brigade is
    // deployed. One unfavourable value is enough to leave the unit with information only.
    const struct {
        int faction, status;
        bool deployed;
    } cases[] = {
        {2, 3, true},   // another faction's unit
        {1, 3, false},  // the second brigade not yet deployed in one's turn
        {1, 5, true},  {1, 8, true}, {1, 13, true}, {1, 4, true},
    };
    // The units of earlier cases stay on the map, so each case takes the next tile of row 6, from
    // (0, 6) to (5, 6). That leaves (6, 6) for the unit at the end.
    int x = 0;
    for (const auto& c : cases) {
        BattleFormation* f = makeFormation(kInfantry, c.faction, {{x++, 6}});
        Unit* u = f->getAnchor();
        // Status and deployment are set before the tap, since the tap is what picks the menu's
        // state from them.
        scene().setMatchStatus(c.status);
        scene().board().secondBrigadeDeployed = c.deployed;
        tapBanner(u);
        EXPECT_EQ(u->menuState, State::UnitMenuStateInformation) << c.faction << " " << c.status;
        EXPECT_TRUE(scene().isRangeToggleShown());
        for (int tag : {0, 1, 2, 3}) EXPECT_FALSE(shown(tag));
        EXPECT_TRUE(shown(BattleScene::kRadialCodexTag));
        EXPECT_TRUE(shown(BattleScene::kRadialCloseTag));
        EXPECT_FALSE(scene().getGroundMarkers(GroundMarkerTypeMovement).empty()) << "the extended radius";
        tapButton(BattleScene::kRadialCloseTag);
        EXPECT_EQ(scene().getSelectedUnit(), nullptr);
        EXPECT_FALSE(ordered(f)) << "nothing recorded";
    }
    // One's own unit in one's turn takes orders.
    scene().setMatchStatus(3);
    // Faction 1 and status 3 are the same as in the second case above; only this flag differs, so
    // it alone turns information into the base menu.
    scene().board().secondBrigadeDeployed = true;
    Unit* own = makeFormation(kInfantry, 1, {{6, 6}})->getAnchor();
    tapBanner(own);
    EXPECT_EQ(own->menuState, State::UnitMenuStateBase);
    EXPECT_FALSE(scene().isRangeToggleShown());
}

TEST_F(OrdersTest, TheAbilityButtonFollowsTheFormationsUseOfIt) {
    // The button is enabled only when the cooldown is 0 and the formation is large enough; this
    // formation has one unit, so a minimum of 3 disables it. The number depends on the cooldown
    // alone, which is why the last row shows "1" while the third shows none.
    const struct {
        int cooldown, minSize;
        bool enabled;
        const char* label;  // null: hidden
    } cases[] = {
        {0, 0, true, nullptr},
        {2, 0, false, "2"},
        {0, 3, false, nullptr},  // too small a formation: grey, no number
        {1, 3, false, "1"},
    };
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 3}});
    Unit* u = f->getAnchor();
    SelfAbility* a = giveAbility<SelfAbility>(u);
    for (const auto& c : cases) {
        // Changed while the menu is closed: the tap below opens it and brings the button up to
        // date with these values.
        a->cooldownRemaining = c.cooldown;
        a->minFormationSize = c.minSize;
        tapBanner(u);
        engine::MenuItemSprite* button = scene().getRadialButton(2);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.cooldown << " " << c.minSize;
        const engine::Color3B grey{100, 100, 100}, white{255, 255, 255};
        EXPECT_EQ(button->getColor(), c.enabled ? white : grey);
        auto* label = dynamic_cast<engine::LabelTTF*>(button->getChildByTag(BattleScene::kCooldownLabelTag));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isVisible(), c.label != nullptr);
        if (c.label) {
            EXPECT_EQ(label->getString(), c.label);
            // Refreshed again: one outline, replaced.
            scene().refreshRadialMenu();
            // Counts by tag among the label's children. A refresh that added an outline without
            // removing the old one would give 2.
            int outlines = 0;
            for (engine::Node* child : label->getChildren())
                outlines += child->getTag() == BattleScene::kCooldownOutlineTag;
            EXPECT_EQ(outlines, 1);
        }
        // Closes the menu so that the next case opens it afresh with its own values.
        tapButton(BattleScene::kRadialCloseTag);
    }
}

TEST_F(OrdersTest, StandingGroundEntersTheListOnlyWhenTheOrderChanged) {
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 3}});
    Unit* u = f->getAnchor();
    BattleFormation* other = makeFormation(kInfantry, 1, {{5, 5}});
    // The server's order was a move.
    f->action = f->prevAction = FormationActionMove;
    // The prev fields hold the order the server knows. Setting them equal to the current ones
    // makes the starting point an unchanged move to (3, 1).
    f->x = f->prevX = 3;
    f->y = f->prevY = 1;
    tapBanner(u);
    // Standing ground sets the action to none while prevAction is still a move, and that
    // difference puts the formation on the list.
    tapButton(3);
    EXPECT_EQ(f->action, FormationActionNone);
    EXPECT_EQ(f->order, FormationOrderStandGround);
    EXPECT_TRUE(ordered(f));
    EXPECT_TRUE(bannerOf(u)->isOrderGiven());
    EXPECT_EQ(scene().getSelectedUnit(), nullptr);

    // Another formation's change goes after it; changing f again moves f last.
    other->prevOrder = FormationOrderAdvance;
    // This formation's earlier order was set to advance, so standing ground is a change for it
    // too, and it joins the list behind f.
    tapBanner(other->getAnchor());
    tapButton(3);
    tapBanner(u);
    tapButton(3);
    // The list went from f, other to other, f. A size of 2 shows that f was moved and not entered
    // a second time.
    ASSERT_EQ(scene().board().getOrderedFormations().size(), 2u);
    EXPECT_EQ(scene().board().getOrderedFormations().back(), f);

    // Giving back the server's own order takes it out.
    f->prevAction = FormationActionNone;
    // Copied from f and not written as numbers, so they match whatever the stand-ground order left
    // in x and y.
    f->prevX = f->x;
    f->prevY = f->y;
    tapBanner(u);
    tapButton(3);
    EXPECT_FALSE(ordered(f));
    // Taking f out must leave the other formation's entry alone.
    EXPECT_TRUE(ordered(other));
}

TEST_F(OrdersTest, SeekShowsLivingEnemiesAndATapOrdersThePursuit) {
    Unit* u = makeFormation(kInfantry, 1, {{3, 3}})->getAnchor();
    Unit* friendly = makeFormation(kInfantry, 1, {{3, 5}})->getAnchor();
    Unit* enemy = makeFormation(kInfantry, 2, {{5, 3}})->getAnchor();
    Unit* dead = makeFormation(kInfantry, 2, {{6, 3}})->getAnchor();
    // Set before the seek button is tapped, because that tap decides which banners are shown.
    dead->setHealth(0);
    tapBanner(u);
    tapButton(0);
    EXPECT_EQ(u->menuState, State::UnitMenuStateSeek);
    EXPECT_TRUE(bannerOf(enemy)->isVisible());
    EXPECT_TRUE(bannerOf(enemy)->isTouchEnabled());
    EXPECT_FALSE(bannerOf(dead)->isVisible());
    EXPECT_FALSE(bannerOf(friendly)->isVisible());
    // Even the selected unit's own banner goes, which leaves only possible targets to tap.
    EXPECT_FALSE(bannerOf(u)->isVisible());
    EXPECT_TRUE(shown(BattleScene::kRadialCloseTag));
    EXPECT_FALSE(scene().shouldDrawFormationRibbons());

    // The same handler that selects a unit in other states: with the menu in the seek state, the
    // tapped unit becomes the target of the one already selected.
    tapBanner(enemy);
    Formation* f = u->getFormation();
    EXPECT_EQ(f->order, FormationOrderPursue);
    EXPECT_EQ(f->targetUnit, enemy);
    // A pursuit is held in order and targetUnit, while action stays at none; code that looks at
    // action alone would miss it.
    EXPECT_EQ(f->action, FormationActionNone);
    EXPECT_TRUE(ordered(f));
    EXPECT_EQ(scene().getSelectedUnit(), nullptr);
    // Every living banner is back and bouncing.
    EXPECT_TRUE(bannerOf(friendly)->isVisible());
    EXPECT_NE(bannerOf(friendly)->getActionByTag(UnitBanner::kBounceTag), nullptr);

    // Selected again: the pursuit's indicator sits on the target's banner.
    tapBanner(u);
    // Selecting the unit again reads the recorded order, so the indicator shows up without another
    // visit to the seek state.
    EXPECT_EQ(scene().getPursueIndicator(0)->getParent(), bannerOf(enemy));
    EXPECT_EQ(scene().getPursueIndicator(0)->getColor(), (engine::Color3B{237, 28, 36}));
    // Back from seek with any button.
    tapButton(0);
    // In the seek state the close tag only goes back to the base menu and the unit stays selected.
    // From the base menu the same tag closes everything.
    tapButton(BattleScene::kRadialCloseTag);
    EXPECT_EQ(u->menuState, State::UnitMenuStateBase);
}

TEST_F(OrdersTest, TheTwoTapsOfAMove) {
    // Holds the tiles the units start on, the two taps, the tiles expected to be marked after the
    // first tap and the anchor the order should end up with. The anchor is often not a tapped
    // tile: the line of three tapped on (4, 3) covers (2, 3) to (4, 3) and is anchored at (2, 3).
    struct Case {
        const char* name;
        int kind;
        std::vector<std::pair<int, int>> tiles;
        std::pair<int, int> first, second;  // the taps
        std::vector<std::pair<int, int>> marked;
        std::pair<int, int> anchor;
    };
    // Facing north-east the step towards the first unit is (-1, 0).
    const Case cases[] = {
        {"single", kInfantry, {{3, 4}}, {3, 2}, {3, 2}, {{3, 2}}, {3, 2}},
        // A swarm's block is found from the reachable anchors: here the one
        // at (x - 1, y); the second tap may be on any tile of the block.
        {"swarm", kSwarm, {{2, 4}}, {4, 3}, {4, 4}, {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, {3, 3}},
        {"swarm on its anchor", kSwarm, {{2, 4}}, {2, 2}, {3, 3}, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, {2, 2}},
        // No anchor on the tapped tile but one beside it: the line ends there.
        {"line of two", kInfantry, {{2, 5}, {3, 5}}, {3, 3}, {3, 3}, {{2, 3}, {3, 3}}, {2, 3}},
        {"line of three, tapped on its end",
         kInfantry,
         {{2, 5}, {3, 5}, {4, 5}},
         {4, 3},
         {4, 3},
         {{2, 3}, {3, 3}, {4, 3}},
         {2, 3}},
        {"line of three, tapped in its middle",
         kInfantry,
         {{2, 5}, {3, 5}, {4, 5}},
         {3, 3},
         {2, 3},
         {{2, 3}, {3, 3}, {4, 3}},
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number 100 is used again for each case, which works because the formation is removed
        // at the end of the loop.
        BattleFormation* f = dynamic_cast<BattleFormation*>(scene().createFormation(100));
        scene().addFormation(f);
        for (const auto& [x, y] : c.tiles) ASSERT_TRUE(f->addUnit(makeUnit(c.kind, 1, x, y)));
        Unit* u = f->getAnchor();
        tapBanner(u);
        tapButton(1);
        ASSERT_EQ(u->menuState, State::UnitMenuStateMove);
        EXPECT_FALSE(scene().getGroundMarkers(GroundMarkerTypeMovement).empty());
        EXPECT_FALSE(scene().getMovementNodes().empty());
        // A first tap away from a movement marker would say nothing about the two-tap sequence, so
        // the case stops here.
        ASSERT_TRUE(scene().getGroundMarker(c.first.first, c.first.second, GroundMarkerTypeMovement));

        scene().mapTileTapped(c.first.first, c.first.second);
        std::vector<std::pair<int, int>> marked = scene().markedTiles(GroundMarkerTypeConfirmMovement);
        // Both lists are sorted because only the set of marked tiles matters, not the order in
        // which they were marked.
        std::sort(marked.begin(), marked.end());
        std::vector<std::pair<int, int>> expected = c.marked;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(marked, expected);
        EXPECT_EQ(f->action, FormationActionNone) << "no order on the first tap";

        // The second tap confirms on a marked tile even if it differs from the first. The swarm is
        // tapped on (4, 3) and then (4, 4), and the order still goes to the anchor (3, 3).
        scene().mapTileTapped(c.second.first, c.second.second);
        EXPECT_EQ(f->action, FormationActionMove);
        EXPECT_EQ(f->order, FormationOrderStandGround);
        EXPECT_EQ(f->x, c.anchor.first);
        EXPECT_EQ(f->y, c.anchor.second);
        EXPECT_TRUE(ordered(f));
        EXPECT_EQ(scene().getSelectedUnit(), nullptr);
        EXPECT_TRUE(scene().getMovementNodes().empty());
        EXPECT_TRUE(scene().getGroundMarkers(GroundMarkerTypeMovement).empty());

        // Cleared for the next case.
        for (Unit* member : std::vector<Unit*>(f->getUnits())) {
            // The loop runs over a copy of the unit list, so removing members here cannot disturb
            // the iteration.
            member->markOccupancy(true);
            dynamic_cast<BattleUnit*>(member)->removeFromMap();
            scene().board().removeUnit(member);
        }
        // Later cases reuse the same formation number and tiles such as (2, 5) and (3, 5), so
        // neither units nor formation may be left behind.
        scene().removeFormation(f);
    }
}

TEST_F(OrdersTest, ATileAbilityTakesTheFirstMarkedTileOnTheSecondTap) {
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 4}});
    Unit* u = f->getAnchor();
    giveAbility<TileAbility>(u);
    tapBanner(u);
    tapButton(2);
    ASSERT_EQ(u->menuState, State::UnitMenuStateAbility);
    EXPECT_FALSE(scene().camera().skipImpassableTiles) << "a tile ability may aim at impassable ground";
    // One marker for each tile of the row y = 1, on a map 8 tiles wide.
    EXPECT_EQ(scene().getGroundMarkers(GroundMarkerTypeMovement).size(), 8u);
    EXPECT_FALSE(shown(BattleScene::kRadialCloseTag));
    EXPECT_EQ(scene().getAbilityTitleLabel()->getString(), "");

    // The highlight beyond the map's edge is left out.
    scene().mapTileTapped(7, 1);
    // The ability answers (7, 1) and (8, 1), but the last column is 7, so only the first is
    // marked.
    EXPECT_EQ(scene().markedTiles(GroundMarkerTypeConfirmMovement), (std::vector<std::pair<int, int>>{{7, 1}}));
    scene().mapTileTapped(2, 1);
    EXPECT_EQ(scene().markedTiles(GroundMarkerTypeConfirmMovement).size(), 2u) << "a new first tap moves the mark";
    // This tile is also a usable target, but it is already marked by the tap on (2, 1), so it
    // confirms and does not start a new aim. The order takes the first marked tile, which is why x
    // is 2 and not 3.
    scene().mapTileTapped(3, 1);
    EXPECT_EQ(f->action, FormationActionUseAbility);
    EXPECT_EQ(f->abilityName, "TestTile");
    EXPECT_EQ(f->x, 2);
    EXPECT_EQ(f->y, 1);
    EXPECT_TRUE(ordered(f));
}

TEST_F(OrdersTest, ADirectionAbilityShowsTheButtonOfEachAcceptedFacing) {
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 4}});
    Unit* u = f->getAnchor();
    giveAbility<DirectionAbility>(u);
    tapBanner(u);
    tapButton(2);
    // Facing 0 is accepted: button (0 - 1) mod 4 = 3.
    for (int tag : {0, 1, 2}) EXPECT_FALSE(shown(tag)) << tag;
    EXPECT_TRUE(shown(3));
    // In the base menu tag 3 means standing ground; here the menu's state makes it a direction, so
    // the same tag gives a different order.
    tapButton(3);
    EXPECT_EQ(f->action, FormationActionUseAbility);
    // For a direction ability x and y hold the step and not a tile, so -1 is a valid value here.
    EXPECT_EQ(f->x, 0);
    EXPECT_EQ(f->y, -1);
    EXPECT_EQ(f->abilityName, "TestDirection");
    EXPECT_EQ(scene().getSelectedUnit(), nullptr);
}

TEST_F(OrdersTest, ASelfAbilityIsAimedByTappingTheOwnBanner) {
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 4}});
    Unit* u = f->getAnchor();
    SelfAbility* a = giveAbility<SelfAbility>(u);
    a->displayName = "Rally";
    a->cooldownRounds = 3;
    a->description = "Stands firm.";
    tapBanner(u);
    tapButton(2);
    // Unlike in the seek state, the unit's own banner has to stay, since it is the target to tap.
    EXPECT_TRUE(bannerOf(u)->isVisible());
    EXPECT_EQ(scene().getAbilityTitleLabel()->getString(), "Rally");
    EXPECT_EQ(scene().getAbilityCooldownLabel()->getString(), "[3 round cooldown]");
    harness().advance(0.1);
    EXPECT_NEAR(scene().getAbilityPanel()->getPositionY(), -2, 0.01) << "slid in";
    // Moves the map so that the unit lies at (512, 384) in the picture; the checks that follow do
    // not depend on it.
    scene().getTerrainNode()->setPosition(engine::Point(512, 384) - u->getPosition());
    snapshot("orders-ability-panel");
    // The unit is already selected and its ability is being aimed, so this tap gives the order
    // instead of selecting again.
    tapBanner(u);
    EXPECT_EQ(f->action, FormationActionUseAbility);
    EXPECT_EQ(f->targetUnit, u);
    EXPECT_EQ(f->abilityName, "TestSelf");
    harness().advance(0.1);
    EXPECT_LT(scene().getAbilityPanel()->getPositionY(), -70) << "slid out";
}

TEST_F(OrdersTest, AnEnemyShowsItsReachAndItsAura) {
    // The pulse is shared by every aura in the process; other tests move it.
    AuraLayer::setPulsePhase(0);
    Unit* enemy = makeFormation(kInfantry, 2, {{4, 3}})->getAnchor();
    giveAbility<Aura>(enemy);
    tapBanner(enemy);
    EXPECT_EQ(enemy->menuState, State::UnitMenuStateInformation);
    EXPECT_FALSE(scene().getGroundMarkers(GroundMarkerTypeMovement).empty());
    harness().advance(0.4);
    // The fixture's board has no camera limits: put the unit mid-window.
    engine::Node* terrain = scene().getTerrainNode();
    // Set before the position: subtracting the unit's position brings it to the middle only while
    // the map is unscaled.
    terrain->setScale(1);
    terrain->setPosition(engine::Point(512, 384) - enemy->getPosition());
    harness().step();
    snapshot("orders-information-extended-radius-and-aura");
}

TEST_F(OrdersTest, ARebuildOfTheRoundDropsTheSelectionFirst) {
    BattleFormation* f = makeFormation(kInfantry, 1, {{3, 4}});
    Unit* enemy = makeFormation(kInfantry, 2, {{5, 3}})->getAnchor();
    // The pursuit is written straight into the formation, so selecting the unit shows the
    // indicator without passing through the seek state.
    f->order = FormationOrderPursue;
    f->targetUnit = enemy;
    tapBanner(f->getAnchor());
    ASSERT_NE(scene().getPursueIndicator(0)->getParent(), nullptr);
    // Entering the move state fills the movement nodes, so the rebuild has both these and an
    // attached indicator to clear away.
    tapButton(1);
    ASSERT_FALSE(scene().getMovementNodes().empty());
    scene().reloadRoundData(RoundState{});
    EXPECT_EQ(scene().getSelectedUnit(), nullptr);
    EXPECT_TRUE(scene().getMovementNodes().empty());
    EXPECT_FALSE(scene().getRadialMenu()->isVisible());
    // The indicator hung on the enemy's banner, and a rebuild must not leave it attached to a unit
    // of the earlier round.
    EXPECT_EQ(scene().getPursueIndicator(0)->getParent(), nullptr);
    // A tap on a tile finds nothing to order.
    scene().mapTileTapped(3, 2);
    // The tile is within reach of the unit that stood on (3, 4), so an order here would mean that
    // the old selection had survived.
    EXPECT_TRUE(scene().board().getOrderedFormations().empty());
}

TEST_F(OrdersTest, TheCodexOpensAtTheSelectedUnitsArticle) {
    StartupHooks::install();
    Unit* u = makeFormation(kInfantry, 1, {{3, 4}})->getAnchor();
    // Made with no unit selected. The scene running after the next step is the one the second call
    // is compared with.
    scene().codexTapped(nullptr);
    harness().step();
    engine::Scene* battle = harness().runningScene();
    tapBanner(u);
    scene().codexTapped(nullptr);
    harness().advance(1.0);
    engine::Scene* running = harness().runningScene();
    ASSERT_NE(running, battle);
    // The cast gives null both when the child is missing and when it is of another type, so either
    // one fails the test.
    EXPECT_NE(dynamic_cast<CodexMenuLayer*>(running->getChildByTag(100)), nullptr);
}

TEST_F(OrdersTest, ZoomHidesBannersAndMenuAndGivesThemBack) {
    Unit* u = makeFormation(kInfantry, 1, {{3, 3}})->getAnchor();
    Unit* hidden = makeFormation(kInfantry, 2, {{5, 3}})->getAnchor();
    Unit* dead = makeFormation(kInfantry, 2, {{6, 3}})->getAnchor();
    tapBanner(u);
    tapButton(0);  // seek: the friendly banner hidden, the enemy shown
    // Hidden by hand although seek shows it, so the end of the zoom must bring back what each
    // banner had before and not simply show them all.
    bannerOf(hidden)->setVisible(false);
    dead->setHealth(0);
    bannerOf(dead)->setVisible(false);
    scene().hideUnitBannersWhileZoom();
    for (Unit* each : {u, hidden, dead}) EXPECT_FALSE(bannerOf(each)->isVisible());
    EXPECT_FALSE(scene().getRadialMenu()->isVisible());
    scene().unhideUnitBannersWhileZoom();
    // Seek had hidden this banner before the zoom began, so it stays hidden afterwards.
    EXPECT_FALSE(bannerOf(u)->isVisible());
    EXPECT_FALSE(bannerOf(hidden)->isVisible());
    EXPECT_FALSE(bannerOf(dead)->isVisible());
    EXPECT_TRUE(scene().getRadialMenu()->isVisible());

    // Two taps are needed: the first goes back from seek to the base menu, the second closes it
    // and brings the banners back.
    tapButton(BattleScene::kRadialCloseTag);
    tapButton(BattleScene::kRadialCloseTag);
    scene().hideUnitBannersWhileZoom();
    scene().unhideUnitBannersWhileZoom();
    EXPECT_TRUE(bannerOf(u)->isVisible());
    EXPECT_FALSE(scene().getRadialMenu()->isVisible()) << "no menu was open";
}

TEST_F(OrdersTest, TheBannerSwitchAlternatesAndItsTextFades) {
    Unit* u = makeFormation(kInfantry, 1, {{3, 3}})->getAnchor();
    scene().toggleUnitBannerState();
    EXPECT_EQ(scene().getBannerDisplayState(), UnitBannerDisplayStateInitiative);
    EXPECT_TRUE(bannerOf(u)->getInitiativeBackground()->isVisible());
    ASSERT_NE(scene().getChildByTag(BattleScene::kBannerStateTextTag), nullptr);
    scene().toggleUnitBannerState();
    EXPECT_EQ(scene().getBannerDisplayState(), UnitBannerDisplayStateUnitType);
    int texts = 0;
    // Both switches happen without any time passing, so the first text could not have faded by
    // itself; a count of 1 means the second switch removed it.
    for (engine::Node* child : scene().getChildren()) texts += child->getTag() == BattleScene::kBannerStateTextTag;
    EXPECT_EQ(texts, 1) << "the earlier text is replaced";
    harness().advance(1.3);
    EXPECT_EQ(scene().getChildByTag(BattleScene::kBannerStateTextTag), nullptr);
    EXPECT_EQ(scene().getChildByTag(BattleScene::kBannerStateOutlineTag), nullptr);
}

TEST_F(OrdersTest, TileBannersMarkAMoveAndBounce) {
    BattleFormation* f = makeFormation(kSwarm, 1, {{2, 4}});
    Unit* u = f->getAnchor();
    f->action = FormationActionMove;
    f->x = 2;
    f->y = 2;
    // Has to come after x and y are set, because the units' destinations are worked out from the
    // formation's order.
    f->updateUnitDestinations();
    tapBanner(u);
    // A swarm covers a block of two by two tiles, so one unit uses all four tile banners.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(scene().getTileBanner(i)->isVisible()) << i;
    const int z = scene().getTileBanner(0)->getZOrder();
    // For a destination of (2, 2) this is (2 + 2) * 10 - 2 = 38.
    EXPECT_EQ(z, (u->getDestinationX() + u->getDestinationY()) * 10 - 2);
    const float phase = scene().getTileBannerPhase();
    harness().step(3);
    EXPECT_GT(scene().getTileBannerPhase(), phase);
    tapButton(1);  // the move state removes them
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(scene().getTileBanner(i)->isVisible()) << i;
}

}  // namespace
}  // namespace battletest
