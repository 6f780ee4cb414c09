#pragma once

#include "net/realtime/EventData.h"
#include "net/realtime/JString.h"
#include "net/realtime/OperationResponse.h"

namespace RT {

// How much debug text a peer admits; a higher level admits more.
enum RealtimePeer_DebugLevel { kDebugOff = 0, kDebugErrors = 1, kDebugWarnings = 2, kDebugInfo = 3, kDebugAll = 4 };

class RealtimeBaseListener {
public:
    virtual ~RealtimeBaseListener() = default;
    virtual void debugReturn(RealtimePeer_DebugLevel level, const JString& text) = 0;
};

// What the game hears from the server, always from inside the peer's service.
class RealtimeListener : public RealtimeBaseListener {
public:
    virtual void onOperationResponse(const OperationResponse& response) = 0;
    virtual void onStatusChanged(int statusCode) = 0;
    virtual void onEvent(const EventData& event) = 0;
};

// Status codes reported through onStatusChanged.
namespace StatusCode {
inline constexpr int kConnectFailed = 1023;  // start failed, or a send failed while connecting
inline constexpr int kConnected = 1024;
inline constexpr int kDisconnected = 1025;
inline constexpr int kOutgoingReliableWarning = 1027;
inline constexpr int kOutgoingUnreliableWarning = 1029;
inline constexpr int kSendFailed = 1030;
inline constexpr int kAcknowledgementWarning = 1031;
inline constexpr int kIncomingReliableWarning = 1033;
inline constexpr int kIncomingUnreliableWarning = 1035;
inline constexpr int kSentReliableWarning = 1037;
inline constexpr int kReceiveFailed = 1039;
inline constexpr int kTimeout = 1040;
inline constexpr int kServerDisconnect = 1041;           // any reason but 1 and 3
inline constexpr int kServerDisconnectUserLimit = 1042;  // reason 3
inline constexpr int kServerDisconnectReason1 = 1043;    // reason 1
inline constexpr int kEncryptionEstablished = 1048;
inline constexpr int kEncryptionFailed = 1049;
}  // namespace StatusCode

}  // namespace RT
