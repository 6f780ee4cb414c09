// The UnitBanner category: which unit is selected, the radial menu that gives
// its formation an order, the markers that show an order, the ability panel,
// the switch of what the banners show and the hiding of banners while the
// map zooms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/AbilityActiveTargetDirection.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/model/AbilityActiveTargetUnit.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/Unit.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/ScreenFactory.h"
#include "ui/TransitionDissolve.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kSelectSound = "BRFD_SFX_Click_Select.caf";
constexpr const char* kPursueSheet = "PursueIndicator.plist";
constexpr float kMenuSeconds = 0.3f;
constexpr float kTileBannerTick = 0.015f;
// The same indicator sprite serves both purposes: addSelectedCircle tints it with this colour for
// a pursued unit and with the next one for the target of an ability.
constexpr engine::Color3B kPursueColour{237, 28, 36};
constexpr engine::Color3B kAbilityTargetColour{37, 195, 79};
constexpr engine::Color3B kAbilityTextColour{80, 40, 0};

bool alive(const Unit* u) { return u && u->getHealth() > 0; }

// Null for a null unit and for one that is not a BattleUnit. The callers test the result, so a
// unit without a banner is passed over.
UnitBanner* bannerOf(const Unit* u) {
    const auto* b = dynamic_cast<const BattleUnit*>(u);
    return b ? b->getBanner() : nullptr;
}

engine::Sprite* spriteOf(const Unit* u) {
    const auto* b = dynamic_cast<const BattleUnit*>(u);
    return b ? b->getSprite() : nullptr;
}

engine::Color3B factionColour(const Unit* u) {
    const Faction* f = u ? u->getFaction() : nullptr;
    // A unit without a faction gets white, which leaves a tinted picture unchanged.
    return f ? engine::Color3B{f->colour.r, f->colour.g, f->colour.b} : engine::Color3B{255, 255, 255};
}

// The items call back without retaining the scene, which owns them.
engine::MenuItemSprite* radialItem(const char* normal, const char* selected, BattleScene* scene,
                                   void (BattleScene::*handler)(engine::Ref*)) {
    engine::Sprite* n = engine::Sprite::create(normal);
    engine::Sprite* s = engine::Sprite::create(selected);
    // A missing picture becomes an empty sprite, so the item, its tag and its callback exist even
    // when nothing can be drawn.
    if (!n) n = engine::Sprite::create();
    if (!s) s = engine::Sprite::create();
    engine::MenuItemSprite* item = engine::MenuItemSprite::create(n, s);
    item->setCallback([scene, handler](engine::MenuItem* sender) { (scene->*handler)(sender); });
    return item;
}

// Whether the unit's banner takes touches, how dim it is, how dim its unit.
void setBannerTouch(Unit* u, bool touchable, std::uint8_t mask, std::uint8_t sprite) {
    if (UnitBanner* b = bannerOf(u)) {
        b->setTouchEnabled(touchable);
        b->setBannerMaskOpacity(mask);
    }
    if (engine::Sprite* s = spriteOf(u)) s->setOpacity(sprite);
}

}  // namespace

// --- life cycle ---

void BattleScene::initUnitBannerCategory() {
    // May run again on a live scene: the selection, flags and map are reset each time, while the
    // nodes below are made only where their pointer is still null.
    const float s = uiScale_;
    banners_.bannerDisplayState = UnitBannerDisplayStateUnitType;
    board_.setSelectedUnit(nullptr);
    banners_.chosenAbilityIndex = 0;
    banners_.menuShownBeforeZoom = false;
    banners_.drawRibbons = true;
    banners_.dimRibbons = false;
    banners_.movementNodes.clear();
    mapData_.movementDisplayMap = board_.makeMap();

    // The menu hangs on the terrain node and so moves and scales with the map. Its buttons, close
    // item and codex item are made in this one block, so a non-null radialMenu means that all of
    // them exist; later code tests the menu alone before using them.
    if (mapData_.terrainNode && !banners_.radialMenu) {
        banners_.radialMenu = MenuWithPriority::create(kRadialMenuPriority);
        banners_.radialMenu->setPosition({0, 0});
        banners_.radialMenu->setVisible(false);
        mapData_.terrainNode->addChild(banners_.radialMenu, kRadialMenuZ);
        const char* pictures[4][2] = {{"radialmenu_target.png", "radialmenu_target_selected.png"},
                                      {"radialmenu_move.png", "radialmenu_move_selected.png"},
                                      {"radialmenu_ability.png", "radialmenu_ability_selected.png"},
                                      {"radialmenu_stand.png", "radialmenu_stand_selected.png"}};
        // The tag is the picture row, the index in radialButtons and the value radialBtnTapped
        // decides on: 0 pursue, 1 move, 2 ability, 3 stand. In the ability state the same four
        // buttons stand for directions.
        for (int tag = 0; tag < 4; ++tag) {
            engine::MenuItemSprite* item =
                radialItem(pictures[tag][0], pictures[tag][1], this, &BattleScene::radialBtnTapped);
            item->setTag(tag);
            item->setAnchorPoint({0.5f, 0.5f});
            item->setScale(0.9f);
            item->setVisible(false);
            banners_.radialMenu->addChild(item);
            banners_.radialButtons[tag] = item;
        }
        engine::MenuItemSprite* ability = banners_.radialButtons[2];
        engine::LabelTTF* cooldown = engine::LabelTTF::create("0", kFont, 40 * s);
        cooldown->setColor({255, 255, 255});
        cooldown->setPosition({ability->getContentSize().width / 2 + 2 * s, ability->getContentSize().height / 2});
        cooldown->setVisible(false);
        ability->addChild(cooldown, 1, kCooldownLabelTag);
        // The outline is a child of the label at depth -1, which draws it behind the digits. Its
        // own tag lets layOutBaseState find and replace it when the number changes.
        if (engine::Sprite* outline = KVGlobals::createStroke(cooldown, 3 * s, {0, 0, 0})) {
            outline->setPosition({cooldown->getContentSize().width / 2, cooldown->getContentSize().height / 2});
            cooldown->addChild(outline, -1, kCooldownOutlineTag);
        }

        banners_.radialClose =
            radialItem("radialmenu_close.png", "radialmenu_close_selected.png", this, &BattleScene::radialBtnTapped);
        banners_.radialClose->setTag(kRadialCloseTag);
        banners_.radialCodex =
            radialItem("radialmenu_codex.png", "radialmenu_codex_selected.png", this, &BattleScene::codexTapped);
        banners_.radialCodex->setTag(kRadialCodexTag);
        for (engine::MenuItemSprite* item : {banners_.radialClose, banners_.radialCodex}) {
            item->setScale(2);
            item->setAnchorPoint({0.5f, 0.5f});
            item->setVisible(false);
            banners_.radialMenu->addChild(item);
        }
        // The back key then acts as the close button and goes through the same state changes in
        // radialBtnTapped.
        banners_.radialMenu->setKeyBackMenuItem(banners_.radialClose);
    }

    // The sheet is loaded only when the first indicator is missing. deallocUnitBannerCategory uses
    // the same pointer to decide on unloading, which keeps loads and unloads paired.
    if (!banners_.pursueIndicators[0]) SpriteSheetManager::loadSpriteSheet(kPursueSheet);
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
    for (engine::Sprite*& indicator : banners_.pursueIndicators) {
        if (indicator) continue;
        indicator = engine::Sprite::createWithSpriteFrameName("Pursue1.png");
        if (!indicator) indicator = engine::Sprite::create();
        // The indicators move from banner to banner and have no parent in between. This reference
        // keeps them alive then, and deallocUnitBannerCategory gives it back.
        indicator->retain();
        indicator->setVisible(false);
        std::vector<engine::SpriteFrame*> list;
        for (const char* name : {"Pursue1.png", "Pursue2.png", "Pursue3.png"})
            if (engine::SpriteFrame* f = frames->spriteFrameByName(name)) list.push_back(f);
        // Missing frames are left out, and with none at all the indicator stays a still picture.
        // With all three, one loop lasts 0.45 seconds.
        if (!list.empty())
            indicator->runAction(engine::RepeatForever::create(
                engine::Animate::create(engine::Animation::createWithSpriteFrames(list, 0.15f))));
    }
    for (engine::Node*& banner : banners_.tileBanners) {
        if (banner) continue;
        banner = engine::Node::create();
        // Held for the same reason as the pursue indicators: removing a tile banner from the
        // terrain must not destroy it.
        banner->retain();
        banner->setAnchorPoint({0.5f, 0});
        banner->setVisible(false);
        if (engine::Sprite* base = engine::Sprite::create("GroundIndicator_Base.png")) {
            base->setAnchorPoint({0.5f, 0.5f});
            base->setPosition({0, board_.gridHeight / 2});
            banner->addChild(base, 0);
        }
        if (engine::Sprite* arrow = engine::Sprite::create("GroundIndicator_Arrow.png"))
            banner->addChild(arrow, 1, kTileBannerArrowTag);
    }

    if (!banners_.abilityPanel) {
        engine::Sprite* box = engine::Sprite::create("Battle_AblDescBox.png");
        // The box picture is turned by 90 degrees below, so its height is the panel's width.
        // Without the picture a scaled width of 300 is used.
        const float width = box ? box->getContentSize().height : 300 * s;
        banners_.abilityPanel = engine::LayerColor::create({0, 0, 0, 0}, width, 70 * s);
        // A layer otherwise ignores its anchor when placed, and the panel's positions here and in
        // the slide actions count from its bottom centre.
        banners_.abilityPanel->ignoreAnchorPointForPosition(false);
        banners_.abilityPanel->setAnchorPoint({0.5f, 0});
        const float panelHeight = banners_.abilityPanel->getContentSize().height;
        if (box) {
            box->setPosition({width / 2, panelHeight / 2});
            box->setRotation(-90);
            banners_.abilityPanel->addChild(box, 0);
            engine::MenuItemSprite* close = radialItem("radialmenu_close.png", "radialmenu_close_selected.png", this,
                                                       &BattleScene::hideAbilityDesc);
            // Cancels the box's turn of -90, so the button stands upright. Its position is still
            // given in the box's own unturned coordinates.
            close->setRotation(90);
            close->setPosition({box->getContentSize().width - 4 * s, 4 * s});
            MenuWithPriority* menu = MenuWithPriority::create(kAbilityPanelClosePriority, close, nullptr);
            menu->setPosition({0, 0});
            box->addChild(menu, 1);
        }
        // The close button can stick out beyond the panel, so its scaled height is added to the
        // distance that hides the panel. A panel 70 high with a button 40 high rests at -110;
        // hideAbilityDescription uses the same sum.
        banners_.abilityCloseHeight =
            banners_.radialClose ? banners_.radialClose->getContentSize().height * banners_.radialClose->getScale() : 0;
        banners_.abilityPanel->setPosition({winSize_.width / 2, -panelHeight - banners_.abilityCloseHeight});
        banners_.abilityTitle = engine::LabelTTF::create("", kFont, 14 * s);
        banners_.abilityTitle->setAnchorPoint({0, 1});
        banners_.abilityTitle->setColor(kAbilityTextColour);
        banners_.abilityTitle->setPosition({0.05f * width, 0.8f * panelHeight});
        banners_.abilityPanel->addChild(banners_.abilityTitle, 2);
        banners_.abilityCooldown = engine::LabelTTF::create("", kFont, 12 * s);
        banners_.abilityCooldown->setAnchorPoint({0, 0.5f});
        banners_.abilityCooldown->setColor(kAbilityTextColour);
        banners_.abilityTitle->addChild(banners_.abilityCooldown, 2);
        // The width is fixed and the height left at 0, so the text wraps and the label grows with
        // it. showAbilityDescription relies on that height to pick a font size.
        banners_.abilityDescription =
            engine::LabelTTF::create("", kFont, 14 * s, {0.9f * width, 0}, engine::kTextAlignmentLeft);
        banners_.abilityDescription->setAnchorPoint({0, 1});
        banners_.abilityDescription->setColor(kAbilityTextColour);
        banners_.abilityPanel->addChild(banners_.abilityDescription, 2);
        addChild(banners_.abilityPanel, kAbilityPanelZ);
    }
}

