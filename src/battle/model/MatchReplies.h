#pragma once

#include <vector>

#include "battle/model/MatchTable.h"
#include "battle/model/RoundLog.h"
#include "battle/model/RoundState.h"
#include "net/realtime/Hashtable.h"

// The answer to make-turn and deploy-brigade (results 1 and 2): the table
// under parameter 105.
struct TurnReply {
    int matchStatus = 0;
    RoundState currentRoundState;   // after the resolution
    RoundState previousRoundState;  // at the start of the resolved round
    RoundLog roundLog;
    int unreadChatCount = 0;
    int secondsRemaining = 0;

    static TurnReply read(const RT::Hashtable& parameters);
};

// The answer to get-status: the status under key 1 of parameter 103. (The
// get-refresh answer is a match table, MatchTable::readReply.)
struct StatusReply {
    int matchStatus = 0;

    static StatusReply read(const RT::Hashtable& parameters);
};

// The answer to chat-get: the messages under 103 (a message table) and the
// unread count under 105.
struct ChatReply {
    std::vector<ChatMessage> messages;
    int unreadChatCount = 0;

    static ChatReply read(const RT::Hashtable& parameters, long fetchTime);
};
