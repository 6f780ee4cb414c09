/*
 * Turns the parameter tables of three server replies into plain records by numeric key. Each
 * read() picks the reply's own table out of the parameters and leaves the nested parts to the
 * readers of the round, log and chat types.
 */
#include "battle/model/MatchReplies.h"

#include "battle/model/BattleTable.h"

TurnReply TurnReply::read(const RT::Hashtable& parameters) {
    const RT::Hashtable& t = BattleTable::parameterTable(parameters, 105);
    TurnReply r;
    r.matchStatus = BattleTable::intAt(t, 1);
    // The newer state comes first, under key 2.
    r.currentRoundState = RoundState::read(BattleTable::tableAt(t, 2));
    r.previousRoundState = RoundState::read(BattleTable::tableAt(t, 3));
    r.roundLog = RoundLog::read(BattleTable::tableAt(t, 4));
    r.unreadChatCount = BattleTable::intAt(t, 5);
    r.secondsRemaining = BattleTable::intAt(t, 6);
    return r;
}

StatusReply StatusReply::read(const RT::Hashtable& parameters) {
    return StatusReply{BattleTable::intAt(BattleTable::parameterTable(parameters, 103), 1)};
}

ChatReply ChatReply::read(const RT::Hashtable& parameters, long fetchTime) {
    // All messages of one reply carry the same fetchTime.
    return ChatReply{MatchTable::readChat(BattleTable::parameterTable(parameters, 103), fetchTime),
                     BattleTable::parameterInt(parameters, 105)};
}
