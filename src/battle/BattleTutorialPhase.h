#pragma once

#include <string>

#include "engine/Layer.h"
#include "engine/Scene.h"

// The loader of a battle tutorial's match: the only layer of its scene. The
// least form: it holds the match and whether the campaign map shows first.
class BattleTutorialPhase : public engine::Layer {
public:
    static constexpr int kLayerTag = 100;

    // A new scene holding the loader as its child with tag 100.
    static engine::Scene* scene(int matchId, bool showMap);
    static BattleTutorialPhase* create(int matchId, bool showMap);
    bool initWithMatch(int matchId, bool showMap);

    int getMatchId() const { return matchId_; }
    bool getShowMap() const { return showMap_; }
    std::string describe() const override;

private:
    int matchId_ = 0;
    bool showMap_ = true;
};
