/*
 * Turns each lobby action into one blocking request over a realtime peer that is serviced by hand.
 * An action fills a byte-keyed table and passes it to call(), which adds a request id and, for
 * some operations, the credentials, connects if needed, sends, and then pumps until the response
 * callback has filled answer_ or the peer is disconnected. answer_ holds a single response, so one
 * call must end before the next begins. logIn() stores the user id and session key that later
 * calls send, so it comes before operations that need them.
 */
#include "OtherPlayer.h"

#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/OperationResponse.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace devservertest {
namespace {

constexpr int kConnected = 3;
constexpr int kDisconnected = 0;

void putString(RT::Hashtable& t, RT::nByte key, const std::string& value) {
    t.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<RT::JString>(RT::JString(value)));
}
void putInt(RT::Hashtable& t, RT::nByte key, int value) {
    t.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<int>(value));
}
std::string readString(const RT::Hashtable& t, const RT::Object& key) {
    const RT::Object* v = t.getValue(key);
    // Checked before the typed read, so a missing key, another type or an array of strings gives
    // "".
    if (!v || v->getType() != RT::TypeCode::STRING || v->getDimensions() != 0) return "";
    return RT::readValue<RT::JString>(t, key).UTF8Representation().cstr();
}

}  // namespace

int intOf(const RT::Hashtable& table, int key) { return RT::readValue<int>(table, RT::KeyObject<int>(key), 0); }
std::string stringOf(const RT::Hashtable& table, int key) { return readString(table, RT::KeyObject<int>(key)); }
const RT::Hashtable* tableOf(const RT::Hashtable& table, int key) {
    const RT::Object* v = table.getValue(RT::KeyObject<int>(key));
    // nullptr stands for a missing key as well as for a value that is not a single table.
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}

OtherPlayer::OtherPlayer(int port, std::function<void()> pump, int maxPumps)
    : address_(L"127.0.0.1:" + std::to_wstring(port)), pump_(std::move(pump)), maxPumps_(maxPumps), peer_(this) {}

OtherPlayer::~OtherPlayer() {
    // There is nobody to say goodbye to unless the connection is up, so a peer in another state is
    // left as it is.
    if (peer_.getPeerState() != kConnected) return;
    peer_.disconnect();
    // The goodbye needs both sides to run, so the pump is called here too: whatever it captures
    // must outlive this object. The wait gives up after 200 rounds, whatever maxPumps_ is.
    for (int i = 0; i < 200 && peer_.getPeerState() != kDisconnected; ++i) {
        pump_();
        peer_.service();
    }
}

void OtherPlayer::onOperationResponse(const RT::OperationResponse& response) {
    answer_ = Answer{response.getReturnCode(), response.getParameters()};
}

bool OtherPlayer::waitFor(const std::function<bool()>& done) {
    // The condition is tested before the first pump, so one already met costs no time, and again
    // after the last, so what that pump brought still counts.
    for (int i = 0; i < maxPumps_; ++i) {
        if (done()) return true;
        pump_();
        peer_.service();
    }
    return done();
}

bool OtherPlayer::connect() {
    if (peer_.getPeerState() == kConnected) return true;
    // A peer that is neither connected nor disconnected is already on its way, so no second
    // connect is started and the wait below picks it up.
    if (peer_.getPeerState() == kDisconnected && !peer_.connect(RT::JString(address_.c_str()), "VOSK_CLIENT_ANDROID"))
        return false;
    // The peer leaves the disconnected state only once serviced.
    peer_.service();
    // Ending on either state lets a refused connection fail at once instead of using up the pumps.
    // The check after the wait then tells the two apart.
    return waitFor([this] {
               const int state = peer_.getPeerState();
               return state == kConnected || state == kDisconnected;
           }) &&
           peer_.getPeerState() == kConnected;
}