void BattleScene::deallocUnitBannerCategory() {
    // The timer goes first, as its callback reads the tile banners that are released below.
    unschedule(engine::schedule_selector(&BattleScene::bounceSelectedTileBanners));
    // Detaching comes before the releases, because both helpers work through the pointers that the
    // loops below set to null.
    removeSelectedCircles();
    removeSelectedTileBanners();
    // Noted now, since the loop clears the pointer that tells whether the sheet was loaded.
    const bool sheetLoaded = banners_.pursueIndicators[0] != nullptr;
    for (engine::Sprite*& indicator : banners_.pursueIndicators) {
        if (!indicator) continue;
        indicator->stopAllActions();
        indicator->release();
        indicator = nullptr;
    }
    for (engine::Node*& banner : banners_.tileBanners) {
        if (!banner) continue;
        banner->release();
        banner = nullptr;
    }
    banners_.movementNodes.clear();
    board_.setSelectedUnit(nullptr);
    if (sheetLoaded) SpriteSheetManager::unloadSpriteSheet(kPursueSheet);
}

// --- selection ---

void BattleScene::setSelectedUnit(Unit* unit) {
    // Selecting does not first undo an earlier selection. unitBannerTapped calls this with a unit
    // only when none is selected; otherwise the old unit's banners would stay enlarged and its
    // depth raised.
    if (unit) {
        // Stored before the rest, because attachRadialMenuToUnitBanner asks for the selected unit
        // instead of taking it as an argument.
        board_.setSelectedUnit(unit);
        resetRangeToggle();
        if (engine::Node* parent = unit->getParent()) parent->reorderChild(unit, kSelectedUnitZ);
        centerOnSelectedUnit(nullptr);
        animateSelectedUnitBanners(unit, true);
        attachRadialMenuToUnitBanner();
        hideHUDButtons(kMenuSeconds);
        showInfoPanel(unit);
        return;
    }
    // The old unit is still needed here to restore its depth and play the banner animation
    // backwards, so the selection is cleared only further down. With nothing selected the cleanup
    // still runs.
    if (Unit* old = getSelectedUnit()) {
        if (engine::Node* parent = old->getParent()) parent->reorderChild(old, old->getIntendedZOrder());
        animateSelectedUnitBanners(old, false);
    }
    if (banners_.radialMenu) banners_.radialMenu->setVisible(false);
    // At these three tutorial steps, clearing the selection does not by itself bring the HUD
    // buttons back.
    if (tutorial_.step != 3 && tutorial_.step != 6 && tutorial_.step != 8) showHUDButtons(kMenuSeconds);
    removeSelectedCircles();
    removeSelectedTileBanners();
    board_.setSelectedUnit(nullptr);
    showInfoPanel(nullptr);
}

void BattleScene::deselectForReload() {
    // Differs from setSelectedUnit(nullptr) in that the banners are not animated back and the HUD
    // buttons are not shown: the state is simply dropped, together with the movement nodes and the
    // chosen ability.
    if (Unit* old = getSelectedUnit()) {
        old->menuState = UnitMenuStateNone;
        if (engine::Node* parent = old->getParent()) parent->reorderChild(old, old->getIntendedZOrder());
    }
    board_.setSelectedUnit(nullptr);
    if (banners_.radialMenu) banners_.radialMenu->setVisible(false);
    banners_.menuShownBeforeZoom = false;
    removeSelectedCircles();
    removeSelectedTileBanners();
    hideAbilityDescription();
    banners_.movementNodes.clear();
    mapData_.movementDisplayMap.clearMap(0);
    // With -1 chosenAbility returns null, so no ability of the old selection can be looked up
    // afterwards.
    banners_.chosenAbilityIndex = -1;
    // The bar names a unit that is about to go.
    if (hud_.infoBar && !hud_.infoBar->getChildren().empty()) showInfoPanel(nullptr);
}

