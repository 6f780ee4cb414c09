/*
 * Holds the state of the battle screen's buttons, labels and menus, and applies changes to
 * whichever of them exist. Several setters store the wanted state in a flag before touching the
 * widget, so the choice is kept even while the widget is null. clear drops the widget pointers but
 * leaves those flags alone, and the null checks then turn later calls into harmless no-ops.
 */
#include "battle/BattleHUD.h"

#include <cstdio>

#include "battle/BattleScene.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

void BattleHUD::clear() {
    // Only these frames are released here; the other pointers are simply dropped. The loop
    // variable is a reference so that the slot itself becomes null, and a second clear does not
    // release the frame again.
    for (engine::SpriteFrame*& frame : sidebarFrames) {
        if (frame) frame->release();
        frame = nullptr;
    }
    topRow = bottomRow = nullptr;
    submitMenu = nullptr;
    submitButton = nullptr;
    statusLabel = roundLabel = nullptr;
    roundCounter = nullptr;
    replayControls = rangeToggleMenu = nullptr;
    rangeToggleButton = nullptr;
    dropdownToggleMenu = dropdownMenu = togglesMenu = nullptr;
    dropdownToggle = chatItem = updateItem = replayItem = exitItem = nullptr;
    initiativeButton = gridButton = pauseButton = speedDownButton = speedUpButton = nullptr;
    dropdownPanel = timerTab = infoBar = nullptr;
    dropdownLabels.clear();
    adTouchLayer = nullptr;
    unreadBadge = nullptr;
    for (engine::LabelTTF*& label : diagnosticLabels) label = nullptr;
}

// Menus not yet built are skipped. rangeToggleMenu is not in the list and keeps its own touch
// state.
void BattleHUD::setMenusTouch(bool enabled) {
    for (MenuWithPriority* menu : {dropdownToggleMenu, dropdownMenu, submitMenu, togglesMenu})
        if (menu) menu->setTouchEnabled(enabled);
}

void BattleHUD::setStatusLabelVisible(bool visible) {
    statusLabelVisible = visible;
    if (statusLabel) statusLabel->setVisible(visible);
}

void BattleHUD::setSubmitEnabled(bool enabled) {
    submitEnabled = enabled;
    if (submitButton) submitButton->setEnabled(enabled);
}

// Unlike the enabled state, visibility is not stored: without a button the call has no effect and
// isSubmitVisible answers false.
void BattleHUD::setSubmitVisible(bool visible) {
    if (submitButton) submitButton->setVisible(visible);
}

bool BattleHUD::isSubmitVisible() const { return submitButton && submitButton->isVisible(); }

void BattleHUD::setReplayControlsVisible(bool visible) {
    replayControlsShown = visible;
    if (replayControls) replayControls->setVisible(visible);
}

void BattleHUD::setRangeToggleVisible(bool visible) {
    rangeToggleShown = visible;
    if (rangeToggleMenu) rangeToggleMenu->setVisible(visible);
}

// The normal picture shows the current mode and the pressed one the mode a tap would lead to. The
// disabled state looks like the normal one but gets a sprite of its own, since a node can have
// only one parent.
void BattleHUD::setRangeTogglePictures(bool movement) {
    if (!rangeToggleButton) return;
    const char* normal = movement ? "radialmenu_move.png" : "radialmenu_target.png";
    const char* selected = movement ? "radialmenu_target.png" : "radialmenu_move.png";
    rangeToggleButton->setNormalImage(engine::Sprite::create(normal));
    rangeToggleButton->setSelectedImage(engine::Sprite::create(selected));
    rangeToggleButton->setDisabledImage(engine::Sprite::create(normal));
}

void BattleHUD::resetRangeToggle() {
    rangeDisplayMovement = true;
    setRangeTogglePictures(true);
}

void BattleHUD::updateTileLabels(int x, int y) {
    // Room enough for any int: the prefix takes 8 characters and the longest value, -2147483648,
    // takes 11.
    char line[32];
    std::snprintf(line, sizeof line, "Tile X: %.0f", static_cast<double>(x));
    if (diagnosticLabels[0]) diagnosticLabels[0]->setString(line);
    std::snprintf(line, sizeof line, "Tile Y: %.0f", static_cast<double>(y));
    if (diagnosticLabels[1]) diagnosticLabels[1]->setString(line);
}

void BattleHUD::hideTouchCaptureLayer() {
    if (!adTouchLayer) return;
    // The callback goes as well as the touches, so the layer holds no call into its former user
    // while it is hidden.
    adTouchLayer->setTouchCallback(nullptr, nullptr);
    adTouchLayer->setVisible(false);
    adTouchLayer->setTouchEnabled(false);
}

void BattleHUD::setTimerTabVisible(bool visible) {
    if (timerTab) timerTab->setVisible(visible);
}

// The bubble is found by tag under the replay item, so null means either that there is no such
// item or that it carries no bubble.
engine::Node* BattleHUD::getRoundEndedBubble() const {
    return replayItem ? replayItem->getChildByTag(BattleScene::kRoundEndedBubbleTag) : nullptr;
}

void BattleHUD::dropdownLabelsFade(std::uint8_t opacity) {
    for (engine::Sprite* label : dropdownLabels) {
        // A fade still running would pull the opacity towards its old target, so it is stopped
        // first.
        label->stopAllActions();
        label->runAction(engine::FadeTo::create(0.2f, opacity));
    }
}

// Speeds run from 0 to 4, and the button that would leave that range is disabled: at 4 only slower
// is left, at 0 only faster, and at 1 to 3 both work.
void BattleHUD::setSpeedButtons(int speed) {
    if (speedUpButton) speedUpButton->setEnabled(speed < 4);
    if (speedDownButton) speedDownButton->setEnabled(speed > 0);
}

// The menu takes its enabled state from dropdownOpen, so that flag has to be up to date before the
// call.
void BattleHUD::resetDropDownTransition() {
    if (dropdownMenu) dropdownMenu->setEnabled(dropdownOpen);
    dropdownMoving = false;
}
