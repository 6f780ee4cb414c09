#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleCamera.h"
#include "battle/BattleCombat.h"
#include "battle/BattleHUD.h"
#include "battle/BattleMapData.h"
#include "battle/BattleReplay.h"
#include "battle/BattleSceneBoard.h"
#include "battle/BattleTriggers.h"
#include "battle/BattleTurns.h"
#include "battle/BattleTutorial.h"
#include "battle/BattleUnitBanners.h"
#include "battle/BattleTypes.h"
#include "battle/Trigger.h"
#include "battle/model/MatchTable.h"
#include "battle/model/Pathnode.h"
#include "engine/Callbacks.h"
#include "engine/Color.h"
#include "engine/Layer.h"
#include "ui/MatchCountdownLabel.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
class Dictionary;
class Menu;
class MenuItem;
class MenuItemSprite;
class FiniteTimeAction;
class Event;
class LabelTTF;
class LayerColor;
class MenuItemSprite;
class Scene;
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
class Touch;
}  // namespace engine
class Ability;
class AuraLayer;
class BattleSceneFlatOverlay;
class ReplaySequencer;
class BrigadeSelectionLayer;
class BattleSceneOutlineOverlay;
class DissolveCurtain;
class Doodad;
class MenuWithPriority;
class SentOperation;
class TouchCaptureLayerColor;
class UnitBanner;
enum UnitBannerDisplayState : int;

// The battle screen: one layer built from a get-match reply. It loads the
// match in six steps behind a loading overlay, owns the battle model while
// the match is shown (its board) and draws it on the terrain node, which the
// camera moves and scales.
//
// The operations fall into categories, one source file each: main and
// loading (BattleScene.cpp), MapData, HUD (with touch and camera), Turns,
// UnitBanner, Combat, Network, Triggers and Tutorial. The touches and camera,
// the replay, the exchanges, the triggers and the tutorials' box are members
// that own their state; the screen's methods of those hand on to them.
class BattleScene : public engine::Layer, public MatchCountdownLabel::Battle {
    // First, so the formations and units it holds go after everything that
    // points at them.
    BattleSceneBoard board_;

public:
    static constexpr int kLayerTag = 100;
    static constexpr int kLoadingOverlayTag = 91465;
    static constexpr int kLoadingOverlayZ = 2147483645;
    static constexpr int kLoadingTextTag = 29851;
    static constexpr int kProgressBarTag = 16493;
    static constexpr int kCurtainZ = 2147483647;
    static constexpr float kCurtainSquare = 25;
    static constexpr int kTouchPriority = -500;
    static constexpr int kDeploymentMenuPriority = -550;
    static constexpr float kMinZoom = 0.25f;
    static constexpr float kMaxPinchZoom = 0.85f;
    static constexpr const char* kWelcomeMap = "VoskCampaignWelcomeRugMap1";
    static constexpr const char* kGamingTableMap = "VoskCampaignGamingTableMap1";
    static constexpr std::size_t kMaxMapNameLength = 64;

    // Z orders on the terrain node.
    static constexpr int kMapPictureZ = INT_MIN + 9;
    static constexpr int kGridZ = INT_MIN + 10;
    static constexpr int kAuraZ = INT_MIN + 700000;
    static constexpr int kGroundMarkerZ = INT_MIN + 1000000;
    static constexpr int kGoalMarkerZ = INT_MIN + 2000000;
    static constexpr int kDeploymentMenuZ = INT_MIN + 3000000;
    static constexpr int kFormationZ = INT_MAX - 101;
    static constexpr int kUnitBannerZ = INT_MAX - 100;
    static constexpr int kFlatOverlayZ = INT_MAX - 10;
    // On the scene itself, above the map.
    static constexpr int kOutlineOverlayZ = 25;
    static constexpr int kFloatingOutlineZ = INT_MAX - 2;
    static constexpr int kFloatingLabelZ = INT_MAX - 1;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene(SentOperation* operation);
    // Null when the layer's initialisation fails.
    static BattleScene* create(SentOperation* operation);
    ~BattleScene() override;

    using engine::Layer::init;
    // Reads the reply's match table (parameter 103) and builds the loading
    // overlay; the first loading step follows on a later frame.
    virtual bool init(SentOperation* operation);
    // The maps of the battle tutorials.
    virtual bool isTutorialMap() const;

    // --- main ---
    int getMatchID() const { return matchId_; }
    int getMatchStatus() const { return matchStatus_; }
    void setMatchStatus(int status) { matchStatus_ = status; }
    // Statuses 5, 6, 7, 8 and 13.
    bool isMatchOver() const;
    static bool isMatchOverStatus(int status);
    bool getHasDeployedSecondBrigade() const { return board_.secondBrigadeDeployed; }
    int getDeployedDivisionID() const { return board_.deployedDivisionID; }
    int getTimeRemaining() const override { return secondsRemaining_; }
    int getTimeRemainUpdateTime() const override { return timeRemainUpdateTime_; }
    int getUnreadMessages() const { return unreadMessages_; }
    bool isRewardPending() const { return rewardPending_; }
    bool isResigned() const { return resigned_; }
    bool hasLoadedOnce() const { return loadedOnce_; }
    engine::Dictionary* getDialogueDict() const { return dialogueDict_; }
    const std::vector<ChatMessage>& getChatArray() const { return chat_; }
    const std::vector<ChatMessage>& getDeltaChatArray() const { return deltaChat_; }
    // What loading left of the match table: emptied by the sixth step.
    const MatchTable& getMatchTable() const { return match_; }
    float getUIScale() const { return uiScale_; }
    const engine::Size& getWinSize() const { return winSize_; }

    void playerResigned() { resigned_ = true; }
    void resignPopCallback(engine::Ref* sender);

    // --- Chat (BattleSceneChat.cpp) ---
    using ChatObject = ChatMessage;
    static constexpr const char* kChatUpdatedSuccess = "ChatUpdatedSuccess";
    // A chat-get reply: the unread count, and the messages not yet held into
    // both lists; then "ChatUpdatedSuccess".
    void updateChatFromServer(engine::Ref* operation);
    // Pushes the tactical menu over the battle with the dissolve.
    void openTacticalMenu();