void BattleScene::attachRadialMenuToUnitBanner() {
    Unit* unit = getSelectedUnit();
    if (!unit || !banners_.radialMenu) return;
    // The menu is centred one grid height plus a small scaled gap above the unit's position. It is
    // placed once and does not follow a unit that moves later.
    banners_.radialMenu->setPosition(unit->getPosition() + engine::Point(0, board_.gridHeight + 10 * uiScale_));
    banners_.radialMenu->setVisible(true);
}

void BattleScene::animateSelectedUnitBanners(Unit* unit, bool selected) {
    // Moves and scales the banners of the whole formation, not just the tapped unit's. The actions
    // are relative, so each selection needs exactly one deselection: selecting twice would leave a
    // scale of 1.4 * 1.4 = 1.96.
    Formation* formation = unit ? unit->getFormation() : nullptr;
    if (!formation) return;
    const float s = uiScale_;
    for (Unit* member : formation->getUnits()) {
        UnitBanner* banner = bannerOf(member);
        if (!banner) continue;
        // The tapped unit's banner and those of its formation get separate depths while selected,
        // and all return to the banners' common depth afterwards.
        if (engine::Node* parent = banner->getParent())
            parent->reorderChild(banner, !selected        ? UnitBanner::kZOrder
                                         : member == unit ? kSelectedBannerZ
                                                          : kSelectedFormationBannerZ);
        // Goes over a copy, so the loop does not depend on the banner's child list staying
        // unchanged while actions are started.
        for (engine::Node* child : std::vector<engine::Node*>(banner->getChildren())) {
            if (child->getTag() == kTutorialPointerTag) child->setScale(1.4f);
            child->runAction(engine::EaseExponentialOut::create(
                engine::Spawn::create(engine::MoveBy::create(kMenuSeconds, {0, selected ? -50 * s : 50 * s}),
                                      engine::ScaleBy::create(kMenuSeconds, selected ? 1.4f : 1 / 1.4f))));
        }
    }
}

// --- taps ---

void BattleScene::unitBannerTapped(UnitBanner* banner) {
    Unit* tapped = banner ? banner->getUnit() : nullptr;
    if (!tapped) return;
    MusicManager::sharedInstance()->playSoundEffect(kSelectSound);
    Unit* selected = getSelectedUnit();
    // A second tap on the selected unit closes its menu, except in the ability state, where it
    // makes the unit the target of its own ability.
    if (selected == tapped) {
        if (selected->menuState == UnitMenuStateAbility) selectAbilityTarget(tapped);
        else selected->menuState = UnitMenuStateClosing;
        refreshRadialMenu();
        return;
    }
    // With a unit selected, a tap on another one counts only as a target, for an ability or a
    // pursuit. In the other menu states it does nothing, so the selection cannot jump from unit to
    // unit.
    if (selected) {
        if (selected->menuState == UnitMenuStateAbility) {
            selectAbilityTarget(tapped);
            refreshRadialMenu();
        } else if (selected->menuState == UnitMenuStateSeek) {
            Formation* f = selected->getFormation();
            if (f) {
                f->order = FormationOrderPursue;
                f->targetUnit = tapped;
                // Order and action are separate fields. Clearing the action keeps an earlier move
                // or ability from standing beside the new pursuit.
                f->action = FormationActionNone;
            }
            recordOrderGiven(selected);
            refreshRadialMenu();
        }
        return;
    }
    // The selection and the Base state must both be in place before the refresh, which reads them.
    // For a unit of another faction the refresh then turns Base into Information.
    setSelectedUnit(tapped);
    tapped->menuState = UnitMenuStateBase;
    refreshRadialMenu();
}

void BattleScene::recordOrderGiven(Unit* unit) {
    // This only marks the menu as closing. The caller has to call refreshRadialMenu afterwards,
    // which does the closing and enters the formation in the list of ordered ones.
    unit->menuState = UnitMenuStateClosing;
    if (UnitBanner* b = bannerOf(unit)) b->showCommandIssuedOverlay();
    Formation* f = unit->getFormation();
    // The formation's anchor speaks for all its members; without a formation or an anchor the unit
    // itself does.
    Unit* first = f ? f->getAnchor() : unit;
    playUnitAcknowledgeSound(first ? first->unitDataID : unit->unitDataID);
}

Ability* BattleScene::chosenAbility() const {
    Unit* unit = getSelectedUnit();
    Formation* f = unit ? unit->getFormation() : nullptr;
    // The stored index is looked up afresh in the selected formation's list, so it may be stale.
    // No selection, no formation, a negative index or one past the end all give null: index 0 with
    // an empty list does. The sign is tested before the cast to an unsigned type.
    if (!f || banners_.chosenAbilityIndex < 0) return nullptr;
    const std::vector<Ability*>& abilities = f->getDistinctActiveAbilities();
    return static_cast<std::size_t>(banners_.chosenAbilityIndex) < abilities.size()
               ? abilities[banners_.chosenAbilityIndex]
               : nullptr;
}

void BattleScene::radialBtnTapped(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    Unit* unit = getSelectedUnit();
    // Taps are dropped without a sound when nothing is selected or canTapUnitBanners refuses them.
    if (!node || !unit || !canTapUnitBanners()) return;
    const int tag = node->getTag();
    MusicManager::sharedInstance()->playSoundEffect(tag == kRadialCloseTag ? "BRFD_SFX_Back.caf" : "BRFD_SFX_Next.caf");
    Formation* f = unit->getFormation();
    // What a tag means depends on the menu state. The branches mostly change that state and the
    // formation's order, and the refresh at the end redraws the menu from the result.
    switch (unit->menuState) {
        case UnitMenuStateBase:
            if (tag == 0) unit->menuState = UnitMenuStateSeek;
            else if (tag == 1) unit->menuState = UnitMenuStateMove;
            else if (tag == 2) {
                // The menu offers the first distinct ability only, the same one whose cooldown
                // layOutBaseState shows on the button.
                banners_.chosenAbilityIndex = 0;
                unit->menuState = UnitMenuStateAbility;
            } else if (tag == 3) {
                if (f) {
                    // Standing ground also cancels a move or ability given earlier, which would
                    // otherwise stay in the action field.
                    f->action = FormationActionNone;
                    f->order = FormationOrderStandGround;
                }
                recordOrderGiven(unit);
            } else if (tag == kRadialCloseTag) unit->menuState = UnitMenuStateClosing;
            break;
        case UnitMenuStateMove:
            // Whichever button was tapped, this state leads back to Base. The markers and movement
            // nodes go with it, since they describe a choice that has been dropped.
            removeAllGroundMarkers();
            setDoodadsNearUnitsToTranslucent();
            unit->menuState = UnitMenuStateBase;
            banners_.movementNodes.clear();
            break;
        case UnitMenuStateAbility:
            if (tag == kRadialCloseTag) {
                setDoodadsNearUnitsToTranslucent();
                unit->menuState = UnitMenuStateBase;
                banners_.chosenAbilityIndex = -1;
            } else if (tag >= 0 && tag < 4 && f) {
                // The four buttons count here only for an ability aimed in a direction. With
                // another kind the tap gives no order.
                auto* ability = dynamic_cast<AbilityActiveTargetDirection*>(chosenAbility());
                if (!ability) break;
                // Turns a button into a facing, as the inverse of the (i + 3) % 4 in
                // layOutAbilityState: facing 0 is drawn on button 3, and (3 + 1) % 4 gives 0
                // again. Change both together.
                const auto [dx, dy] = Pathfinder::getXYForFacing(static_cast<UnitFacing>((tag + 1) % 4));
                f->x = dx;
                f->y = dy;
                f->action = FormationActionUseAbility;
                f->order = FormationOrderStandGround;
                f->abilityName = ability->className;
                unit->menuState = UnitMenuStateClosing;
                if (UnitBanner* b = bannerOf(unit)) b->showCommandIssuedOverlay();
                std::vector<int> xs, ys;
                ability->getHighlightPositions(dx, dy, xs, ys);
                for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
                    if (!isValid(xs[i], ys[i])) continue;
                    // A highlighted tile is turned into a confirmed one only where a movement
                    // marker lies; the other tiles keep what they show.
                    if (getGroundMarker(xs[i], ys[i], GroundMarkerTypeMovement)) {
                        removeGroundMarker(xs[i], ys[i], GroundMarkerTypeMovement);
                        addGroundMarker(xs[i], ys[i], GroundMarkerTypeConfirmMovement);
                    }
                }
                flickerConfirmGroundMarkers();
                Unit* first = f->getAnchor();
                playUnitAcknowledgeSound(first ? first->unitDataID : unit->unitDataID);
            }
            break;
        case UnitMenuStateSeek: unit->menuState = UnitMenuStateBase; break;
        default: break;
    }
    // One refresh serves the branches above, including those that only marked the menu as closing.
    // In the Information state no branch applies, and the refresh itself turns that state into
    // Closing.
    refreshRadialMenu();
}

