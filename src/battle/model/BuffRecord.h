#pragma once

#include <string>

// The server's description of a buff, as the round state and the round log
// carry it; the battle makes a Buff of it.
struct BuffRecord {
    int buffId = 0;
    int type = 0;  // a BuffType: 0 timed
    int count = 0;
    std::string icon;
    std::string title;
    std::string description;
    bool stun = false;
    int initiativeModifier = 0;
    int movementModifier = 0;

    bool operator==(const BuffRecord&) const = default;
};