    // The six loading steps, one frame apart at the earliest.
    void loadSequencePart1();
    void loadSequencePart2();
    void loadSequencePart3();
    void loadSequencePart4();
    void loadSequencePart5();
    void loadSequencePart6();
    // The end of loading, and of a restart from the server's state: the
    // current round with the pending orders, or the replay of the round not
    // yet seen.
    void endLoadSequence();
    // The curtain of black squares; the target is called when it has gone.
    void startTransitionToBattlescene(engine::SEL_CallFunc target);
    void midTransitionToBattlescene();
    void endTransitionToBattlescene();
    const std::vector<engine::LayerColor*>& getCurtainSquares() const;
    // The last round again from its start.
    void restartRoundData(float elapsed);

    void OnAdRemovedWithPlayback(engine::Ref* object);
    void OnAdRemovedWithoutPlayback(engine::Ref* object);
    void OnInHouseAdRemovedWithPlayback(engine::Ref* object);
    void OnInHouseAdRemovedWithoutPlayback(engine::Ref* object);
    void OnPushNotificationChat(engine::Ref* object);

    void onEnterTransitionDidFinish() override;
    void draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) override;
    std::string describe() const override;

    // --- the board ---
    BattleBoard& board() { return board_; }
    const BattleBoard& board() const { return board_; }
    // The screen whose board that is, or null.
    static BattleScene* sceneOf(BattleBoard* board);
    int getMapWidth() const { return board_.getMapWidth(); }
    int getMapHeight() const { return board_.getMapHeight(); }
    bool isValid(int x, int y) const { return board_.isValid(x, y); }
    int heightAt(int x, int y) const { return board_.heightAt(x, y); }
    int terrainAt(int x, int y) const { return board_.terrainAt(x, y); }
    int factionIDAt(int x, int y) const { return board_.factionIDAt(x, y); }
    void setFactionIDAt(int x, int y, int factionID) { board_.setFactionIDAt(x, y, factionID); }
    const MapArray& getDeploymentMapArray() const { return board_.getDeploymentMapArray(); }
    engine::Point positionAt(int x, int y) const { return board_.positionAt(x, y); }
    engine::Point positionCenterAt(int x, int y) const { return board_.positionCenterAt(x, y); }
    BattleScenePhase getBattleScenePhase() const { return board_.getBattleScenePhase(); }
    int getRoundNum() const { return board_.getRoundNum(); }
    int getMatchType() const { return board_.getMatchType(); }
    Faction* getFactionWithPlayerID(int playerID) const { return board_.getFactionWithPlayerID(playerID); }
    Faction* getOwnerFaction() const { return board_.getOwnerFaction(); }
    Faction* getOpponentPlayerFaction() const { return board_.getOpponentPlayerFaction(); }
    const std::vector<Unit*>& getUnitArray() const { return board_.getUnitArray(); }
    Unit* getUnitWithGameID(int gameID) const { return board_.getUnitWithGameID(gameID); }
    const std::vector<Formation*>& getFormationArray() const { return board_.getFormationArray(); }
    Formation* getFormationWithID(int formationID) const { return board_.getFormationWithID(formationID); }
    void removeEmptyFormations() { board_.removeEmptyFormations(); }
    Unit* getSelectedUnit() const { return board_.getSelectedUnit(); }
    int getNextTempFormationID() { return board_.getNextTempFormationID(); }
    bool isUnitInPreDeployArray(const Unit* unit) const { return board_.isUnitInPreDeployArray(unit); }
    bool isUnitInSkipDeployArray(const Unit* unit) const { return board_.isUnitInSkipDeployArray(unit); }

    // --- MapData ---
    BattleMapData& mapData() { return mapData_; }
    const BattleMapData& mapData() const { return mapData_; }
    const std::string& getMapName() const { return mapName_; }
    float getGridWidth() const { return board_.gridWidth; }
    float getGridHeight() const { return board_.gridHeight; }
    engine::Node* getTerrainNode() const { return mapData_.terrainNode; }
    Faction* getFaction(int factionID) const { return board_.getFactionWithID(factionID); }
    // Appends the formation and puts it on the terrain node.
    void addFormation(Formation* formation);
    void removeFormation(Formation* formation);
    // Rebuilds the formations and units from a round state and draws them.
    void reloadRoundData(const RoundState& state);
    // The same from a round state table as the server sends it.
    void reloadRoundData(const RT::Hashtable& table) { reloadRoundData(RoundState::read(table)); }
    Unit* createUnit(int unitDataID, Faction* faction);
    Formation* createFormation(int formationID);

    engine::SpriteBatchNode* getGridBatch() const { return mapData_.gridBatch; }
    engine::SpriteBatchNode* getGroundMarkerBatch() const { return mapData_.groundMarkerBatch; }
    AuraLayer* getAuraLayer() const { return mapData_.auraLayer; }
    const std::vector<Doodad*>& getDoodads() const { return mapData_.doodads; }
    MenuWithPriority* getDeploymentMenu() const { return mapData_.deploymentMenu; }
    const std::vector<std::string>& getMapSpriteSheets() const { return mapData_.mapSheets; }
    const std::vector<std::unique_ptr<Trigger>>& getTriggers() const { return triggers_.getTriggers(); }
    // The colour the outline overlay takes: the owner faction's, white without one.
    BattleSceneOutlineOverlay* getOutlineOverlay() const { return mapData_.outlineOverlay; }
    BattleSceneFlatOverlay* getFlatOverlay() const { return mapData_.flatOverlay; }
    // Whether a map name may build file names: 1 to 64 letters, digits, '_' or '-'.
    static bool isSafeMapName(const std::string& name);

    engine::Sprite* addGroundMarker(int x, int y, GroundMarkerType kind);
    engine::Sprite* getGroundMarker(int x, int y, GroundMarkerType kind) const;
    void removeGroundMarker(int x, int y, GroundMarkerType kind);
    void removeAllGroundMarkers();
    const std::vector<engine::Sprite*>& getGroundMarkers(GroundMarkerType kind) const;
    // The tile of the first confirmation marker; callers check one exists.
    void getFirstRedGroundMarkerXY(int* x, int* y) const;
    void resetRedGroundMarkersToMovementMap();
    void flickerConfirmGroundMarkers();
    void addZOCGroundMarkers(const MapArray* map);
    void showExtendedMovementRadius(Formation* formation);
    void showExtendedAttackRadius(Formation* formation);

    void updateMovementGoalMarkers();
    void removeMovementGoalMarkers();
    const std::vector<engine::Sprite*>& getGoalMarkers() const { return mapData_.goalMarkers; }
    const std::vector<engine::Sprite*>& getAreaMarkers() const { return mapData_.areaMarkers; }
    // Sorts the formations by initiative and numbers their banners.
    void updateUnitsMoveOrder();
    void setDoodadsNearUnitsToTranslucent();
    void setDoodadsToTranslucent();
    // Applies the grid display mode to the map, then the doodads' translucency.
    void updateGridState();

    void showDeploymentAreas();
    void hideDeploymentAreas();
    void addDeploymentAreaButtons();
    void removeDeploymentAreaButtons();

    void runFloatingTextAnim(engine::Node* node, FloatingTextAnim kind);
    engine::FiniteTimeAction* createFloatingTextAnim(FloatingTextAnim kind);
    void addFloatingSpriteOn(const engine::Point& point, engine::Sprite* sprite, FloatingTextAnim kind);
    void addFloatingSpriteOn(Unit* unit, engine::Sprite* sprite, FloatingTextAnim kind);
    void addFloatingSpriteOn(Formation* formation, engine::Sprite* sprite, FloatingTextAnim kind);
    void addFloatingTextMessageOn(const engine::Point& point, const char* text, const engine::Color3B& colour,
                                  FloatingTextAnim kind);
    void addFloatingTextMessageOn(Unit* unit, const char* text, const engine::Color3B& colour, FloatingTextAnim kind);
    // One text at the formation's centre.
    void addFloatingTextMessageOn(Formation* formation, const char* text, const engine::Color3B& colour,
                                  FloatingTextAnim kind);
    void removeChildCallback(engine::Node* sender, void* node);

    // --- HUD: buttons and labels (filled by the HUD's own work) ---
    void showHUDButtons(float duration);
    void hideHUDButtons(float duration);
    void setStatusLabelVisible(bool visible) { hud_.setStatusLabelVisible(visible); }
    bool isStatusLabelVisible() const { return hud_.statusLabelVisible; }
    void setSubmitEnabled(bool enabled) { hud_.setSubmitEnabled(enabled); }
    bool isSubmitEnabled() const { return hud_.submitEnabled; }
    void updateTileLabels(int x, int y) { hud_.updateTileLabels(x, y); }
    // The layer that blocks touches while an advertisement plays.
    void hideTouchCaptureLayer() { hud_.hideTouchCaptureLayer(); }
    // The countdown of the turn's time, for match types 1 and 5 while the reward is pending.
    MatchCountdownLabel* getCountdownLabel() const { return countdownLabel_; }
    void onMatchTimerRunOut() override;

    // --- HUD: the command phase's rows, Submit, labels and range toggle ---
    static constexpr int kHUDZ = 10;
    static constexpr int kHUDMenuPriority = -700;
    static constexpr int kRoundCounterTag = 977162;
    static constexpr int kFastForwardTag = 977164;
    static constexpr int kRoundEndedBubbleTag = 134751;
    static constexpr int kStatusLabelZ = 17;
    static constexpr int kSplashZ = 17;
    static constexpr float kSplashDuration = 2.5f;
    BattleHUD& hud() { return hud_; }
    const BattleHUD& hud() const { return hud_; }
    void endShowHUDButtons();
    bool areHUDButtonsShown() const { return hud_.hudShown; }
    engine::Node* getTopRow() const { return hud_.topRow; }
    engine::Node* getBottomRow() const { return hud_.bottomRow; }
    engine::MenuItemSprite* getSubmitButton() const { return hud_.submitButton; }
    void setSubmitVisible(bool visible) { hud_.setSubmitVisible(visible); }
    bool isSubmitVisible() const { return hud_.isSubmitVisible(); }
    engine::LabelTTF* getStatusLabel() const { return hud_.statusLabel; }
    engine::LabelTTF* getRoundLabel() const { return hud_.roundLabel; }
    void updateRoundLabel();
    MenuWithPriority* getReplayControls() const { return hud_.replayControls; }
    void setReplayControlsVisible(bool visible) { hud_.setReplayControlsVisible(visible); }
    bool areReplayControlsShown() const { return hud_.replayControlsShown; }
    MenuWithPriority* getRangeToggleMenu() const { return hud_.rangeToggleMenu; }
    void setRangeToggleVisible(bool visible) { hud_.setRangeToggleVisible(visible); }
    bool isRangeToggleShown() const { return hud_.rangeToggleShown; }
    void resetRangeToggle() { hud_.resetRangeToggle(); }
    void submitTurnBtnTapped(engine::Ref* sender);
    void refreshBtnTapped(engine::Ref* sender);
    void replayBtnTapped(engine::Ref* sender);
    void toggleMovementBtnTapped(engine::Ref* sender);
    void fastForwardBtnTapped(engine::Ref* sender);
    // The splash of a phase with the round, then the target's selector after
    // 2.5 s; a phase other than 0 and 1 shows no word and calls nothing.
    void showRoundSplash(int phase, int round, engine::Ref* target, engine::SEL_CallFunc selector);
    void playCommandPhaseSound();
    void playBattlePhaseSound();

    // --- HUD: the dropdown, the toggles, the replay controls, the badge ---
    static constexpr int kDropdownToggleTag = 977163;
    static constexpr int kGridTextOutlineTag = 51944;
    static constexpr int kGridTextTag = 51945;
    static constexpr int kGridTextSequenceTag = 8534;
    static constexpr int kSpeedTextOutlineTag = 31563;
    static constexpr int kSpeedTextTag = 31564;
    static constexpr int kSpeedTextSequenceTag = 8532;
    static constexpr int kAdTouchPriority = -950;
    // How long a dropdown move ignores the toggle.
    static constexpr float kDropdownMoveSeconds = 0.42f;
    void toggleDropDownMenu(engine::Ref* sender);
    void showDropdownMenu();
    void hideDropdownMenu();
    void resetDropDownTransition() { hud_.resetDropDownTransition(); }
    bool isDropdownOpen() const { return hud_.dropdownOpen; }
    bool isDropdownMoving() const { return hud_.dropdownMoving; }
    MenuWithPriority* getDropdownToggleMenu() const { return hud_.dropdownToggleMenu; }
    engine::MenuItemSprite* getDropdownToggleButton() const { return hud_.dropdownToggle; }
    engine::Sprite* getDropdownPanel() const { return hud_.dropdownPanel; }
    MenuWithPriority* getDropdownMenu() const { return hud_.dropdownMenu; }
    engine::MenuItemSprite* getChatItem() const { return hud_.chatItem; }
    engine::MenuItemSprite* getUpdateItem() const { return hud_.updateItem; }
    engine::MenuItemSprite* getReplayItem() const { return hud_.replayItem; }
    engine::MenuItemSprite* getExitItem() const { return hud_.exitItem; }
    // The dropdown items' labels and their outlines, in item order.
    const std::vector<engine::Sprite*>& getDropdownLabels() const { return hud_.dropdownLabels; }
    MenuWithPriority* getSubmitMenu() const { return hud_.submitMenu; }
    MenuWithPriority* getTogglesMenu() const { return hud_.togglesMenu; }
    engine::MenuItemSprite* getInitiativeButton() const { return hud_.initiativeButton; }
    engine::MenuItemSprite* getGridButton() const { return hud_.gridButton; }
    engine::MenuItemSprite* getPauseButton() const { return hud_.pauseButton; }
    engine::MenuItemSprite* getSpeedDownButton() const { return hud_.speedDownButton; }
    engine::MenuItemSprite* getSpeedUpButton() const { return hud_.speedUpButton; }
    engine::Sprite* getTimerTab() const { return hud_.timerTab; }
    void setTimerTabVisible(bool visible) { hud_.setTimerTabVisible(visible); }
    TouchCaptureLayerColor* getAdTouchLayer() const { return hud_.adTouchLayer; }
    // "Tile X", "Tile Y" and "Zoom"; never made visible.
    engine::LabelTTF* getDiagnosticLabel(int i) const { return i >= 0 && i < 3 ? hud_.diagnosticLabels[i] : nullptr; }
    // The Replay item's bubble of a round that ran out, or null.
    engine::Node* getRoundEndedBubble() const { return hud_.getRoundEndedBubble(); }
    // The tactical menu over the battle.
    void openChatBtnTapped(engine::Ref* sender);
    void exitToLobbyBtnTapped(engine::Ref* sender);
    void toggleGridBtnTapped(engine::Ref* sender);
    void pauseBtnTapped(engine::Ref* sender);
    void speedDownBtnTapped(engine::Ref* sender);
    void speedUpBtnTapped(engine::Ref* sender);
    void OnBattleSpeedChanged(engine::Ref* object);
    void addSpeedText();
    void removeSpeedText();
    void removeGridToggleText();
    void removeRefreshBtnTappedText();
    void removeReplayBtnTappedText();
    // Also tells the profile's match list, and rebuilds the badge.
    void setUnreadMessages(int count);
    void updateUnreadMessagesIndicator();
    engine::Node* getUnreadBadge() const { return hud_.unreadBadge; }
    // Nothing calls these.
    void revertToStartOfRound();
    void removeOpenChatStateText();
    void attachmentCodexTapped(engine::Ref* sender);
    void bringUpEveryplayReplay();

    // --- HUD: the unit information bar ---
    static constexpr int kInfoBarZ = 18;
    static constexpr int kBuffMenuTag = 293792;
    static constexpr int kBuffBubbleZ = 20;
    // With a unit, builds the bar and slides it in; with null, slides it out.
    void showInfoPanel(Unit* unit);
    void endInfoPanelMoveOut();
    // The bubble of the tapped buff item (its tag is the buff's index).
    void buffTouch(engine::Ref* item);
    engine::Sprite* getInfoBar() const { return hud_.infoBar; }

    // --- HUD: touch and camera ---
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    BattleCamera& camera() { return camera_; }
    const BattleCamera& camera() const { return camera_; }
    // The tile under a touch, or (-1, -1).
    engine::Point convertTouchToMapXY(engine::Touch* touch) const { return camera_.convertTouchToMapXY(touch); }
    // The same for a point in the grid batch's space.
    engine::Point convertGridPointToMapXY(const engine::Point& p) const { return camera_.convertGridPointToMapXY(p); }
    // The camera move: zoom below 0 keeps the zoom, 0 fits both points;
    // raise aims 30 x UI scale points above the centre; a duration of 0 or
    // less moves at once.
    void panCameraTo(const engine::Point& from, const engine::Point& to, float zoom, bool raise, float duration,
                     CameraPanMode mode) {
        camera_.panCameraTo(from, to, zoom, raise, duration, mode);
    }
    void panCameraTo(int x, int y, float zoom, bool raise, float duration, CameraPanMode mode) {
        camera_.panCameraTo(x, y, zoom, raise, duration, mode);
    }
    void panCameraTo(Formation* formation, float zoom, bool raise, float duration, CameraPanMode mode) {
        camera_.panCameraTo(formation, zoom, raise, duration, mode);
    }
    void panCameraTo(Unit* unit, float zoom, bool raise, float duration, CameraPanMode mode) {
        camera_.panCameraTo(unit, zoom, raise, duration, mode);
    }
    void panCameraTo(const Faction* faction, int areaId, float zoom, bool raise, float duration, CameraPanMode mode) {
        camera_.panCameraTo(faction, areaId, zoom, raise, duration, mode);
    }
    void centerOnSelectedUnit(engine::Ref* /*sender*/) { camera_.centerOnSelectedUnit(); }
    engine::Point getTerrainPosAdjustedForLimits(const engine::Point& position) const {
        return camera_.getTerrainPosAdjustedForLimits(position);
    }
    bool isTouchInputEnabled() const { return camera_.isTouchInputEnabled(); }
    void setTouchInputEnabled(bool enabled) { camera_.setTouchInputEnabled(enabled); }
    bool isPinching() const { return camera_.isPinching(); }
    bool isTouchMoved() const { return camera_.isTouchMoved(); }
    std::size_t getActiveTouchCount() const { return camera_.getActiveTouchCount(); }
    // The tile of the last tap, (-1, -1) before one.
    engine::Point getLastTappedTile() const { return camera_.getLastTappedTile(); }

    // --- Turns ---
    BattleTurns& turns() { return turns_; }
    const BattleTurns& turns() const { return turns_; }
    void initTurnsCategory();
    void deallocTurnsCategory();
    void endTurn();
    void checkEndGameStatus();
    void setGameTimeScaleWithSetting(int speed);
    void returnToMainMenuScene(engine::Ref* sender);
    // The command phase, step by step (see BattleSceneTurns.cpp).
    void startTurn();
    void startTurnPart2();
    void startTurnPart2b();
    void startTurnPart3();
    void startTurnPart4();
    void endTurnPart2();
    // The replay of the round's deployment and commands, ending with startTurn.
    // Each build starts a new replay of the round log; the sequencer keeps its
    // steps, these are its entry points.
    BattleReplay& replay() { return replay_; }
    const BattleReplay& replay() const { return replay_; }
    void replayBrigadeDeployment() { replay_.replayBrigadeDeployment(turns_.roundLog); }
    void replayFormationCommands() { replay_.replayFormationCommands(); }
    void replayFormationSubCommands() { replay_.replayFormationSubCommands(); }
    void endReplayFormationSubCommands() { replay_.endReplayFormationSubCommands(); }
    void endReplayFormationCommands() { replay_.endReplayFormationCommands(); }
    void replayAccumulatedBuffs() { replay_.replayAccumulatedBuffs(); }
    void replayAccumulatedBuffsWithIdentifier(int buffID, Unit* unit) {
        replay_.replayAccumulatedBuffsWithIdentifier(buffID, unit);
    }
    // Every command has been played: the round-elapsed triggers, then startTurn.
    void endReplay();
    ReplaySequencer* getReplay() const { return replay_.getSequencer(); }
    void clearReplayCommandArrays() { replay_.stop(); }
    // Brings the brigade of the unit (its faction and deployment area) onto
    // the map; the longest walk in tiles.
    int deployBrigadeContainingUnit(Unit* unit) { return replay_.deployBrigadeContainingUnit(unit); }
    void collectRewardForMatch(engine::Ref* sender);

    // --- the match end (BattleSceneMatchEnd.cpp) ---
    // The end screens: an overlay over the whole scene that ends with an
    // accept button; a new one replaces the one shown.
    static constexpr int kEndScreenTag = 11111;
    static constexpr int kEndScreenPriority = -999;
    static constexpr int kEndScreenMenuPriority = -1000;
    static constexpr float kVictoryAcceptDelay = 3.5f;
    static constexpr float kLoseAcceptDelay = 4.2f;
    void showVictoryScreen();
    void showLoseScreen();
    void showDrawScreen();
    void showWinLossBtn();
    // The accept button: collects the reward, or refreshes the account.
    void removeWinLossScreen();
    void playVictorySmallDropSound();
    void playVictoryBigDropSound();
    void playLoseDropSound();
    engine::Node* getEndScreen() const;
    // The accept button of the end screen shown, or null.
    engine::MenuItemSprite* getWinLossButton() const;
    void removeRoundEndedBubble();
    // Defined with the tutorial category.
    void OnRetrieveStatAfterTutorial(engine::Ref* operation);

    // --- UnitBanner: selection, banners and radial menu ---
    // The radial menu's state, kept on the selected unit (Unit::menuState).
    enum UnitMenuState : int {
        UnitMenuStateNone = 0,
        UnitMenuStateBase = 1,
        UnitMenuStateMove = 2,
        UnitMenuStateAbility = 4,
        UnitMenuStateOrders = 5,  // never entered
        UnitMenuStateSeek = 6,
        UnitMenuStateClosing = 7,
        UnitMenuStateInformation = 9,
    };
    static constexpr int kRadialMenuZ = 2147483557;
    static constexpr int kRadialMenuPriority = -650;
    static constexpr int kSelectedUnitZ = 2147483536;
    static constexpr int kSelectedBannerZ = 2147483549;
    static constexpr int kSelectedFormationBannerZ = 2147483548;
    static constexpr int kAbilityPanelZ = 17;
    static constexpr int kAbilityPanelClosePriority = -1000;
    static constexpr int kRadialCloseTag = 10;
    static constexpr int kRadialCodexTag = 11;
    static constexpr int kCooldownLabelTag = 9876;
    static constexpr int kCooldownOutlineTag = 1116;
    static constexpr int kTileBannerArrowTag = 985;
    static constexpr int kTutorialPointerTag = 826351;
    static constexpr int kBannerStateOutlineTag = 92752;
    static constexpr int kBannerStateTextTag = 92753;
    static constexpr int kBannerStateRemovalTag = 8533;

    void initUnitBannerCategory();
    void deallocUnitBannerCategory();
    void hideUnitBannersWhileZoom();
    void unhideUnitBannersWhileZoom();
    void animateRadialMenu(float duration);
    void refreshRadialMenu();
    // Not while the information bar moves.
    virtual bool canTapUnitBanners() const;
    // A tap on a unit's banner: selects or targets its unit.
    virtual void unitBannerTapped(UnitBanner* banner);
    BattleUnitBanners& banners() { return banners_; }
    const BattleUnitBanners& banners() const { return banners_; }
    bool shouldDrawFormationRibbons() const { return banners_.drawRibbons; }
    bool shouldDimFormationRibbons() const { return banners_.dimRibbons; }
    // Selects (brings forward, centres, opens the menu) or, with null, deselects.
    void setSelectedUnit(Unit* unit);
    void radialBtnTapped(engine::Ref* sender);
    void attachRadialMenuToUnitBanner();
    void selectAbilityTarget(Unit* target);
    void showAbilityDescription();
    void hideAbilityDescription();
    // The ability panel's close button: the radial close item's effect.
    void hideAbilityDesc(engine::Ref* sender);
    void animateSelectedUnitBanners(Unit* unit, bool selected);
    void addSelectedCirclesForFormation(Formation* formation);
    void addSelectedCircle(engine::Sprite* indicator, Unit* unit, const engine::Color3B& colour);
    void removeSelectedCircles();
    void addSelectedTileBanner(engine::Node* banner, const engine::Color3B& colour, int x, int y);
    void bounceSelectedTileBanners(float dt);
    void removeSelectedTileBanners();
    void toggleUnitBannerState();
    void removeUnitBannerStateText();
    void toggleInitiativeBtnTapped(engine::Ref* sender);
    void addFormationFlipCommand(Formation* formation);
    void addFormationBreakCommand(Formation* formation);
    void codexTapped(engine::Ref* sender);
    // A tap on a map tile while a destination or a target tile is chosen:
    // the first tap marks it, a tap on a marked tile gives the order.
    void mapTileTapped(int x, int y);
    // Deselects at once, without animation, and drops the movement nodes, the
    // order markers and the ability panel: the units are about to be rebuilt.
    void deselectForReload();
    // Hooks of the battle tutorials (BattleSceneTutorial.cpp).
    virtual void runTutorial_UNIT_MENU_BASE();
    virtual void runTutorial_UNIT_MENU_ORDERS();
    virtual void runTutorial_UNIT_MENU_SEEK();
    virtual void runTutorial_UNIT_MENU_CLOSE_MENU();
    MenuWithPriority* getRadialMenu() const { return banners_.radialMenu; }
    // Tags 0 to 3: target, move, ability, stand.
    engine::MenuItemSprite* getRadialButton(int tag) const {
        return tag >= 0 && tag < 4 ? banners_.radialButtons[tag] : nullptr;
    }
    engine::MenuItemSprite* getRadialCloseItem() const { return banners_.radialClose; }
    engine::MenuItemSprite* getRadialCodexItem() const { return banners_.radialCodex; }
    engine::LayerColor* getAbilityPanel() const { return banners_.abilityPanel; }
    engine::LabelTTF* getAbilityTitleLabel() const { return banners_.abilityTitle; }
    engine::LabelTTF* getAbilityCooldownLabel() const { return banners_.abilityCooldown; }
    engine::LabelTTF* getAbilityDescriptionLabel() const { return banners_.abilityDescription; }
    engine::Sprite* getPursueIndicator(int i) const { return i >= 0 && i < 3 ? banners_.pursueIndicators[i] : nullptr; }
    engine::Node* getTileBanner(int i) const { return i >= 0 && i < 4 ? banners_.tileBanners[i] : nullptr; }
    const PathnodeList& getMovementNodes() const { return banners_.movementNodes; }
    UnitBannerDisplayState getBannerDisplayState() const { return banners_.bannerDisplayState; }
    float getTileBannerPhase() const { return banners_.tileBannerPhase; }

    // --- Combat ---
    void initCombatCategory();
    void deallocCombatCategory();
    BattleCombat& combat() { return combat_; }
    const BattleCombat& combat() const { return combat_; }
    void clearCombatPairArrays() {}
    void playUnitAttackSound(int unitDataID) { combat_.playUnitAttackSound(unitDataID); }
    void playUnitAttackEffect(int unitDataID, int targetX, int targetY) {
        combat_.playUnitAttackEffect(unitDataID, targetX, targetY);
    }
    void playUnitAcknowledgeSound(int unitDataID) { combat_.playUnitAcknowledgeSound(unitDataID); }
    void playUnitHitSound(int unitDataID) { combat_.playUnitHitSound(unitDataID); }
    // The two fighters' banners over the darkened map.
    void showCombatMaskWithUnit(Unit* unit) { combat_.showCombatMaskWithUnits({unit}); }
    void showCombatMaskWithUnits(const std::vector<Unit*>& units) { combat_.showCombatMaskWithUnits(units); }
    void hideCombatMaskWithUnits() { combat_.hideCombatMaskWithUnits(); }
    const std::vector<std::string>& getAttackSounds(int unitDataID) const {
        return combat_.getAttackSounds(unitDataID);
    }
    // The scene's shake: extended by a second request, always ending at (0, 0).
    void shakeScene(float seconds) { combat_.shakeScene(seconds); }
    void nextShake() { combat_.nextShake(); }

    // --- Network ---
    void initNetworkCategory();
    void deallocNetworkCategory();
    // Sends the turn's orders: the pre-commands, then the ordered formations.
    void submitTurn(engine::Ref* sender);
    void onMatchMakeTurn(engine::Ref* operation);
    void onMatchDeployBrigade(engine::Ref* operation);
    void onMatchGetStatus(engine::Ref* operation);
    void onMatchGetRefresh(engine::Ref* operation);
    void onMatchCollectReward(engine::Ref* operation);
    void OnMatchChatGetSilent(engine::Ref* operation);
    void deploymentAreaTapped(engine::Ref* sender);
    void deploySecondBrigade(BrigadeSelectionLayer* picker);
    void returnToLoginScene(engine::Ref* sender);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    const ReplyOutcomes& replies() const { return replies_; }
    // The deployment-area buttons, by area id.
    static constexpr int kDeployCircleTag = 29320;
    static constexpr int kBrigadePickerZ = 1000;

    // --- Triggers ---
    void initTriggersCategory();
    void deallocTriggersCategory();
    // Runs, one after another from the back of the list, each trigger of the
    // type whose conditions hold; then the follow-up after the delay.
    void checkTriggersType(Trigger::TriggerType type, engine::Ref* target, engine::SEL_CallFunc selector, float delay) {
        triggers_.check(type, target, selector, delay);
    }
    // One step of the walk; the follow-up of a running trigger.
    void checkNextTrigger() { triggers_.next(); }
    // The battle-phase menu (the replay controls), hidden while a trigger runs.
    void showBattlePhaseMenuAfterTriggers();
    // Appends to the map's triggers (the map set-up reads them from its file).
    void addTrigger(std::unique_ptr<Trigger> trigger) { triggers_.add(std::move(trigger)); }
    int getTriggerWalkNumber() const { return triggers_.getWalkNumber(); }

    // --- Tutorial (BattleSceneTutorial.cpp; tutorial one in BattleSceneTutorialOne.cpp) ---
    // Only the two tutorial maps build the box, the markers, the ground arrow
    // and the touch layer; elsewhere they stay null and the hooks do nothing.
    static constexpr int kTutorialFadeTag = 298445;
    static constexpr int kTutorialOutgoingTextTag = 293485;
    static constexpr int kTutorialTouchPriority = -950;
    static constexpr int kTutorialMarkerZ = 40;
    static constexpr int kTutorialBoxZ = 30;
    static constexpr int kTutorialExitBubbleTag = 485921;
    static constexpr const char* kTutorialSheet = "TutorialArrow.plist";
    // The box's speaker decoration: none, the name plate, the tap arrows.
    enum TutorialNamePosition : int {
        TutorialNamePositionNone = 0,
        TutorialNamePositionPlate = 1,
        TutorialNamePositionArrows = 2,
    };
    void initTutorialCategory();
    void deallocTutorialCategory();
    // The command phase of a tutorial map: the tutorial scene of the round,
    // or the ordinary command phase.
    void runTutorials();
    BattleTutorial& tutorial() { return tutorial_; }
    const BattleTutorial& tutorial() const { return tutorial_; }
    void fadeInTutorialBoxWithText(const std::string& text, int position, const std::string& speaker) {
        tutorial_.fadeInBox(text, position, speaker);
    }
    void crossFadeTutorialBoxText(const std::string& text, int position, const std::string& speaker) {
        tutorial_.crossFadeText(text, position, speaker);
    }
    // The target's selector runs `delay` seconds after the fade starts.
    void fadeOutTutorialBox(float seconds, engine::Ref* target, engine::SEL_CallFunc selector, float delay) {
        tutorial_.fadeOutBox(seconds, target, selector, delay);
    }
    // Leaves the text as the instruction while the player acts.
    void fadeOutTutorialBoxName(float seconds) { tutorial_.fadeOutName(seconds); }
    void reparentCircleToRadialMenuItem(engine::Node* marker, engine::Node* item) {
        tutorial_.reparentToRadialMenuItem(marker, item);
    }
    void reparentCircleToUnitBanner(engine::Node* marker, UnitBanner* banner) {
        tutorial_.reparentToUnitBanner(marker, banner);
    }
    // On a HUD button's centre, `raise` points higher, at that scale.
    void reparentCircleToHUDButton(engine::Node* marker, engine::Node* button, float raise, float scale) {
        tutorial_.reparentToHUDButton(marker, button, raise, scale);
    }
    // The marker on the banner of the unit with that game id; false (and
    // nothing moved) when the match has no such living unit.
    bool reparentCircleToUnitWithGameID(engine::Node* marker, int gameID) {
        return tutorial_.reparentToUnitWithGameID(marker, gameID);
    }
    // Taps anywhere call the selector, except while the text still fades.
    void waitForTutorialTap(engine::SEL_CallFunc next) { tutorial_.waitForTap(next); }
    // Hands control back: the touch layer hidden, off, without callback.
    void releaseTutorialTouch() { tutorial_.releaseTouch(); }
    void tutorialTouchTapped();
    // Every living unit's banner: touch and mask opacity.
    void setTutorialBannersTouch(bool touchable, std::uint8_t mask) { tutorial_.setBannersTouch(touchable, mask); }
    // Whether the box's text label still fades (taps wait for it).
    bool isTutorialTextFading() const { return tutorial_.isTextFading(); }
    // The move state of the selected unit in step 2: the bobbing arrow on its tile.
    void updateTutorialGroundArrow() { tutorial_.updateGroundArrow(); }
    // False for a move target the running lesson refuses.
    bool isTutorialMoveTargetAllowed(const Unit* unit, int x, int y) const {
        return tutorial_.isMoveTargetAllowed(unit, x, y);
    }
    // A move order given on a tile the lesson counts.
    void countTutorialMoveTarget(int x, int y) { tutorial_.countMoveTarget(x, y); }
    int getTutorialNamePosition() const { return tutorial_.getNamePosition(); }
    engine::Sprite* getTutorialBar() const { return tutorial_.getBar(); }
    engine::LabelTTF* getTutorialTextLabel() const { return tutorial_.getTextLabel(); }
    engine::Sprite* getTutorialNamePlate() const { return tutorial_.getNamePlate(); }
    engine::LabelTTF* getTutorialPlateNameLabel() const { return tutorial_.getPlateNameLabel(); }
    engine::Sprite* getTutorialTapArrow(int i) const { return tutorial_.getTapArrow(i); }
    engine::Node* getTutorialMarker(int i) const { return tutorial_.getMarker(i); }
    engine::Sprite* getTutorialGroundArrow() const { return tutorial_.getGroundArrow(); }
    TouchCaptureLayerColor* getTutorialTouchLayer() const { return tutorial_.getTouchLayer(); }
    engine::SEL_CallFunc getTutorialTapTarget() const { return tutorial_.getTapTarget(); }
    void runTutorial_UNIT_MENU_MOVE();
    void setupTutorial1();
    void DisableHUDBtnsForTutorial();
    void reparentCirclesDueToReloadRoundData() { tutorial_.reparentAllToScene(); }
    void showExitButtonForTutorial();
    // The end of a tutorial match: the account, then the contracts, then away.
    void OnGetContracts(engine::Ref* operation);
    void OnCompletedBattleTutorialPhaseOne(engine::Ref* operation);
    void OnCompletedBattleTutorialPhaseTwo(engine::Ref* operation);
    void OnCompletedBattleTutorialPhaseThree(engine::Ref* operation);

    // Tutorial one, on "VoskCampaignWelcomeRugMap1".
    void showTutorial1Part1();
    void showTutorial1Part2a();
    void showTutorial1Part2c();
    void showTutorial1Part2b();
    void showTutorial1Part9b();
    void showTutorial1Part10();
    void showTutorial1Part3a();
    void showTutorial1Part3b();
    void showTutorial1Part3d();
    void checkRequirementsForTutorial1Part3();
    void panDelay();
    void panDelay2();
    void showTutorial1Part4a();
    void showTutorial1Part4b();
    void showTutorial1Part5();
    void showTutorial1Part5b();
    void endTutorial1();

    // Tutorial three, started by nothing (BattleSceneTutorialThree.cpp).
    void setupTutorial3();
    void showTutorial3Part1a();
    void showTutorial3Dialogue();
    void showTutorial3Lesson();
    void checkRequirementsForTutorial3();
    void endTutorial3();
    void finishTutorial3();
    int getTutorial3Part() const { return tutorial_.tutorial3Part; }

    // Tutorial two, on "VoskCampaignGamingTableMap1" (BattleSceneTutorialTwo.cpp).
    // Round 1: pursue orders on unit 4 for units 1, 2 and 3, then Submit.
    void setupTutorial2();
    void showTutorial2Part1();
    void showTutorial2Part12a();
    void showTutorial2Part12b();
    void showTutorial2Part12d();
    void checkRequirementsForTutorial2Part12();
    void showTutorial2Part16();
    void showTutorial2Part21b();
    void showTutorial2Part21c();
    void showTutorial2Part21d();
    void checkRequirementsForTutorial2Part21();
    void checkRequirementsForTutorial2Part21b();
    void showTutorial2Part22();
    void showTutorial2Part23b();
    // Round 2: the advantage wheel.
    void setupTutorial2a();
    void showTutorial2Part23a1();
    void showTutorial2Part23a2();
    void showTutorial2Part23a3();
    void showTutorial2Part23a4();
    void showTutorial2Part23a5();
    void showTutorial2Part23a7();
    void showTutorial2Part23a7b();
    void showTutorial2Part23a();
    void showTutorial2Part23a8();
    // The match is over.
    void showTutorial2Part24();
    void showTutorial2Part24b();
    void endTutorial2();
    // The unit of that game id pursues unit 4.
    bool isTutorial2RequirementMet(int gameID) const;
    engine::LayerColor* getTutorialDimLayer() const { return tutorial_.dimLayer; }
    engine::Sprite* getAdvantageWheel() const { return tutorial_.advantageWheel; }

    // --- MapData life cycle ---
    void initMapDataCategory();
    void deallocMapDataCategory();
    void initHUDCategory();
    void deallocHUDCategory();