void BattleScene::hideAbilityDesc(engine::Ref* /*sender*/) {
    // The panel's close button poses as the radial one: a temporary node with the close tag sends
    // the tap through the same branch and sound. The smart pointer keeps the node alive for the
    // call.
    engine::RefPtr<engine::Node> close(engine::Node::create());
    close->setTag(kRadialCloseTag);
    radialBtnTapped(close.get());
}

void BattleScene::selectAbilityTarget(Unit* target) {
    Unit* unit = getSelectedUnit();
    Formation* f = unit ? unit->getFormation() : nullptr;
    // For abilities aimed at a unit, the choice of targets is made earlier: layOutAbilityState
    // leaves just the usable ones visible and touchable.
    if (!f) return;
    Ability* ability = chosenAbility();
    f->action = FormationActionUseAbility;
    f->order = FormationOrderStandGround;
    f->targetUnit = target;
    // An empty name is stored when the chosen index no longer leads to an ability.
    f->abilityName = ability ? ability->className : std::string();
    recordOrderGiven(unit);
}

void BattleScene::codexTapped(engine::Ref* /*sender*/) {
    MusicManager::sharedInstance()->playSoundEffect(kSelectSound);
    Unit* unit = getSelectedUnit();
    if (!unit) return;
    engine::Director* director = engine::Director::sharedDirector();
    ScreenFactory* screens = ScreenFactory::current();
    engine::Scene* codex = screens ? screens->codexScene(director->getWinSize(), unit->unitDataID, true) : nullptr;
    // The codex is pushed on top, so the battle scene stays beneath it with its selection and
    // returns when the codex is popped.
    if (codex) director->pushScene(TransitionDissolve::create(0.6f, codex));
}

// --- the menu ---

void BattleScene::refreshBanners(bool selectedOnly, bool bounce) {
    Unit* selected = getSelectedUnit();
    for (Unit* u : getUnitArray()) {
        if (!alive(u)) continue;
        UnitBanner* b = bannerOf(u);
        if (!b) continue;
        b->setVisible(true);
        if (bounce) b->startBannerBounce();
        else b->stopBannerBounce();
        // With selectedOnly, units other than the selected one lose touch and are dimmed to 150,
        // banner and sprite alike. Otherwise each living unit is touchable and undimmed.
        const bool on = !selectedOnly || u == selected;
        setBannerTouch(u, on, on ? 0 : 150, on ? 255 : 150);
    }
}

void BattleScene::refreshRadialMenu() {
    Unit* unit = getSelectedUnit();
    // Draws everything anew from menuState. The panel and drawing flags go back to their defaults
    // first, even with nothing selected, so each state below sets only what differs.
    hideAbilityDescription();
    banners_.drawRibbons = true;
    banners_.dimRibbons = false;
    camera_.skipImpassableTiles = true;
    if (!unit || !banners_.radialMenu) return;
    Formation* f = unit->getFormation();

    // All items start hidden, centred, white and enabled. Without this, the grey disabled ability
    // button of one unit would carry over to the next.
    for (engine::Node* child : banners_.radialMenu->getChildren()) {
        child->setVisible(false);
        child->setPosition({0, 0});
        if (auto* item = dynamic_cast<engine::MenuItem*>(child)) {
            item->setColor({255, 255, 255});
            item->setEnabled(true);
        }
    }

    const Faction* owner = getOwnerFaction();
    const bool own = owner && unit->getFaction() == owner;
    bool rangeToggleShown = !own;
    const int status = getMatchStatus();
    const bool ordersClosed =
        (status >= 4 && status <= 8) || status == 13 || (status == 3 && !getHasDeployedSecondBrigade());
    if (!own || ordersClosed) {
        rangeToggleShown = true;
        // A unit that cannot be ordered gets Information on its first refresh, as Base was set
        // just before. Any other state becomes Closing, so the next refresh ends the display: that
        // is how the close button works in the Information state.
        unit->menuState = unit->menuState == UnitMenuStateBase ? UnitMenuStateInformation : UnitMenuStateClosing;
    }
    setRangeToggleVisible(rangeToggleShown);
    updateTutorialGroundArrow();

    // The markers of a standing order are drawn only while the menu shows an overview. During a
    // choice they would mix with its own markers, so they are taken away.
    if (unit->menuState == UnitMenuStateBase || unit->menuState == UnitMenuStateInformation) {
        if (f) addSelectedCirclesForFormation(f);
    } else {
        removeSelectedCircles();
        removeSelectedTileBanners();
    }

    switch (unit->menuState) {
        case UnitMenuStateBase: layOutBaseState(unit, f); break;
        case UnitMenuStateMove: {
            for (Unit* u : getUnitArray()) {
                if (!alive(u)) continue;
                if (UnitBanner* b = bannerOf(u)) b->setVisible(false);
                if (u->getFaction() != unit->getFaction())
                    if (engine::Sprite* s = spriteOf(u)) s->setOpacity(255);
            }
            banners_.drawRibbons = false;
            setDoodadsToTranslucent();
            removeAllGroundMarkers();
            // Starts from an empty map, because the call below writes marker kinds into it and
            // tiles of an earlier unit would otherwise remain.
            mapData_.movementDisplayMap = board_.makeMap();
            // The nodes are kept because moveTapped looks in them for the tile on which a
            // formation's first unit can stand.
            if (f) banners_.movementNodes = f->getDisplayMapArrayForMovementRadius(&mapData_.movementDisplayMap, false);
            for (int x = 0; x < mapData_.movementDisplayMap.width(); ++x)
                for (int y = 0; y < mapData_.movementDisplayMap.height(); ++y)
                    if (const int v = mapData_.movementDisplayMap.get(x, y); v > 0)
                        addGroundMarker(x, y, static_cast<GroundMarkerType>(v));
            if (f) {
                MapArray zoc = board_.makeMap();
                f->getZOCMap(&zoc);
                addZOCGroundMarkers(&zoc);
            }
            banners_.radialClose->setVisible(true);
            break;
        }
        case UnitMenuStateAbility: layOutAbilityState(unit, f); break;
        case UnitMenuStateSeek:
            banners_.drawRibbons = false;
            for (Unit* u : getUnitArray()) {
                // A target must be alive and hostile to the selected unit's faction, with both
                // factions known. Since other banners take no touches, unitBannerTapped can accept
                // a tap in this state without checking it.
                const bool target = alive(u) && u->getFaction() && unit->getFaction() &&
                                    u->getFaction()->isHostileOnFaction(unit->getFaction());
                if (UnitBanner* b = bannerOf(u)) {
                    b->setVisible(target);
                    b->setTouchEnabled(target);
                    b->setBannerMaskOpacity(0);
                }
            }
            banners_.radialClose->setVisible(true);
            runTutorial_UNIT_MENU_SEEK();
            break;
        // Leaves at once: closeRadialMenu clears the selection, so there is no menu left to lay
        // out.
        case UnitMenuStateClosing: closeRadialMenu(unit, f); return;
        case UnitMenuStateInformation:
            banners_.dimRibbons = true;
            setDoodadsToTranslucent();
            if (!hud_.rangeDisplayMovement) showExtendedAttackRadius(f);
            else showExtendedMovementRadius(f);
            refreshBanners(true, false);
            banners_.radialCodex->setVisible(true);
            banners_.radialClose->setVisible(true);
            break;
        default: break;
    }
    animateRadialMenu(kMenuSeconds);
}

