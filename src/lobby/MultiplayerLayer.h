#pragma once

#include <string>

#include "engine/Layer.h"

// The multiplayer lobby's match list, shown beside the sidebar. The least
// form: the screen and the match it was asked to open.
class MultiplayerLayer : public engine::Layer {
public:
    // A match id above 0 is to be opened once the screen shows; -1 none.
    static MultiplayerLayer* create(int matchId);
    bool initWithMatch(int matchId);

    int getMatchId() const { return matchId_; }
    std::string describe() const override;

private:
    int matchId_ = -1;
};