std::optional<OtherPlayer::Answer> OtherPlayer::call(RT::nByte code, const RT::Hashtable& parameters) {
    // Works on a copy, so the caller's table gains no request id or credentials and can be used
    // again.
    RT::Hashtable p = parameters;
    putInt(p, OperationInfo::kRequestIdKey, nextRequestId_++);
    if (OperationTable::sendsCredentials(code)) {
        putString(p, OperationInfo::kUserIdKey, userId_);
        putString(p, OperationInfo::kSessionKeyKey, sessionKey_);
    }
    // Cleared before sending, or the answer left by an earlier call would end the wait at once.
    answer_.reset();
    if (!connect() || !peer_.opCustom(RT::OperationRequest(code, p), true)) return std::nullopt;
    // The wait's result is not needed: after a timeout or a lost connection answer_ is still
    // empty, and that is what the caller gets.
    waitFor([this] { return answer_.has_value() || peer_.getPeerState() == kDisconnected; });
    return answer_;
}

bool OtherPlayer::logIn(const std::string& email, const std::string& password) {
    RT::Hashtable p;
    putString(p, 100, email);
    putString(p, 101, password);
    const auto answer = call(OpCode::LoginOperation, p);
    // A refused login returns before the fields are touched, so credentials from an earlier login
    // stay in use.
    if (!answer || answer->returnCode != 1) return false;
    sessionKey_ = readString(answer->parameters, RT::KeyObject<RT::nByte>(102));
    userId_ = readString(answer->parameters, RT::KeyObject<RT::nByte>(103));
    return !userId_.empty();
}

int OtherPlayer::challenge(const std::string& name, int division) {
    RT::Hashtable p;
    putString(p, 102, name);
    putInt(p, 103, division);
    putInt(p, 104, 0);
    const auto answer = call(OpCode::MatchMakingRequest, p);
    return answer ? answer->returnCode : 0;
}

int OtherPlayer::accept(int requestId, int division) {
    RT::Hashtable p;
    // Keys depend on the operation: 102 carries the request id here, but the opponent's name in
    // challenge().
    putInt(p, 102, requestId);
    putInt(p, 103, division);
    putInt(p, 104, 0);
    const auto answer = call(OpCode::MatchMakingAcceptGame, p);
    return answer ? answer->returnCode : 0;
}

int OtherPlayer::decline(int requestId) {
    RT::Hashtable p;
    putInt(p, 102, requestId);
    const auto answer = call(OpCode::MatchMakingDecline, p);
    return answer ? answer->returnCode : 0;
}

int OtherPlayer::retract(int requestId) {
    RT::Hashtable p;
    putInt(p, 102, requestId);
    const auto answer = call(OpCode::MatchMakingRetract, p);
    return answer ? answer->returnCode : 0;
}

std::vector<RT::Hashtable> OtherPlayer::matchList() {
    RT::Hashtable p;
    putInt(p, 103, 0);
    std::vector<RT::Hashtable> out;
    const auto answer = call(OpCode::MatchMakingGameListRefresh, p);
    // A failed request gives the same empty list as a list without entries.
    if (!answer || answer->returnCode != 1) return out;
    // As a byte the character 'f' is 102, in the same key range as the numbers used above.
    const RT::Object* list = answer->parameters.getValue(RT::KeyObject<RT::nByte>('f'));
    if (!list || list->getType() != RT::TypeCode::HASHTABLE || list->getDimensions() != 0) return out;
    const RT::Hashtable& entries = *list->elements<RT::Hashtable>();
    for (unsigned i = 0; i < entries.size(); ++i)
        if (entries[i].getType() == RT::TypeCode::HASHTABLE && entries[i].getDimensions() == 0)
            out.push_back(*entries[i].elements<RT::Hashtable>());
    return out;
}

int OtherPlayer::requestIdOf(const std::string& opponent, int status) {
    // Asks the server for a fresh list on each call. Key 11 wins when it is nonzero: an entry
    // without it and with 8 under key 3 gives 8.
    for (const RT::Hashtable& e : matchList())
        if (stringOf(e, 2) == opponent && intOf(e, 1) == status) return intOf(e, 11) != 0 ? intOf(e, 11) : intOf(e, 3);
    return 0;
}

}  // namespace devservertest