void BattleScene::layOutBaseState(Unit* unit, Formation* f) {
    banners_.dimRibbons = true;
    removeAllGroundMarkers();
    if (f) {
        MapArray attack = board_.makeMap();
        // The tapped unit's range decides for the whole formation: 1 shows the melee map, 2 or
        // more the ranged one.
        if (unit->range < 2) f->getMeleeAttackMap(&attack);
        else f->getRangedAttackMap(&attack);
        for (int x = 0; x < attack.width(); ++x)
            for (int y = 0; y < attack.height(); ++y)
                if (attack.get(x, y) > 0) addGroundMarker(x, y, GroundMarkerTypeAttackInRange);
    }
    refreshBanners(true, false);
    for (int tag : {0, 1, 3}) banners_.radialButtons[tag]->setVisible(true);
    // The ability button appears only for a formation that has an active ability. The number and
    // the greying below concern the first one.
    if (f && !f->getDistinctActiveAbilities().empty()) {
        engine::MenuItemSprite* button = banners_.radialButtons[2];
        button->setVisible(true);
        const std::string& name = f->getDistinctActiveAbilities().front()->className;
        const int cooldown = f->getActiveAbilityCooldown(name);
        auto* label = dynamic_cast<engine::LabelTTF*>(button->getChildByTag(kCooldownLabelTag));
        if (label) {
            // The outline was drawn from the old digits, so it is removed and built again from the
            // new text. The label itself is hidden until a cooldown of at least 1 is found.
            if (engine::Node* old = label->getChildByTag(kCooldownOutlineTag)) label->removeChild(old, true);
            label->setVisible(false);
        }
        if (cooldown >= 1) {
            if (label) {
                label->setString(std::to_string(cooldown));
                label->setVisible(true);
                if (engine::Sprite* outline = KVGlobals::createStroke(label, 3 * uiScale_, {0, 0, 0})) {
                    outline->setPosition({label->getContentSize().width / 2, label->getContentSize().height / 2});
                    label->addChild(outline, -1, kCooldownOutlineTag);
                }
            }
        }
        // The ability also waits for a formation large enough; then no number shows.
        if (cooldown >= 1 || !f->isActiveAbilityUsable(name)) {
            button->setColor({100, 100, 100});
            // Refused here, the tap cannot reach the ability state. The next refresh enables the
            // button again before this test is repeated.
            button->setEnabled(false);
        }
    }
    banners_.radialClose->setVisible(true);
    banners_.radialCodex->setVisible(true);
    runTutorial_UNIT_MENU_BASE();
}

// Splits by how the ability is aimed: at a tile through ground markers, in a direction through the
// four buttons, at a unit through the banners. An ability of another kind, or none, leaves just
// the selected unit's banner to tap.
void BattleScene::layOutAbilityState(Unit* unit, Formation* f) {
    Ability* ability = chosenAbility();
    if (auto* tile = dynamic_cast<AbilityActiveTargetTile*>(ability)) {
        banners_.drawRibbons = false;
        removeAllGroundMarkers();
        setDoodadsToTranslucent();
        for (Unit* u : getUnitArray()) {
            if (!alive(u)) continue;
            if (UnitBanner* b = bannerOf(u)) b->setVisible(false);
            // A tile is wanted, so no unit may catch the tap: banners are hidden, cut off from
            // touches and dimmed, sprites included.
            setBannerTouch(u, false, 150, 150);
        }
        mapData_.movementDisplayMap = board_.makeMap();
        tile->getUsableMap(&mapData_.movementDisplayMap);
        for (int x = 0; x < mapData_.movementDisplayMap.width(); ++x)
            for (int y = 0; y < mapData_.movementDisplayMap.height(); ++y)
                if (mapData_.movementDisplayMap.get(x, y) > 0) {
                    // Usable tiles can hold any positive value. They are written back as movement
                    // markers, so the map agrees with the ground and mapTileTapped treats the
                    // tiles as choices for a first tap.
                    mapData_.movementDisplayMap.set(x, y, GroundMarkerTypeMovement);
                    addGroundMarker(x, y, GroundMarkerTypeMovement);
                } else mapData_.movementDisplayMap.set(x, y, 0);
        // Holds only while a tile is being chosen; the next refreshRadialMenu sets the flag back
        // to true.
        camera_.skipImpassableTiles = false;
    } else if (auto* direction = dynamic_cast<AbilityActiveTargetDirection*>(ability)) {
        banners_.dimRibbons = true;
        removeAllGroundMarkers();
        for (int i = 0; i < 4; ++i) {
            const auto [dx, dy] = Pathfinder::getXYForFacing(static_cast<UnitFacing>(i));
            // Facing i is shown on button (i + 3) % 4, so facing 1 appears on button 0. Directions
            // that are not usable leave their button hidden.
            if (direction->isDirectionUsable(dx, dy)) banners_.radialButtons[(i + 3) % 4]->setVisible(true);
        }
    } else {
        banners_.drawRibbons = false;
        removeAllGroundMarkers();
        // Every living banner is hidden first and the permitted ones are shown again. The last
        // loop then reads visibility as the list of permitted targets.
        for (Unit* u : getUnitArray())
            if (alive(u))
                if (UnitBanner* b = bannerOf(u)) b->setVisible(false);
        if (auto* target = dynamic_cast<AbilityActiveTargetUnit*>(ability)) {
            for (Unit* u : target->getUsableUnits())
                if (UnitBanner* b = bannerOf(u)) b->setVisible(true);
            MapArray usable = board_.makeMap();
            target->getUsableMap(&usable);
            for (int x = 0; x < usable.width(); ++x)
                for (int y = 0; y < usable.height(); ++y)
                    if (usable.get(x, y) > 0) addGroundMarker(x, y, GroundMarkerTypeAbilityInRange);
        } else if (UnitBanner* b = bannerOf(unit)) {
            b->setVisible(true);
        }
        for (Unit* u : getUnitArray()) {
            if (!alive(u)) continue;
            const UnitBanner* b = bannerOf(u);
            const bool on = b && b->isVisible();
            // A visible banner gets touches and full brightness, a hidden one loses both, so what
            // can be seen is also what can be chosen.
            setBannerTouch(u, on, on ? 0 : 150, on ? 255 : 150);
        }
    }
    (void)f;
    // The radial close item is not needed here, since the description panel shown next carries a
    // close button of its own.
    banners_.radialClose->setVisible(false);
    showAbilityDescription();
}