protected:
    BattleScene();

    // The order icons of every banner.
    void refreshUnitBannerOrders();
    // Quiet units show health changes at once and without texts.
    void setUnitsQuiet(bool quiet);

private:
    void runNextLoadingStep(engine::SEL_CallFunc categoryInit, engine::SEL_CallFunc step);
    void setLoadingProgress(const char* textKey, float percent);
    void buildLoadingOverlay();
    void addLoadingSide(engine::Node* overlay, const Faction* faction, float x, bool opponent);
    void buildCurtain();
    void restorePendingOrders();
    void applyPendingOrder(const OrderEntry& entry);
    void joinFormation(Formation* formation, const OrderEntry& entry);
    void breakFormation(Formation* formation, const OrderEntry& entry);
    void moveUnitToFormation(Unit* unit, Formation* formation, UnitFacing facing);

    void readMapFiles();
    void buildGrid();
    void buildDoodads();
    void placeUnitsOnMap();
    void updateDeploymentMarkers();
    engine::Sprite* takeGoalMarker(std::size_t& used, std::vector<engine::Sprite*>& pool);
    void trimGoalMarkers(std::size_t used, std::vector<engine::Sprite*>& pool);

    // main
    MatchTable match_;
    std::string mapName_;
    int matchId_ = 0;
    int matchStatus_ = 0;
    int secondsRemaining_ = 0;
    int timeRemainUpdateTime_ = 0;
    int unreadMessages_ = 0;
    bool rewardPending_ = true;
    bool resigned_ = false;
    bool loadedOnce_ = false;
    float uiScale_ = 1;
    engine::Size winSize_;
    float loadingStepDelay_ = 0;
    DissolveCurtain* curtain_ = nullptr;  // child
    engine::SEL_CallFunc transitionTarget_ = nullptr;
    std::vector<ChatMessage> chat_;
    std::vector<ChatMessage> deltaChat_;
    engine::Dictionary* dialogueDict_ = nullptr;  // retained

    // MapData
    BattleMapData mapData_;
    BattleTriggers triggers_{*this};
    BattleReplay replay_{*this};
    BattleCombat combat_{*this};

    // HUD
    BattleHUD hud_;
    void buildDropdown(float s, float k);
    void buildToggles(float s);
    void buildReplayControls();
    void buildTimerTab(float s);
    void changeBattleSpeed(int speed);
    // Pauses or resumes the director and this layer's scheduler and actions.
    void setPaused(bool paused);
    void showGridText();
    void showExitPrompt();
    void buildInfoBarContent(Unit* unit);
    void endLoadSequenceFromPrompt(engine::Ref* box);
    // Network
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&BattleScene::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&BattleScene::returnToLoginScene)};
    void readTurnReply(engine::Ref* operation, bool resolved);
    void refreshForMissingRoundStates(const char* answer, int returnCode);
    void fetchChatWhenUnreadChanged(int unread);
    MatchCountdownLabel* countdownLabel_ = nullptr;
    // The match end
    void showLoseOrDrawScreen(const char* logo, const char* greyLogo);
    engine::LayerColor* addEndScreenOverlay(float widthFactor, float heightFactor, std::uint8_t opacity);
    engine::MenuItemSprite* addWinLossButton(engine::Node* overlay, const engine::Point& position);
    BattleCamera camera_{*this};

    // Turns
    BattleTurns turns_;

    // UnitBanner
    void refreshBanners(bool selectedOnly, bool bounce);
    void layOutBaseState(Unit* unit, Formation* formation);
    void layOutAbilityState(Unit* unit, Formation* formation);
    void closeRadialMenu(Unit* unit, Formation* formation);
    Ability* chosenAbility() const;
    void recordOrderGiven(Unit* unit);
    void moveTapped(Unit* unit, Formation* formation, int x, int y);
    BattleUnitBanners banners_;

    BattleTutorial tutorial_{*this};

    // Tutorial two
    void leadTutorial2Unit(int gameID, bool dimOthers);
    void hideTutorial2RoundControls();
    void hideFastForwardButton();
};
