#pragma once

#include "engine/Ref.h"

// What "PushNotificationChat" carries: the match whose chat changed.
class PushNotificationInfo : public engine::Ref {
public:
    PushNotificationInfo(int matchId, int secondId, bool isChat)
        : matchId(matchId), secondId(secondId), isChat(isChat) {}

    int matchId;
    int secondId;  // always 0
    bool isChat;   // always true
};
