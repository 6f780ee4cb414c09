#pragma once

#include <array>
#include <string>

// One entry of a friends list.
class MultiplayerFriend {
public:
    int kind = 0;  // 0 an account friend, 1 a Facebook friend
    std::string name;
    int created;  // wall-clock seconds when the record was built
    int value2 = 0;
    std::string facebookName;  // shown instead of the name for a Facebook friend
    std::string facebookText4;
    // The banner values in the argument order of KVGlobals::bannerIcon (the
    // values of keys 103, 102, 106, 104, 105, 107, 108, 109).
    std::array<int, 8> banner{};

    MultiplayerFriend();

    // Kind first, so mixed lists sort; Facebook friends by Facebook name and
    // text 4, account friends by name.
    bool operator<(const MultiplayerFriend& other) const;
};
