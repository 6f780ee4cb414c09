/*
 * Answers the two battle tutorial requests with one shared handler and moves an account's tutorial
 * state on when its tutorial match is won. The requests only read the world's player file, while
 * progress arrives through the match-won callback, passes matchWon and is written through the
 * player operations. The handlers and the callback hold this object's address, so it must stay
 * alive as long as either can be called.
 */
#include "devserver/ops/TutorialOperations.h"

#include "devserver/ops/GameOperations.h"
#include "devserver/ops/MatchOperations.h"
#include "devserver/ops/PlayerOperations.h"
#include "devserver/world/WorldPlayer.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

constexpr RT::nByte kMatchId = 'f';
constexpr RT::nByte kSkipMap = 'g';

}  // namespace

void TutorialOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    const std::pair<unsigned char, int> tutorials[] = {{OpCode::TutorialGetBattleTutorialPartOneMatch, 1},
                                                       {OpCode::TutorialGetBattleTutorialPartTwoMatch, 2}};
    for (const auto& [code, number] : tutorials) {
        // number is copied into the handler under its own name, because the loop's pair is gone by
        // the time a request arrives.
        ops.add({code}, [this, number = number](const Request&, OperationReply& reply) {
            const WorldPlayer::BattleTutorial* tutorial = world_.battleTutorial(number);
            if (!tutorial) {
                reply.returnCode = kNoTutorialMatch;
                return;
            }
            reply.parameters.put(RT::KeyObject<RT::nByte>(kMatchId), RT::ValueObject<int>(tutorial->matchId));
            reply.parameters.put(RT::KeyObject<RT::nByte>(kSkipMap), RT::ValueObject<bool>(tutorial->skipMap));
        });
    }
    matches_.setMatchWonListener([this](const std::string& userId, int matchId) { matchWon(userId, matchId); });
}

// Both the match id and the current state must fit, so winning a tutorial match again changes
// nothing. An account at 400 that wins tutorial one's match stays at 400 instead of falling back
// to 300. A tutorial the player file does not name is passed over.
void TutorialOperations::matchWon(const std::string& userId, int matchId) {
    const int state = players_.tutorialStateOf(userId);
    const WorldPlayer::BattleTutorial* one = world_.battleTutorial(1);
    const WorldPlayer::BattleTutorial* two = world_.battleTutorial(2);
    if (one && one->matchId == matchId && state == kStateBattleTutorialOne)
        players_.setTutorialState(userId, kStateCampaignTutorial);
    else if (two && two->matchId == matchId && state == kStateBattleTutorialTwo)
        players_.setTutorialState(userId, kStateAfterBattleTutorialTwo);
}

}  // namespace devserver
