/*
 * Turns match status numbers into text keys and groups, and orders match list entries in two
 * opposite directions. The status functions compare against ranges of the enum, so they depend on
 * its numbering.
 */
#include "profile/MatchSummary.h"

const char* matchStatusTextKey(int status) {
    // Indexed by status, so the entries must keep the enum's order: 3 gives "MS_TURN_MY", while -1
    // or 14 falls back to the first.
    static const char* const keys[] = {
        "MS_UNKNOWN",
        "MS_SENT_REQUEST_WAITING",
        "MS_MY_REQUEST_PENDING",
        "MS_TURN_MY",
        "MS_TURN_OTHER",
        "MS_WIN",
        "MS_LOSE",
        "MS_SURRENDERED",
        "MS_SURRENDERED_OPPONENT",
        "MS_DECLINED",
        "MS_DECLINED_OPPONENT",
        "MS_RETRACTED",
        "MS_RETRACTED_OPPONENT",
        "MS_DRAW",
    };
    return status >= 0 && status <= MatchStatusDraw ? keys[status] : keys[0];
}

bool isFinishedMatchStatus(int status) {
    // Draw is 13, beyond the declined and retracted values 9 to 12, so the range 5 to 8 can't
    // include it.
    return (status >= MatchStatusWin && status <= MatchStatusSurrenderedOpponent) || status == MatchStatusDraw;
}

bool isDeclinedOrRetractedMatchStatus(int status) {
    return status >= MatchStatusDeclined && status <= MatchStatusRetractedOpponent;
}

bool MatchSummary::operator<(const MatchSummary& other) const {
    if (age != other.age) return age > other.age;
    if (countdown != other.countdown) return countdown < other.countdown;
    return requestId < other.requestId;
}

// Exact reverse of operator<, tie-breaks included.
bool MatchSummary::compareNewestFirst(const MatchSummary& a, const MatchSummary& b) {
    if (a.age != b.age) return a.age < b.age;
    if (a.countdown != b.countdown) return a.countdown > b.countdown;
    return a.requestId > b.requestId;
}
