#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class LabelTTF;
class MenuItemSprite;
class Node;
class Sprite;
class SpriteFrame;
}  // namespace engine
class MenuWithPriority;
class TouchCaptureLayerColor;

// The battle screen's HUD: the rows with Submit and the labels, the range
// toggle, the dropdown, the toggles, the replay controls, the timer tab, the
// unread badge and the information bar, with what they show. The screen
// builds them and answers their taps; the nodes are children of the screen,
// so the pointers here are borrowed, except the sidebar frames.
class BattleHUD {
public:
    BattleHUD() = default;
    BattleHUD(const BattleHUD&) = delete;
    BattleHUD& operator=(const BattleHUD&) = delete;

    // Forgets every node and lets the sidebar frames go.
    void clear();

    // The four menus that take taps once the rows are in.
    void setMenusTouch(bool enabled);
    void setStatusLabelVisible(bool visible);
    void setSubmitEnabled(bool enabled);
    void setSubmitVisible(bool visible);
    bool isSubmitVisible() const;
    void setReplayControlsVisible(bool visible);
    void setRangeToggleVisible(bool visible);
    void setRangeTogglePictures(bool movement);
    // Back to the movement range with its pictures (a new selection).
    void resetRangeToggle();
    void updateTileLabels(int x, int y);
    void hideTouchCaptureLayer();
    void setTimerTabVisible(bool visible);
    engine::Node* getRoundEndedBubble() const;
    void dropdownLabelsFade(std::uint8_t opacity);
    void setSpeedButtons(int speed);
    // The end of a dropdown move: its items take taps when it is open.
    void resetDropDownTransition();

    // The command phase's rows, Submit, labels and range toggle.
    engine::Node* topRow = nullptr;
    engine::Node* bottomRow = nullptr;
    MenuWithPriority* submitMenu = nullptr;
    engine::MenuItemSprite* submitButton = nullptr;
    engine::LabelTTF* statusLabel = nullptr;
    engine::Sprite* roundCounter = nullptr;
    engine::LabelTTF* roundLabel = nullptr;
    MenuWithPriority* replayControls = nullptr;
    MenuWithPriority* rangeToggleMenu = nullptr;
    engine::MenuItemSprite* rangeToggleButton = nullptr;
    bool statusLabelVisible = false;
    bool submitEnabled = false;
    bool hudShown = false;
    bool replayControlsShown = false;
    bool rangeToggleShown = false;
    // True: the selected unit's movement range shows; false: its attack range.
    bool rangeDisplayMovement = true;

    // The dropdown.
    bool dropdownOpen = false;
    bool dropdownMoving = false;
    MenuWithPriority* dropdownToggleMenu = nullptr;
    engine::MenuItemSprite* dropdownToggle = nullptr;
    engine::Sprite* dropdownPanel = nullptr;
    MenuWithPriority* dropdownMenu = nullptr;
    engine::MenuItemSprite* chatItem = nullptr;
    engine::MenuItemSprite* updateItem = nullptr;
    engine::MenuItemSprite* replayItem = nullptr;
    engine::MenuItemSprite* exitItem = nullptr;
    std::vector<engine::Sprite*> dropdownLabels;
    // Hide-normal, hide-selected, show-normal, show-selected; retained.
    engine::SpriteFrame* sidebarFrames[4] = {};

    // The toggles, the timer tab, the badge and the rest.
    MenuWithPriority* togglesMenu = nullptr;
    engine::MenuItemSprite* initiativeButton = nullptr;
    engine::MenuItemSprite* gridButton = nullptr;
    engine::MenuItemSprite* pauseButton = nullptr;
    engine::MenuItemSprite* speedDownButton = nullptr;
    engine::MenuItemSprite* speedUpButton = nullptr;
    engine::Sprite* timerTab = nullptr;
    TouchCaptureLayerColor* adTouchLayer = nullptr;
    engine::LabelTTF* diagnosticLabels[3] = {};
    engine::Node* unreadBadge = nullptr;
    engine::Sprite* infoBar = nullptr;
    bool observingBattleSpeed = false;
};