void BattleScene::closeRadialMenu(Unit* unit, Formation* f) {
    // Undoes the locks and dimming of whichever state was open. It comes before the tutorial hook
    // below, so a lesson that locks banners has the last word.
    for (Unit* u : getUnitArray()) {
        if (!alive(u)) continue;
        if (UnitBanner* b = bannerOf(u)) {
            b->setVisible(true);
            b->startBannerBounce();
        }
        setBannerTouch(u, true, 0, 255);
    }
    const Faction* owner = getOwnerFaction();
    // Only the owner's formations are entered as ordered; closing the menu on another faction's
    // unit leaves the list untouched.
    if (f && owner && unit->getFaction() == owner) {
        std::vector<Formation*>& ordered = board_.getOrderedFormations();
        // Erased and then added again if anything changed, so a formation is never listed twice
        // and the latest order stands last. Ordering B in A, B, C gives A, C, B; taking the order
        // back gives A, C.
        std::erase(ordered, f);
        if (f->hasActionsAndOrdersChanged()) ordered.push_back(f);
        for (Unit* u : f->getUnits())
            if (alive(u))
                if (UnitBanner* b = bannerOf(u)) b->updateOrders();
        f->updateUnitDestinations();
    }
    removeAllGroundMarkers();
    // Clearing the ground also removed the goals of earlier moves, so they are drawn again
    // afterwards.
    updateMovementGoalMarkers();
    banners_.movementNodes.clear();
    // Runs while the unit is still selected, and before setSelectedUnit reads the tutorial step,
    // so a step set by the hook already counts there.
    runTutorial_UNIT_MENU_CLOSE_MENU();
    setSelectedUnit(nullptr);
    // Only now does the state leave Closing; a later tap on the unit starts from Base again.
    unit->menuState = UnitMenuStateNone;
    setDoodadsNearUnitsToTranslucent();
    showHUDButtons(kMenuSeconds);
}

void BattleScene::animateRadialMenu(float duration) {
    Unit* unit = getSelectedUnit();
    if (!unit || !banners_.radialMenu) return;
    for (engine::Node* child : banners_.radialMenu->getChildren()) {
        // An earlier slide may still be running and would pull the item away from its new place.
        child->stopAllActions();
        child->setPosition({0, 0});
    }
    engine::Sprite* border = engine::Sprite::create("BannerIcon-Border.png");
    // Distances follow the banner border's width. A width of 100, also used when the picture is
    // missing, gives 80: the buttons go to 40 sideways and 38.4 up or down, the close and codex
    // items 60 below and above the centre.
    const float a = 0.8f * (border ? border->getContentSize().width : 100);
    auto place = [duration](engine::Node* item, engine::Point to) {
        if (duration > 0) item->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, to)));
        else item->setPosition(to);
    };
    const engine::Point targets[4] = {
        {-a / 2, 0.48f * a}, {a / 2, 0.48f * a}, {a / 2, -0.48f * a}, {-a / 2, -0.48f * a}};
    // Hidden buttons are placed too, which saves a test and shows nothing.
    for (int i = 0; i < 4; ++i) place(banners_.radialButtons[i], targets[i]);
    const bool tileAbility =
        unit->menuState == UnitMenuStateAbility && dynamic_cast<AbilityActiveTargetTile*>(chosenAbility());
    if (unit->menuState == UnitMenuStateSeek || tileAbility) {
        // In these states the close button is set directly and does not slide out with the others.
        banners_.radialClose->setPosition({0, 90 * uiScale_ - board_.gridHeight / 2});
    } else if (unit->menuState == UnitMenuStateAbility || unit->menuState == UnitMenuStateMove) {
        banners_.radialClose->setPosition({0, -board_.gridHeight / 2});
    } else {
        place(banners_.radialClose, {0, -0.75f * a});
        place(banners_.radialCodex, {0, 0.75f * a});
    }
}

// --- the ability panel ---

void BattleScene::showAbilityDescription() {
    Ability* ability = chosenAbility();
    if (!ability || !banners_.abilityPanel) return;
    const float s = uiScale_;
    banners_.abilityTitle->setString(ability->displayName);
    banners_.abilityCooldown->setString(Localization::format("[%d round cooldown]", ability->cooldownRounds));
    // The cooldown is a child of the title, so this is measured from the title's own corner. It
    // has to follow the title's setString, whose width it uses.
    banners_.abilityCooldown->setPosition(
        {banners_.abilityTitle->getContentSize().width + 4 * s, banners_.abilityTitle->getContentSize().height / 2});
    banners_.abilityDescription->setString(ability->description);
    banners_.abilityDescription->setPosition(
        {banners_.abilityTitle->getPositionX(),
         banners_.abilityTitle->getPositionY() - banners_.abilityTitle->getContentSize().height - 2 * s});
    // Takes the largest size whose wrapped text is at most 70 scaled units high. At a scale of 1,
    // heights of 90, 75 and 60 for sizes 12, 10 and 8 settle on 8. Text that never fits stays at
    // the last size, 2.
    for (float size : {12.f, 10.f, 8.f, 6.f, 4.f, 2.f}) {
        banners_.abilityDescription->setFontSize(size * s);
        if (banners_.abilityDescription->getContentSize().height <= 70 * s) break;
    }
    // Every refresh starts a slide out just before this one. Unless it is stopped, two actions
    // would move the panel against each other.
    banners_.abilityPanel->stopAllActions();
    banners_.abilityPanel->runAction(
        engine::EaseExponentialOut::create(engine::MoveTo::create(0.05f, {winSize_.width / 2, -2 * s})));
}

void BattleScene::hideAbilityDescription() {
    if (!banners_.abilityPanel) return;
    banners_.abilityPanel->stopAllActions();
    // Slides to the resting place given at creation, so calling this on a hidden panel moves
    // nothing visible.
    banners_.abilityPanel->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(
        0.05f, {winSize_.width / 2, -banners_.abilityPanel->getContentSize().height - banners_.abilityCloseHeight})));
}

// --- order markers ---

void BattleScene::addSelectedCirclesForFormation(Formation* f) {
    if (!f || f->getUnitCount() == 0) return;
    const std::vector<Unit*>& units = f->getUnits();
    auto tileBanners = [&] {
        // At most four units get a tile banner, each by its place in the formation.
        for (std::size_t i = 0; i < units.size() && i < 4; ++i)
            addSelectedTileBanner(banners_.tileBanners[i], factionColour(units[i]), units[i]->getDestinationX(),
                                  units[i]->getDestinationY());
    };
    // A pursuit is tested before the action, so it decides the marker even if an action is set as
    // well.
    if (f->order == FormationOrderPursue) {
        if (f->targetUnit) addSelectedCircle(banners_.pursueIndicators[0], f->targetUnit, kPursueColour);
    } else if (f->action == FormationActionWheel && units.size() >= 2) {
        tileBanners();
    } else if (f->action == FormationActionMove) {
        tileBanners();
        const Unit* first = units.front();
        // A lone swarm unit covers a block of two by two tiles. The call above marked its
        // destination, say (5, 7); the other three banners go to (6, 7), (5, 8) and (6, 8).
        if (units.size() == 1 && first->swarm) {
            const int dx = first->getDestinationX(), dy = first->getDestinationY();
            const std::pair<int, int> others[3] = {{dx + 1, dy}, {dx, dy + 1}, {dx + 1, dy + 1}};
            for (int i = 0; i < 3; ++i)
                addSelectedTileBanner(banners_.tileBanners[i + 1], factionColour(first), others[i].first,
                                      others[i].second);
        }
    } else if (f->action == FormationActionUseAbility) {
        Ability* ability = f->getAbility(f->abilityName);
        if (auto* tile = dynamic_cast<AbilityActiveTargetTile*>(ability)) {
            if (tile->showsTargetTileBanner)
                addSelectedTileBanner(banners_.tileBanners[0], factionColour(units.front()), f->x, f->y);
        } else if (!dynamic_cast<AbilityActiveTargetDirection*>(ability) && f->targetUnit) {
            addSelectedCircle(banners_.pursueIndicators[0], f->targetUnit, kAbilityTargetColour);
            // For a target that is the formation's own first unit the indicator is lowered. This
            // must follow addSelectedCircle, which places the sprite on the banner's border.
            if (f->targetUnit == units.front())
                banners_.pursueIndicators[0]->setPositionY(banners_.pursueIndicators[0]->getPositionY() -
                                                           50 * uiScale_);
        }
    }
}

