#pragma once

#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
class Array;
class Sprite;
}  // namespace engine

// The loader of a battle tutorial's match, the only layer of its scene: it
// may show the campaign map with a bobbing marker for three seconds, fetches
// the match and pushes the battle over itself. When the battle is popped, an
// unchanged tutorial state reopens the match; a changed one leaves for the
// campaign map inside the main-menu scene.
class BattleTutorialPhase : public engine::Layer {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kTouchPriority = -40;
    static constexpr float kMapSeconds = 3.0f;
    static constexpr float kFadeSeconds = 0.6f;
    static constexpr int kCampaignTutorialState = 300;
    static constexpr int kCampaignTutorialPin = 113;
    // Tags of the map picture and, within it, the icon and the marker.
    static constexpr int kMapPictureTag = 1;
    static constexpr int kIconTag = 2;
    static constexpr int kMarkerTag = 3;
    static constexpr int kRouteTag = 4;
    static constexpr int kLetterPageTag = 5;

    // A new scene holding the loader as its child with tag 100.
    static engine::Scene* scene(int matchId, bool showMap);
    static BattleTutorialPhase* create(int matchId, bool showMap);
    bool initWithMatch(int matchId, bool showMap);
    ~BattleTutorialPhase() override;

    // Busy layer and the get-match request for the match.
    void LoadTutorialMatch();
    void OnMatchGet(engine::Ref* operation);
    void returnToLoginScene(engine::Ref* sender);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch*, engine::Event*) override {}
    void ccTouchEnded(engine::Touch*, engine::Event*) override {}
    void ccTouchCancelled(engine::Touch*, engine::Event*) override {}

    // Steps nothing in the game starts yet: the second and third tutorial
    // matches, a route over the map, a letter page and the way on to the
    // main menu's own tutorial.
    void LoadTutorialPartTwoMatch();
    void LoadTutorialPartThreeMatch();
    void OnGetTutorialPartTwoMatch(engine::Ref* operation);
    void OnGetTutorialPartThreeMatch(engine::Ref* operation);
    // Walks a pin along the point list "Part1" to "Part4" of
    // "TutorialRoute.plist", leaving fading dots; false for an unknown part.
    bool showRoute(int part);
    // A page of text with a scroll indicator and a done button that calls
    // letterPageDone.
    void showLetterPage(const std::string& text);
    void letterPageDone(engine::Ref* sender);
    // The main-menu scene on the campaign map with the main menu's own
    // tutorial over it.
    void openMainMenuTutorial();

    int getMatchId() const { return matchId_; }
    bool getShowMap() const { return showMap_; }
    int getTutorialState() const { return tutorialState_; }
    bool isBattleShown() const { return battleShown_; }
    bool hasPendingBattle() const { return pendingBattle_ != nullptr; }
    engine::Node* getMapPicture() const { return mapPicture_; }
    engine::Sprite* getMarker() const { return marker_; }
    std::string describe() const override;

private:
    void buildMapPicture();
    void loadAfterMap(float dt);
    void pushPendingBattle(float dt);
    void pushBattle(engine::Scene* battle);
    void backFromBattle();
    void showBusy(const std::string& message);
    // Every failed answer leads back to the login scene.
    void showError(int returnCode, std::initializer_list<ReplyCase> cases);
    void onTutorialMatchAnswer(engine::Ref* operation, void (BattleTutorialPhase::*resend)(), const char* wrongStateKey,
                               const char* errorKey);
    void leaveForMainMenu(engine::Node* campaignMap, bool withTutorialOverlay);

    float uiScale_ = 1.0f;
    engine::Size winSize_;
    int tutorialState_ = 0;
    int matchId_ = 0;
    bool showMap_ = true;
    bool battleShown_ = false;
    engine::Scene* pendingBattle_ = nullptr;  // retained
    engine::Node* mapPicture_ = nullptr;
    engine::Sprite* marker_ = nullptr;
    engine::Sprite* icon_ = nullptr;
    engine::Array* pageList_ = nullptr;  // retained
    std::optional<std::string> busyText_;
    // Time-outs are sent again, never shown.
    ReplyOutcomes replies_{this, nullptr, engine::callfuncO_selector(&BattleTutorialPhase::returnToLoginScene)};
};
