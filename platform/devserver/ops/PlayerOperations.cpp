/*
 * Answers a fixed set of account requests with the world player's data, built for the asking
 * account's player id. Player stats also take the account's tutorial state and any linked Facebook
 * id, and the match list takes the server time. The handlers look these values up at each request,
 * so a setter called after install still changes later replies. An account's own tutorial state
 * comes first, then the one set for everyone, then the world's.
 */
#include "devserver/ops/PlayerOperations.h"

#include <chrono>

#include "devserver/ops/GameOperations.h"
#include "devserver/ops/MatchOperations.h"
#include "devserver/world/WorldPlayer.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

constexpr RT::nByte kStatTable = 'f';
constexpr int kStatTutorialState = 22;
constexpr int kStatLinkedFacebookId = 23;
constexpr RT::nByte kMatchListServerTime = 'g';

constexpr unsigned char kAccountOperations[] = {
    OpCode::RetrieveStat,           OpCode::GetContracts,        OpCode::GetAllIAPPurchased,
    OpCode::BannerRetrieve,         OpCode::BannerRetrieveItems, OpCode::MatchMakingGameListRefresh,
    OpCode::IAPGetPurchasableItems,
};

// Whole seconds since the Unix epoch.
int serverSeconds() {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

int PlayerOperations::tutorialState() const { return tutorialState_.value_or(world_.tutorialState()); }

int PlayerOperations::tutorialStateOf(const std::string& userId) const {
    const auto it = accountTutorialStates_.find(userId);
    return it != accountTutorialStates_.end() ? it->second : tutorialState();
}

void PlayerOperations::commanderNamed(const std::string& userId) {
    // Only the exact state 100 moves on, so storing a name again at 200 or later does not set the
    // tutorial back. The account gets an entry of its own even if its 100 came from the shared
    // default.
    if (tutorialStateOf(userId) == kStateCommanderName) setTutorialState(userId, kStateBattleTutorialOne);
}

void PlayerOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    for (const unsigned char code : kAccountOperations) {
        const OperationInfo* info = OperationTable::find(code);
        // Looked up once and captured by value, since the handler runs long after this loop has
        // ended.
        const std::string name = info ? info->name : "";
        ops.add({code}, [this, name, code](const Request& r, OperationReply& reply) {
            // An operation the world's player does not answer has no data.
            if (!world_.reply(name, MatchOperations::playerIdOf(r.userId), reply.parameters)) {
                reply.returnCode = -1;
                return;
            }
            if (code == OpCode::RetrieveStat) {
                // Points into the reply, so the puts below change what is sent. Without a table
                // here the reply goes out as the world gave it.
                RT::Object* stats = reply.parameters.getValue(RT::KeyObject<RT::nByte>(kStatTable));
                if (stats && stats->getType() == RT::TypeCode::HASHTABLE && stats->getDimensions() == 0) {
                    RT::Hashtable* table = stats->elements<RT::Hashtable>();
                    table->put(RT::KeyObject<int>(kStatTutorialState), RT::ValueObject<int>(tutorialStateOf(r.userId)));
                    const auto linked = accountFacebookIds_.find(r.userId);
                    if (linked != accountFacebookIds_.end())
                        table->put(RT::KeyObject<int>(kStatLinkedFacebookId),
                                   RT::ValueObject<RT::JString>(RT::JString(linked->second)));
                }
            } else if (code == OpCode::MatchMakingGameListRefresh) {
                // The whole list every time: the client merges it by request id.
                reply.parameters.put(RT::KeyObject<RT::nByte>(kMatchListServerTime),
                                     RT::ValueObject<int>(serverSeconds()));
            }
        });
    }
}

}  // namespace devserver