void BattleScene::addSelectedCircle(engine::Sprite* indicator, Unit* unit, const engine::Color3B& colour) {
    UnitBanner* banner = bannerOf(unit);
    if (!indicator || !banner) return;
    // A node can have one parent only, so it is detached first. Passing false keeps its endless
    // animation running through the change.
    if (indicator->getParent()) indicator->getParent()->removeChild(indicator, false);
    indicator->setVisible(true);
    indicator->setColor(colour);
    if (engine::Sprite* border = banner->getBorder()) {
        // Size and place are copied from the border, so the indicator frames the banner's picture.
        indicator->setScale(border->getScale());
        indicator->setPosition(border->getPosition());
    }
    banner->addChild(indicator, 200);
}

void BattleScene::removeSelectedCircles() {
    for (engine::Sprite* indicator : banners_.pursueIndicators) {
        if (!indicator) continue;
        if (indicator->getParent()) indicator->getParent()->removeChild(indicator, false);
        indicator->setVisible(false);
    }
}

void BattleScene::addSelectedTileBanner(engine::Node* banner, const engine::Color3B& /*colour*/, int x, int y) {
    // Positions outside the map are skipped. This matters for the swarm block, whose extra tiles
    // can lie beyond the edge.
    if (!banner || !mapData_.terrainNode || !isValid(x, y)) return;
    if (banner->getParent()) banner->getParent()->removeChild(banner, false);
    banner->setPosition(positionAt(x, y));
    banner->setVisible(true);
    // The depth grows with x + y, so banners further along are drawn over earlier ones: tile (3,
    // 4) gives 7 * 10 - 2 = 68.
    mapData_.terrainNode->addChild(banner, (x + y) * 10 - 2);
    // Called once per tile, so the timer is removed before it is set. However many banners are
    // added, one bounce remains scheduled.
    unschedule(engine::schedule_selector(&BattleScene::bounceSelectedTileBanners));
    schedule(engine::schedule_selector(&BattleScene::bounceSelectedTileBanners), kTileBannerTick);
    banners_.tileBannerBounce = true;
}

void BattleScene::bounceSelectedTileBanners(float /*dt*/) {
    // About 63 ticks of 0.1 make a full wave, close to one second at the tick of 0.015. All arrows
    // share the phase and rise and fall together, between 35 and 45 scaled units.
    banners_.tileBannerPhase += 0.1f;
    // Wrapped, so the phase never loses precision over a long match.
    if (banners_.tileBannerPhase >= 2 * std::numbers::pi_v<float>)
        banners_.tileBannerPhase -= 2 * std::numbers::pi_v<float>;
    for (engine::Node* banner : banners_.tileBanners)
        if (banner)
            if (engine::Node* arrow = banner->getChildByTag(kTileBannerArrowTag))
                arrow->setPositionY(5 * uiScale_ * std::sin(banners_.tileBannerPhase) + 40 * uiScale_);
}

void BattleScene::removeSelectedTileBanners() {
    for (engine::Node* banner : banners_.tileBanners) {
        if (!banner) continue;
        if (banner->getParent()) banner->getParent()->removeChild(banner, false);
        banner->setVisible(false);
    }
    // The flag records whether the timer is scheduled, so repeated cleanups do not try to remove
    // it again.
    if (banners_.tileBannerBounce) unschedule(engine::schedule_selector(&BattleScene::bounceSelectedTileBanners));
    banners_.tileBannerBounce = false;
}

// --- the banner switch ---

void BattleScene::toggleInitiativeBtnTapped(engine::Ref* /*sender*/) {
    MusicManager::sharedInstance()->playSoundEffect(kSelectSound);
    toggleUnitBannerState();
    if (tutorial_.step == 1 && getMapName() == kWelcomeMap) showTutorial1Part10();
}

void BattleScene::removeUnitBannerStateText() {
    for (int tag : {kBannerStateOutlineTag, kBannerStateTextTag})
        if (engine::Node* old = getChildByTag(tag)) removeChild(old, true);
}

void BattleScene::toggleUnitBannerState() {
    removeUnitBannerStateText();
    // Stops the timed removal of the previous text. After taps at 0 and 1.0 seconds it would
    // otherwise delete the second text at 1.2, only 0.2 seconds after it appeared.
    stopActionByTag(kBannerStateRemovalTag);
    // Flips between the two states with the values 0 and 1.
    banners_.bannerDisplayState = static_cast<UnitBannerDisplayState>((banners_.bannerDisplayState + 1) % 2);
    const float s = uiScale_;
    const char* key =
        banners_.bannerDisplayState == UnitBannerDisplayStateInitiative ? "ShowInitiative" : "ShowElementType";
    engine::LabelTTF* text = engine::LabelTTF::create(Localization::lookup({"BattleScene", key}), kFont, 10 * s);
    text->setAnchorPoint({0.5f, 0.5f});
    // Above the HUD's initiative toggle in the bottom-right corner.
    text->setPosition({winSize_.width - 40 * s, 40 * s + 2 * s});
    if (engine::Sprite* outline = KVGlobals::createStroke(text, 1 * s, {0, 0, 0})) {
        outline->setPosition(text->getPosition());
        addChild(outline, 11, kBannerStateOutlineTag);
        outline->runAction(engine::FadeOut::create(0.6f));
    }
    addChild(text, 12, kBannerStateTextTag);
    text->runAction(engine::FadeOut::create(0.6f));
    // The text has faded out after 0.6 seconds, and the invisible labels are removed at 1.2. The
    // tag set below lets the next tap cancel this.
    engine::Action* removal = runAction(engine::Sequence::create(
        engine::DelayTime::create(1.2f), engine::CallFunc::create([this] { removeUnitBannerStateText(); })));
    removal->setTag(kBannerStateRemovalTag);
    for (Unit* u : getUnitArray())
        if (UnitBanner* b = bannerOf(u)) b->setBannerToggleState(banners_.bannerDisplayState);
}

// --- pre-commands nothing in the menu gives yet ---

void BattleScene::addFormationFlipCommand(Formation* f) {
    if (!f) return;
    FormationPreCommand c;
    // The formation is recorded by its number and not by pointer, so the queued command does not
    // depend on the object's lifetime.
    c.formationID = f->getFormationID();
    c.type = FormationPreCommand::kFlip;
    board_.getPreCommands().push_back(c);
}

void BattleScene::addFormationBreakCommand(Formation* f) {
    if (!f) return;
    FormationPreCommand c;
    c.formationID = f->getFormationID();
    // Differs from the flip only in its type; both kinds go into one queue in the order in which
    // they were added.
    c.type = FormationPreCommand::kBreak;
    board_.getPreCommands().push_back(c);
}

// --- zoom ---

void BattleScene::hideUnitBannersWhileZoom() {
    // Uses setVisibleReal and not setVisible, so that unhideUnitBannersWhileZoom can restore each
    // banner from its remembered visibility.
    for (Unit* u : getUnitArray())
        if (UnitBanner* b = bannerOf(u)) b->setVisibleReal(false);
    // Read before the menu is hidden. Calls must alternate with unhideUnitBannersWhileZoom, as a
    // second one in a row would record the menu as hidden.
    banners_.menuShownBeforeZoom = banners_.radialMenu && banners_.radialMenu->isVisible();
    if (banners_.radialMenu) banners_.radialMenu->setVisible(false);
}

void BattleScene::unhideUnitBannersWhileZoom() {
    // Only living units get their banners back; those of units that have died stay hidden.
    for (Unit* u : getUnitArray())
        if (alive(u))
            if (UnitBanner* b = bannerOf(u)) b->setVisibleReal(b->getRememberedVisibility());
    if (banners_.radialMenu) banners_.radialMenu->setVisible(banners_.menuShownBeforeZoom);
}

