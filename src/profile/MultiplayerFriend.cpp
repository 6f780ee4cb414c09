/*
 * Stamps each new friend record with the current time and orders friend lists.
 */
#include "profile/MultiplayerFriend.h"

#include "engine/Platform.h"

MultiplayerFriend::MultiplayerFriend() : created(static_cast<int>(engine::platform::wallSeconds())) {}

bool MultiplayerFriend::operator<(const MultiplayerFriend& other) const {
    if (kind != other.kind) return kind < other.kind;
    // Facebook text 4 only breaks ties between equal Facebook names.
    if (kind == 1) {
        if (facebookName != other.facebookName) return facebookName < other.facebookName;
        return facebookText4 < other.facebookText4;
    }
    return name < other.name;
}
