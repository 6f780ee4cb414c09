#pragma once

#include <string>

#include "profile/BannerData.h"

// The state of a multiplayer match. Any int the server sends can be held
// (it shows as unknown), hence the fixed type.
enum MatchStatus : int {
    MatchStatusUnknown = 0,
    MatchStatusSentRequestWaiting = 1,  // my request, waiting for the opponent
    MatchStatusMyRequestPending = 2,    // a request waiting for my answer
    MatchStatusTurnMy = 3,
    MatchStatusTurnOther = 4,
    MatchStatusWin = 5,
    MatchStatusLose = 6,
    MatchStatusSurrendered = 7,
    MatchStatusSurrenderedOpponent = 8,
    MatchStatusDeclined = 9,
    MatchStatusDeclinedOpponent = 10,
    MatchStatusRetracted = 11,
    MatchStatusRetractedOpponent = 12,
    MatchStatusDraw = 13,
};

// The key of the status text in table "Multiplayer"; "MS_UNKNOWN" for values
// outside the enum.
const char* matchStatusTextKey(int status);
// Won, lost, surrendered either way, or drawn.
bool isFinishedMatchStatus(int status);
// Declined or retracted, either side.
bool isDeclinedOrRetractedMatchStatus(int status);

// One entry of the multiplayer match list.
class MatchSummary {
public:
    int matchId = 0;  // 0 while the match is only a request
    int requestId = 0;
    MatchStatus status = MatchStatusUnknown;
    std::string opponentName;
    BannerData opponentBanner;
    int countdown = 0;  // seconds left to retract or to play, when the list arrived
    int age = 0;        // seconds since the last update, when the list arrived
    int value7 = 0;
    int value8 = 0;
    int turnNumber = 0;
    int unreadChatCount = 0;
    bool noView = false;  // a finished match then shows no View button

    // Oldest first: age descending, then countdown ascending, then request id.
    bool operator<(const MatchSummary& other) const;
    // The order of the match list: age ascending, then countdown descending,
    // then request id descending.
    static bool compareNewestFirst(const MatchSummary& a, const MatchSummary& b);
};