// --- the two taps on a tile ---

void BattleScene::moveTapped(Unit* unit, Formation* f, int x, int y) {
    // The first tap only proposes a destination. Confirmed tiles from an earlier tap go back to
    // movement markers first, so a single proposal is marked at a time.
    resetRedGroundMarkersToMovementMap();
    const std::vector<Unit*>& units = f->getUnits();
    auto confirm = [this](int cx, int cy) {
        if (!isValid(cx, cy)) return;
        // Both movement kinds are removed, as the tile may carry either. mapTileTapped tests for
        // them first, so one left behind would make the second tap count as another first tap.
        removeGroundMarker(cx, cy, GroundMarkerTypeMovement);
        removeGroundMarker(cx, cy, GroundMarkerTypeMovementBlocked);
        addGroundMarker(cx, cy, GroundMarkerTypeConfirmMovement);
    };
    auto nodeAt = [this](int nx, int ny, bool skipStart) {
        for (std::size_t i = skipStart ? 1 : 0; i < banners_.movementNodes.size(); ++i)
            if (banners_.movementNodes[i]->x == nx && banners_.movementNodes[i]->y == ny) return true;
        return false;
    };
    if (units.size() == 1 && units.front()->swarm) {
        int ax = x, ay = y;
        // The tapped tile may be any corner of the swarm's block, so each origin that would cover
        // it is tried, the tile itself first. Tapping (5, 5) with only (4, 5) reachable marks (4,
        // 5), (5, 5), (4, 6) and (5, 6). If none matches, the tapped tile is the origin.
        const std::pair<int, int> tries[4] = {{x, y}, {x - 1, y - 1}, {x - 1, y}, {x, y - 1}};
        for (const auto& [tx, ty] : tries)
            if (nodeAt(tx, ty, true)) {
                ax = tx;
                ay = ty;
                break;
            }
        // Every tile of the block loses its movement marker, so a tap on any
        // of them is the second tap.
        for (const auto& [bx, by] :
             {std::pair{ax, ay}, std::pair{ax + 1, ay}, std::pair{ax, ay + 1}, std::pair{ax + 1, ay + 1}})
            confirm(bx, by);
        return;
    }
    if (units.size() == 1) {
        confirm(x, y);
        return;
    }
    const auto [sx, sy] = Pathfinder::getXYForFacing(f->getFacing());
    // A quarter turn of the facing gives the line along which the formation stands. Facing (0, 1)
    // gives (1, 0), and unit i is placed i steps back from the first.
    const int rx = sy, ry = -sx;
    int ax = x, ay = y;
    if (units.size() >= 3) {
        // With three or more units the tap is taken as the second place in the line, then as the
        // third, and otherwise as the first. Facing (0, 1), a tap on (5, 5) with (6, 5) reachable
        // marks (6, 5), (5, 5) and (4, 5) for three units.
        if (nodeAt(x + rx, y + ry, false)) ax = x + rx, ay = y + ry;
        else if (nodeAt(x + 2 * rx, y + 2 * ry, false)) ax = x + 2 * rx, ay = y + 2 * ry;
    } else if (nodeAt(x + rx, y + ry, false) && !nodeAt(x, y, false)) {
        // A pair is shifted only when the first unit cannot stand on the tapped tile itself but
        // can on the one beside it.
        ax = x + rx;
        ay = y + ry;
    }
    for (std::size_t i = 0; i < units.size(); ++i)
        confirm(ax - static_cast<int>(i) * rx, ay - static_cast<int>(i) * ry);
    (void)unit;
}

void BattleScene::mapTileTapped(int x, int y) {
    Unit* unit = getSelectedUnit();
    // Tile taps give orders only outside the battle phase, with a unit selected and on the map.
    if (getBattleScenePhase() == BattleScenePhaseBattle || !unit || !isValid(x, y)) return;
    Formation* f = unit->getFormation();
    if (!f || f->getUnitCount() == 0) return;
    const int state = unit->menuState;
    // A movement marker means a first tap: the choice is highlighted and nothing is ordered yet.
    // The second tap is recognised by the confirm markers that this one leaves.
    if (getGroundMarker(x, y, GroundMarkerTypeMovement) || getGroundMarker(x, y, GroundMarkerTypeMovementBlocked)) {
        MusicManager::sharedInstance()->playSoundEffect(kSelectSound);
        if (state == UnitMenuStateMove) {
            // A tutorial can restrict the destinations. A refused tile keeps its marker, so the
            // player can try another.
            if (!isTutorialMoveTargetAllowed(unit, x, y)) return;
            moveTapped(unit, f, x, y);
        } else if (state == UnitMenuStateAbility) {
            resetRedGroundMarkersToMovementMap();
            if (auto* ability = dynamic_cast<AbilityActiveTargetTile*>(chosenAbility())) {
                std::vector<int> xs, ys;
                ability->getHighlightPositions(x, y, xs, ys);
                for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
                    if (!isValid(xs[i], ys[i])) continue;
                    // The ability's whole area is turned into confirm markers, so a second tap on
                    // any of its tiles gives the order.
                    removeGroundMarker(xs[i], ys[i], GroundMarkerTypeMovement);
                    addGroundMarker(xs[i], ys[i], GroundMarkerTypeConfirmMovement);
                }
            }
        }
        return;
    }
    // Tiles without a confirm marker are ignored, and the proposal stays as it is.
    if (!getGroundMarker(x, y, GroundMarkerTypeConfirmMovement)) return;
    MusicManager::sharedInstance()->playSoundEffect(kSelectSound);
    if (state == UnitMenuStateMove) {
        auto marked = [this](int mx, int my) {
            return isValid(mx, my) && getGroundMarker(mx, my, GroundMarkerTypeConfirmMovement);
        };
        // The confirmed tile need not be the first unit's, so its place is found again from the
        // markers. A tap on (5, 6) in the block from (4, 5) walks back to (4, 5); in a line from
        // (4, 5) to (6, 5) with the direction (1, 0), a tap on (4, 5) walks to (6, 5), where
        // moveTapped put the first unit.
        int ax = x, ay = y;
        const Unit* first = f->getAnchor();
        if (f->getUnitCount() == 1 && first->swarm) {
            while (ax - 1 >= 0 && marked(ax - 1, ay)) --ax;
            while (ay - 1 >= 0 && marked(ax, ay - 1)) --ay;
        } else {
            const auto [sx, sy] = Pathfinder::getXYForFacing(f->getFacing());
            // Must be the same quarter turn as in moveTapped; the opposite sign would end at the
            // last unit.
            const int rx = sy, ry = -sx;
            while (marked(ax + rx, ay + ry)) ax += rx, ay += ry;
        }
        f->x = ax;
        f->y = ay;
        f->action = FormationActionMove;
        f->order = FormationOrderStandGround;
        countTutorialMoveTarget(ax, ay);
        recordOrderGiven(unit);
    } else if (state == UnitMenuStateAbility) {
        int tx = x, ty = y;
        // The tapped tile is the starting value. The call may replace it, so that a tap anywhere
        // in the highlighted area still names one tile.
        getFirstRedGroundMarkerXY(&tx, &ty);
        Ability* ability = chosenAbility();
        f->abilityName = ability ? ability->className : std::string();
        f->x = tx;
        f->y = ty;
        f->action = FormationActionUseAbility;
        f->order = FormationOrderStandGround;
        recordOrderGiven(unit);
    } else {
        // In other menu states a marked tile gives no order, and the menu is not refreshed.
        return;
    }
    setDoodadsNearUnitsToTranslucent();
    // Comes before the refresh, because the order has set the menu to closing and closeRadialMenu
    // clears the ground markers.
    flickerConfirmGroundMarkers();
    refreshRadialMenu();
}
