/*
 * Runs reliable and unreliable messaging over UDP datagrams. Messages wait in per-channel queues
 * until sendOutgoingCommands packs them into one datagram; reliable ones then stay in
 * sentReliableCommands until an acknowledgement removes them or a timeout queues them again.
 * Received datagrams are parsed whole, carried out by execute, sorted into the channels and handed
 * on one message at a time by dispatchIncomingCommands. Until reset has built the channels,
 * sending and dispatching return early. Reporting may end or replace the connection, so a false
 * result or a changed epoch means the work at hand must stop.
 */
#include "net/realtime/UdpPeer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "engine/Platform.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/TimeFunctions.h"
#include "net/realtime/UdpConnect.h"

namespace RT {

using namespace UdpProtocol;

namespace {
using engine::platform::LogLevel;
using engine::platform::logf;

constexpr std::uint32_t kConnectPayload[8] = {kDatagramBufferSize, 32768, kChannelCount, 0, 0, 514, 136, 19};

// Sums of times that come from the wire saturate instead of overflowing.
int saturated(std::int64_t value) {
    // INT_MAX + 500 gives INT_MAX, and a time below INT_MIN gives INT_MIN.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}
}  // namespace

UdpPeer::UdpPeer() { setConnection(std::make_unique<UdpConnect>(this)); }

UdpPeer::~UdpPeer() {
    // The connection stops first, because its receive callback works on the channels that cleanup
    // destroys.
    connection().stopConnection();
    cleanup();
}

bool UdpPeer::startConnection(const char* address) { return connection().startConnection(address); }

void UdpPeer::connectService() { connection().service(); }

void UdpPeer::reset() {
    PeerBase::reset();
    outgoingAcknowledgements.clear();
    sentReliableCommands.clear();
    channels.clear();
    // The <= builds one channel more than channelCount; the last one is the control channel. With
    // a channelCount of 2, indexes 0 and 1 carry data and 2 is control. New channels also start
    // their sequence numbers from zero again.
    for (int i = 0; i <= limits().channelCount; ++i) channels.push_back(std::make_unique<UdpChannel>(i));
    datagramBuffer.reset();
    nextResendCheckTime = 0;
    lastAckReceivedTime = 0;
}

void UdpPeer::cleanup() {
    datagramBuffer.reset();
    channels.clear();
    outgoingAcknowledgements.clear();
    sentReliableCommands.clear();
    PeerBase::cleanup();
}

// Unlike reset, this keeps the channel objects and their sequence numbers, so a disconnect queued
// right afterwards gets the next number in line.
void UdpPeer::clearAllQueues() {
    outgoingAcknowledgements.clear();
    sentReliableCommands.clear();
    for (auto& channel : channels) channel->clearAll();
}

// The control channel can be reached in two ways, by kControlChannel or by its index,
// channelCount. Other ids above channelCount give null, as does a peer without channels.
UdpChannel* UdpPeer::channelFor(nByte channelId) {
    if (channels.empty()) return nullptr;
    if (channelId == kControlChannel) return channels[limits().channelCount].get();
    return channelId <= limits().channelCount ? channels[channelId].get() : nullptr;
}

// ---- outgoing

bool UdpPeer::queueOutgoingReliableCommand(UdpCommand command) {
    UdpChannel* channel = channelFor(command.channelId);
    // True tells the caller to carry on, even though the command is discarded here. False comes
    // from reportQueueLength, and the send pass stops when it sees it.
    if (!channel) return true;
    // Zero means not yet numbered, so numbering starts at 1. A resent command arrives here with
    // its old number and keeps it, which lets the receiver recognise a copy and lets the
    // acknowledgement still match.
    if (command.reliableSequenceNumber == 0) command.reliableSequenceNumber = ++channel->outgoingReliableSequenceNumber;
    channel->outgoingReliableCommands.push_back(std::move(command));
    return reportQueueLength(kOutgoingReliableQueue, channel->outgoingReliableCommands.size());
}

bool UdpPeer::queueOutgoingUnreliableCommand(UdpCommand command) {
    UdpChannel* channel = channelFor(command.channelId);
    if (!channel) return true;
    // The command is tied to the latest reliable number, so that the receiver can hold it back
    // until that reliable command has been delivered. After reliable command 7, the next
    // unreliable ones carry 7 along with their own rising number.
    command.reliableSequenceNumber = channel->outgoingReliableSequenceNumber;
    command.unreliableSequenceNumber = ++channel->outgoingUnreliableSequenceNumber;
    channel->outgoingUnreliableCommands.push_back(std::move(command));
    return reportQueueLength(kOutgoingUnreliableQueue, channel->outgoingUnreliableCommands.size());
}

// Echoes the sender's number and sent time, from which the sender can tell which command arrived
// and how long the round trip took. The list is shared by all channels, so the channel id has to
// travel with it.
bool UdpPeer::queueOutgoingAcknowledgement(const UdpCommand& received) {
    UdpCommand ack(this, kAcknowledge, nullptr, 0, received.channelId);
    ack.ackedReliableSequenceNumber = received.reliableSequenceNumber;
    ack.ackedSentTime = received.commandSentTime;
    outgoingAcknowledgements.push_back(std::move(ack));
    return reportQueueLength(kAcknowledgementQueue, outgoingAcknowledgements.size());
}

// Copies the bytes into commands, so the caller's buffer is free again on return. A true result
// says nothing about whether the data has left or arrived.
bool UdpPeer::send(nByte commandType, const nByte* bytes, int length, nByte channelId) {
    if (channels.empty() || !bytes || length <= 0) return false;
    if (length > kMaxFragmentedLength) {
        logf(LogLevel::Warn, "RT", "message of %d bytes not sent: longer than the server joins", length);
        return false;
    }
    // Beyond this size commandType no longer matters: fragments are reliable commands, even when
    // the caller asked for an unreliable send.
    if (length > kFragmentSize) return sendInFragments(bytes, length, channelId);
    UdpCommand command(this, commandType, bytes, static_cast<std::size_t>(length), channelId);
    if (commandType == kSendUnreliable) queueOutgoingUnreliableCommand(std::move(command));
    else queueOutgoingReliableCommand(std::move(command));
    return true;
}

bool UdpPeer::sendInFragments(const nByte* bytes, int length, nByte channelId) {
    if (length <= kFragmentSize) return false;
    UdpChannel* channel = channelFor(channelId);
    if (!channel) return false;
    // Each fragment takes the channel's next number as it is queued, so fragment n is expected to
    // get start + n. The receiving side checks that relation in acceptFragment, so no other
    // reliable command may slip in between on this channel.
    const int start = channel->outgoingReliableSequenceNumber + 1;
    // Rounds up. If kFragmentSize were 1000, 2500 bytes would give (2500 + 999) / 1000 = 3
    // fragments of 1000, 1000 and 500 bytes.
    const int count = (length + kFragmentSize - 1) / kFragmentSize;
    for (int n = 0; n < count; ++n) {
        const int offset = n * kFragmentSize;
        const int size = length - offset < kFragmentSize ? length - offset : kFragmentSize;
        UdpCommand fragment(this, kSendFragment, bytes + offset, static_cast<std::size_t>(size), channelId);
        fragment.startSequenceNumber = start;
        fragment.fragmentCount = count;
        fragment.fragmentNumber = n;
        fragment.totalLength = length;
        fragment.fragmentOffset = offset;
        if (!queueOutgoingReliableCommand(std::move(fragment))) return false;
    }
    return true;
}

bool UdpPeer::fetchServerTimestamp() {
    if (peerState() == kDisconnected || peerState() == kDisconnecting || channels.empty()) return false;
    // The acknowledgement of this empty command is the answer: execute sees which type was
    // acknowledged and then takes the server time.
    queueOutgoingReliableCommand(UdpCommand(this, kServerTime, nullptr, 0, limits().channelCount));
    return true;
}

// Moves commands from the front of queue into the datagram being built. A full datagram is no
// failure and returns true; false means reportQueueLength called for a stop, and the caller must
// leave the pass.
bool UdpPeer::serializeToBuffer(std::deque<UdpCommand>& queue) {
    const int elapsedTime = timing().elapsedTime;
    while (!queue.empty()) {
        UdpCommand& command = queue.front();
        const int size = command.size();
        // A command that does not fit stays at the front for a later pass, which keeps the queue's
        // order. Another queue may still fill the remaining room with a smaller command.
        if (datagramLength + size > kMaxDatagramSize || datagramCommandCount == kMaxCommandsPerDatagram) break;
        command.serialize(datagramBuffer.get() + datagramLength);
        datagramLength += size;
        ++datagramCommandCount;
        // A command flagged unsequenced counts as not reliable too, so it is written once and
        // forgotten.
        if (!command.isReliable()) {
            queue.pop_front();
            continue;
        }
        // The counter is a single byte and stops at 255; wrapping around to 0 would make a later
        // resend look like a first send.
        if (command.commandSentCount < 255) ++command.commandSentCount;
        command.commandSentTime = elapsedTime;
        if (command.commandSentCount == 1) {
            command.firstSentTime = elapsedTime;
            // The first wait is the mean round trip plus four times its variance: 100 and 20 give
            // 180, raised to kMinRoundTripTimeout if that is larger.
            const int wait =
                saturated(std::int64_t{timing().roundTripTime} + 4 * std::int64_t{timing().roundTripTimeVariance});
            command.roundTripTimeout = wait < kMinRoundTripTimeout ? kMinRoundTripTimeout : wait;
        } else {
            // Each resend doubles the wait, so 400 becomes 800 and then 1600 until
            // kMaxRoundTripTimeout caps it. A wait already above the cap keeps its value instead
            // of shrinking. The 64-bit product cannot overflow.
            const std::int64_t doubled = 2 * std::int64_t{command.roundTripTimeout};
            command.roundTripTimeout = static_cast<int>(
                std::min<std::int64_t>(doubled, std::max(command.roundTripTimeout, kMaxRoundTripTimeout)));
        }
        const int due = saturated(std::int64_t{elapsedTime} + command.roundTripTimeout);
        // Keeps the earliest due time of the whole list. When the list was empty the stored time
        // is a leftover and must be replaced, even by a later one.
        if (sentReliableCommands.empty() || due < nextResendCheckTime) nextResendCheckTime = due;
        sentReliableCommands.push_back(std::move(command));
        queue.pop_front();
        if (!reportQueueLength(kSentReliableList, sentReliableCommands.size())) return false;
    }
    return true;
}

void UdpPeer::updateNextResendCheckTime() {
    // The old time may stay, since its readers check for an empty list as well.
    if (sentReliableCommands.empty()) return;
    int earliest = INT_MAX;
    for (const UdpCommand& sent : sentReliableCommands)
        earliest = std::min(earliest, saturated(std::int64_t{sent.commandSentTime} + sent.roundTripTimeout));
    nextResendCheckTime = earliest;
}

void UdpPeer::timeOut(const char* why) {
    logf(LogLevel::Warn, "RT", "connection timed out: %s", why);
    // Callers return straight after this, because either call may have torn down what they were
    // working on.
    if (reportStatus(StatusCode::kTimeout)) onDisconnected();
}

// Builds and sends at most one datagram per call; what does not fit waits for the next.
// Acknowledgements go in first, so that new data cannot crowd them out and make the server resend.
// Then come the timeout checks, the resends and the channel queues, and the header is filled in
// last.
void UdpPeer::sendOutgoingCommands() {
    // All passes share datagramBuffer, so none may start while the previous datagram is still
    // marked as being sent.
    if (peerState() == kDisconnected || isSendInProgress() || channels.empty()) return;
    if (!datagramBuffer) datagramBuffer = std::make_unique<nByte[]>(kDatagramBufferSize);
    // Leaves room for the header, whose command count is not known until the packing is done.
    datagramLength = kDatagramHeaderSize;
    datagramCommandCount = 0;
    const int elapsedTime = refreshElapsedTime();

    if (!serializeToBuffer(outgoingAcknowledgements)) return;

    for (const UdpCommand& sent : sentReliableCommands) {
        // Measured from the first sending, so resending a command does not buy it more time.
        if (elapsedTime - sent.firstSentTime > limits().sentTimeAllowance) {
            timeOut("a reliable command stayed unacknowledged");
            return;
        }
    }
    if (!isInitialized() && elapsedTime > limits().sentTimeAllowance) {
        timeOut("the server did not finish the handshake");
        return;
    }

    // The stored earliest due time spares a scan of the list in passes where nothing is due.
    if (nextResendCheckTime < elapsedTime && !sentReliableCommands.empty()) {
        // Every command that is due goes again in this pass, in the order sent.
        std::vector<UdpCommand> due;
        for (std::size_t i = 0; i < sentReliableCommands.size();) {
            UdpCommand& sent = sentReliableCommands[i];
            if (elapsedTime - sent.commandSentTime <= sent.roundTripTimeout) {
                ++i;
                continue;
            }
            // With an allowance of 5, a command sent 5 times goes out once more; if it is overdue
            // again after that sixth sending, the connection ends.
            if (sent.commandSentCount > limits().sentCountAllowance) {
                timeOut("a reliable command was sent too often");
                return;
            }
            // Taken out before anything is queued, so that queueing cannot disturb this loop. The
            // index stays put after the erase, because the next command slides into the same
            // place.
            due.push_back(std::move(sent));
            sentReliableCommands.erase(sentReliableCommands.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Must follow the removal, or the commands just taken out would still determine the next
        // check.
        updateNextResendCheckTime();
        for (UdpCommand& again : due) {
            countResend();
            if (!queueOutgoingReliableCommand(std::move(again))) return;
        }
    }

    // Control channel first, then the data channels.
    for (int n = 0; n <= limits().channelCount; ++n) {
        // With a channelCount of 2, n = 0, 1, 2 visits indexes 2, 0, 1.
        UdpChannel& channel = *channels[n == 0 ? limits().channelCount : n - 1];
        if (!serializeToBuffer(channel.outgoingReliableCommands) ||
            !serializeToBuffer(channel.outgoingUnreliableCommands))
            return;
    }

    // A ping is needed just when no reliable command is outstanding, as such a command would draw
    // an acknowledgement anyway. An interval of zero or less turns pings off. The queues have been
    // packed by now, so the ping goes out with a later pass.
    if (peerState() == kConnected && sentReliableCommands.empty() && limits().timePingInterval > 0 &&
        elapsedTime - lastAckReceivedTime > limits().timePingInterval && datagramLength < kDatagramBufferSize) {
        if (!queueOutgoingReliableCommand(UdpCommand(this, kPing, nullptr, 0, kControlChannel))) return;
    }

    if (datagramCommandCount == 0) return;
    nByte* header = datagramBuffer.get();
    // The header has the same layout as the one read on receipt: command count at byte 3, sent
    // time at 4 and challenge at 8.
    write16(header, static_cast<std::uint16_t>(getPeerID()));
    header[2] = 0;
    header[3] = datagramCommandCount;
    writeInt(header + 4, elapsedTime);
    writeInt(header + 8, getChallenge());
    // Marked before the call, so that a completion reported during sendPackage would not be
    // overwritten afterwards. Without a socket the mark is taken back, or it could block the
    // passes that follow.
    setSendInProgress(true);
    if (connection().sendPackage(header, datagramLength) == RealtimeConnect::kNoSocket) setSendInProgress(false);
}

bool UdpPeer::removeSentReliableCommand(int reliableSequenceNumber, nByte channelId, UdpCommand& removed) {
    for (std::size_t i = 0; i < sentReliableCommands.size(); ++i) {
        const UdpCommand& sent = sentReliableCommands[i];
        // Both must match, because each channel numbers its commands separately and the same
        // number can be outstanding on several of them.
        if (sent.reliableSequenceNumber != reliableSequenceNumber || sent.channelId != channelId) continue;
        removed = std::move(sentReliableCommands[i]);
        sentReliableCommands.erase(sentReliableCommands.begin() + static_cast<std::ptrdiff_t>(i));
        // The removed command may have been the one that set the earliest due time.
        updateNextResendCheckTime();
        return true;
    }
    return false;
}

// ---- connection

void UdpPeer::onConnectCallback(int error) {
    if (error != 0) {
        reportStatus(StatusCode::kConnectFailed);
        return;
    }
    nByte payload[sizeof kConnectPayload];
    for (std::size_t i = 0; i < 8; ++i) write32(payload + 4 * i, kConnectPayload[i]);
    // This only queues the handshake; a send pass puts it on the wire. The state moves on to
    // kConnected when the server's verify connect arrives in execute.
    queueOutgoingReliableCommand(UdpCommand(this, kConnect, payload, sizeof payload, kControlChannel));
    setPeerState(kConnecting);
}

void UdpPeer::disconnect() {
    if (peerState() == kDisconnected) {
        stopConnection();
        setDisconnectPending();
        return;
    }
    // Waiting messages are given up so that the disconnect does not have to queue behind them.
    clearAllQueues();
    UdpCommand command(this, kDisconnect, nullptr, 0, kControlChannel);
    // Before the connection is established no acknowledgement is awaited, so the command must not
    // be kept for resending.
    if (peerState() != kConnected) command.commandFlags = kFlagUnsequenced;
    queueOutgoingReliableCommand(std::move(command));
    if (peerState() == kConnected) {
        // The socket stays open here: execute finishes the disconnect when the acknowledgement of
        // this command arrives, and until then it can be resent.
        setPeerState(kDisconnecting);
    } else {
        stopConnection();
        setDisconnectPending();
    }
}

// ---- incoming

void UdpPeer::onReceiveDataCallback(const nByte* bytes, int length, int error) {
    if (error != 0) {
        reportStatus(StatusCode::kReceiveFailed);
        return;
    }
    if (!bytes || length <= 0 || channels.empty() || peerState() == kDisconnected) return;
    if (length < kDatagramHeaderSize) {
        logf(LogLevel::Warn, "RT", "datagram of %d bytes dropped: shorter than its header", length);
        return;
    }
    refreshElapsedTime();
    // The challenge ties a datagram to this connection, so a late one from an earlier connection
    // cannot touch the new state.
    if (readInt(bytes + 8) != getChallenge()) {
        logf(LogLevel::Debug, "RT", "datagram of another connection dropped");
        return;
    }
    // Must come before the parsing, which stamps this time on each command for use in its
    // acknowledgement.
    setLastServerSentTime(readInt(bytes + 4));

    const int announced = bytes[3];
    std::vector<UdpCommand> commands;
    commands.reserve(static_cast<std::size_t>(announced));
    std::size_t at = kDatagramHeaderSize;
    for (int i = 0; i < announced; ++i) {
        UdpCommand command;
        std::size_t used = 0;
        std::string why;
        // A cut datagram is not lost entirely: the commands read before the break are still
        // carried out below.
        if (!UdpCommand::read(bytes + at, static_cast<std::size_t>(length) - at, timing().lastServerSentTime, command,
                              used, why)) {
            logf(LogLevel::Warn, "RT", "datagram cut at command %d of %d: %s", i + 1, announced, why.c_str());
            break;
        }
        // Taken during parsing, and so before execute can queue the init message. The read has
        // already made sure that the body holds these two bytes.
        if (command.commandType == kVerifyConnect) takePeerId(static_cast<short>(read16(command.payload.data())));
        at += used;
        commands.push_back(std::move(command));
    }

    const Epoch received = epoch();
    for (UdpCommand& command : commands) {
        const bool acknowledge = execute(command);
        // Carrying out a command can end this connection or start another. The remaining commands
        // then belong to the old one, and acknowledging them would put entries into the new one's
        // queue.
        if (!isCurrent(received)) return;
        // The payload may have been moved into a channel queue by now, but the number, channel,
        // flags and sent time copied into the acknowledgement are plain values that a move leaves
        // intact.
        if (acknowledge && command.isReliable() && !queueOutgoingAcknowledgement(command)) return;
    }
}

// Carries out one received command and answers whether it may be acknowledged. False leaves a
// reliable command unconfirmed, so that the sender tries it again, or marks that the connection
// has ended.
bool UdpPeer::execute(UdpCommand& command) {
    switch (command.commandType) {
        case kAcknowledge: {
            lastAckReceivedTime = timing().elapsedTime;
            const int elapsedTime = refreshElapsedTime();
            UdpCommand removed;
            // A resent command can be acknowledged twice; the second acknowledgement finds nothing
            // and is ignored, though it has still put off the next ping.
            if (!removeSentReliableCommand(command.ackedReliableSequenceNumber, command.channelId, removed))
                return true;
            const int rtt = RT_Time_difference(elapsedTime, command.ackedSentTime);
            if (removed.commandType == kServerTime) {
                if (rtt < 0) return true;  // not an answer to anything we sent
                // A slow answer makes a poor clock estimate. With a mean of 80, an answer after 60
                // is used, while one after 120 leads to a new request.
                if (rtt <= timing().roundTripTime) {
                    takeServerTime(rtt);
                } else {
                    fetchServerTimestamp();
                }
                return true;
            }
            updateRoundTripTimeAndVariance(rtt);
            if (peerState() == kDisconnecting && removed.commandType == kDisconnect) {
                onDisconnected();
            } else if (removed.commandType == kConnect && rtt >= 0) {
                // The sample from the connect command replaces the running mean that was just
                // updated with it.
                setRoundTripTime(rtt);
            }
            return true;
        }
        case kVerifyConnect:
            // A repeated verify connect finds the state already changed, so the init message is
            // not sent a second time.
            if (peerState() == kConnecting) {
                send(kSendReliable, getInitMessage(), kInitMessageLength, 0);
                setPeerState(kConnected);
            }
            return true;
        case kDisconnect: {
            const int reason = command.reservedByte;
            logf(LogLevel::Info, "RT", "the server ended the connection, reason %d", reason);
            // Stopped before the listener hears of it, so that a connection it opens from the
            // callback is not the one stopped.
            stopConnection();
            // 1025 only while the listener has not connected anew.
            if (reportStatus(reason == 1   ? StatusCode::kServerDisconnectReason1
                             : reason == 3 ? StatusCode::kServerDisconnectUserLimit
                                           : StatusCode::kServerDisconnect))
                reportStatus(StatusCode::kDisconnected);
            return false;
        }
        case kSendReliable:
            if (command.isReliable() && command.channelId <= limits().channelCount &&
                clashesWithQueuedMessage(command, *channels[command.channelId])) {
                logf(LogLevel::Warn, "RT", "reliable command %d inside a fragmented message refused",
                     command.reliableSequenceNumber);
                return false;
            }
            // Duplicates count as dropped, not refused, and are acknowledged again, since the
            // first acknowledgement may have been lost. A refused command stays unacknowledged and
            // comes back later, when there may be room.
            return queueIncomingCommand(command) != Queued::kRefused;
        case kSendUnreliable: return queueIncomingCommand(command) != Queued::kRefused;
        case kSendFragment: {
            UdpChannel* channel =
                command.channelId <= limits().channelCount ? channels[command.channelId].get() : nullptr;
            if (peerState() != kConnected || !channel) {
                logf(LogLevel::Warn, "RT", "fragment on channel %d dropped", command.channelId);
                return true;
            }
            if (!acceptFragment(command, *channel)) {
                // Not acknowledged: a fragment taken for lost is resent, one
                // acknowledged and thrown away would leave its message for ever
                // incomplete and the channel stuck behind it.
                logf(LogLevel::Warn, "RT", "inconsistent fragment %d of %d (start %d, offset %d, total %d) refused",
                     command.fragmentNumber, command.fragmentCount, command.startSequenceNumber, command.fragmentOffset,
                     command.totalLength);
                return false;
            }
            const Epoch before = epoch();
            const Queued queued = queueIncomingCommand(command);
            if (!isCurrent(before)) return false;  // the channel went with the connection
            // A duplicate must not be counted, or the message would seem complete while a fragment
            // was still missing.
            if (queued == Queued::kAccepted) countFragment(command, *channel);
            return queued != Queued::kRefused;
        }
        default: return true;
    }
}

// Checks what deliverFragments relies on when it copies each payload to its offset without testing
// the bounds again.
bool UdpPeer::acceptFragment(const UdpCommand& f, const UdpChannel& channel) const {
    if (f.fragmentCount < 1 || f.fragmentCount > kMaxFragmentCount) return false;
    if (f.fragmentNumber < 0 || f.fragmentNumber >= f.fragmentCount) return false;
    if (f.totalLength <= 0 || f.totalLength > kMaxFragmentedLength) return false;
    // Added in 64 bits, because an offset near INT_MAX plus the payload size would overflow an
    // int.
    if (f.fragmentOffset < 0 ||
        static_cast<std::int64_t>(f.fragmentOffset) + static_cast<std::int64_t>(f.payload.size()) > f.totalLength)
        return false;
    const std::int64_t start = f.startSequenceNumber;
    // For a message of 3 fragments starting at 10, fragment number 2 must carry sequence number
    // 12. The last number of the message must also fit in an int.
    if (f.reliableSequenceNumber != start + f.fragmentNumber || start < 1 || start + f.fragmentCount - 1 > INT_MAX)
        return false;
    return !clashesWithQueuedMessage(f, channel);
}

namespace {
// The sequence numbers a reliable command takes: a fragment those of its whole
// message, from the start to the last fragment.
struct SequenceRange {
    // end is one past the last number: 3 fragments from 10 give 10 and 13. Both are 64 bits wide
    // because that end can lie beyond INT_MAX.
    std::int64_t first, end;
};
SequenceRange sequenceRange(const UdpCommand& c) {
    if (c.isFragment()) return {c.startSequenceNumber, std::int64_t{c.startSequenceNumber} + c.fragmentCount};
    return {c.reliableSequenceNumber, std::int64_t{c.reliableSequenceNumber} + 1};
}
bool sameMessage(const UdpCommand& a, const UdpCommand& b) {
    if (!a.isFragment() || !b.isFragment()) return !a.isFragment() && !b.isFragment();  // a copy of one command
    // Fragments with the same start but another count or total do not belong together; joining
    // them could write past the buffer sized from the first one.
    return a.startSequenceNumber == b.startSequenceNumber && a.fragmentCount == b.fragmentCount &&
           a.totalLength == b.totalLength;
}
}  // namespace

bool UdpPeer::clashesWithQueuedMessage(const UdpCommand& c, const UdpChannel& channel) const {
    // A copy of something already delivered is only acknowledged again.
    if (c.reliableSequenceNumber <= channel.incomingReliableSequenceNumber) return false;
    const SequenceRange mine = sequenceRange(c);
    for (const UdpCommand& q : channel.incomingReliableCommands) {
        const SequenceRange held = sequenceRange(q);
        // With a message of 10 to 12 held, a plain command 11 clashes, since 10 < 12 and 11 < 13.
        // Number 13 does not, as 13 < 13 fails.
        if (held.first < mine.end && mine.first < held.end && !sameMessage(q, c)) return true;
    }
    return false;
}

// Keeps the count of missing fragments on the message's first fragment. It must run after the
// fragment has been queued, and reads just its plain fields, as the payload has moved into the
// queue.
void UdpPeer::countFragment(const UdpCommand& f, UdpChannel& channel) {
    if (f.isFirstFragment()) {
        UdpCommand* first = channel.getReliableCommandFromQueue(f.reliableSequenceNumber);
        if (!first) return;
        // Fragments that came ahead of the first are subtracted now. Of 4 fragments with two
        // already queued, 4 - 1 - 2 = 1 remains. They directly follow the first in the sorted
        // queue, and acceptFragment has kept other messages out of that range.
        int remaining = f.fragmentCount - 1;
        const auto& queue = channel.incomingReliableCommands;
        const std::int64_t end = static_cast<std::int64_t>(f.startSequenceNumber) + f.fragmentCount;
        for (std::size_t i = channel.reliableInsertPosition(f.startSequenceNumber) + 1;
             i < queue.size() && queue[i].reliableSequenceNumber < end; ++i)
            --remaining;
        first->fragmentsRemaining = remaining;
        return;
    }
    UdpCommand* first = channel.getReliableCommandFromQueue(f.startSequenceNumber);
    // While the first fragment is missing there is nowhere to count; its arrival makes up for it.
    if (first && first->isFirstFragment()) --first->fragmentsRemaining;
}

// Files a command in its channel's sorted queue. Its payload is moved away when it is accepted.
// Refusal is used just for reliable commands without room, because those will be resent;
// unreliable ones are dropped instead.
UdpPeer::Queued UdpPeer::queueIncomingCommand(UdpCommand& command) {
    if (command.channelId > limits().channelCount) {
        logf(LogLevel::Warn, "RT", "command on unknown channel %d dropped", command.channelId);
        return Queued::kDropped;
    }
    UdpChannel& channel = *channels[command.channelId];
    if (command.commandFlags == kFlagReliable) {
        const int n = command.reliableSequenceNumber;
        if (n <= channel.incomingReliableSequenceNumber) return Queued::kDropped;
        auto& queue = channel.incomingReliableCommands;
        const std::size_t at = channel.reliableInsertPosition(n);
        if (at < queue.size() && queue[at].reliableSequenceNumber == n) return Queued::kDropped;
        // No gap means that all numbers between the last delivered one and n are queued. With 5
        // delivered and n = 8, both 6 and 7 must lie before it, so an index of 2 is complete and 1
        // shows a gap.
        const bool gapBefore =
            static_cast<std::int64_t>(at) < static_cast<std::int64_t>(n) - channel.incomingReliableSequenceNumber - 1;
        // Commands behind a gap stop at the warning size, while those that continue the sequence
        // may go on to the hard limit. That leaves room for the missing command that gets the
        // channel moving again.
        if ((gapBefore && queue.size() >= static_cast<std::size_t>(limits().warningSizes[kIncomingReliableQueue])) ||
            queue.size() >= static_cast<std::size_t>(kMaxIncomingQueue))
            return Queued::kRefused;
        // Starts at the full count, so the message cannot pass for complete before countFragment
        // has worked out the real figure.
        if (command.isFirstFragment()) command.fragmentsRemaining = command.fragmentCount;
        queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), std::move(command));
        reportQueueLength(kIncomingReliableQueue, queue.size());
        return Queued::kAccepted;
    }
    if (command.commandFlags == kFlagUnreliable) {
        // An unreliable command is outdated once a later reliable one has been delivered, or an
        // unreliable one with the same or a higher number.
        if (command.reliableSequenceNumber < channel.incomingReliableSequenceNumber ||
            command.unreliableSequenceNumber <= channel.incomingUnreliableSequenceNumber)
            return Queued::kDropped;  // stale
        auto& queue = channel.incomingUnreliableCommands;
        const std::size_t at = channel.unreliableInsertPosition(command.unreliableSequenceNumber);
        if (at < queue.size() && queue[at].unreliableSequenceNumber == command.unreliableSequenceNumber)
            return Queued::kDropped;
        // Such a command cannot be dispatched until its reliable predecessor has been, so fewer of
        // them are kept.
        const bool waits = command.reliableSequenceNumber > channel.incomingReliableSequenceNumber;
        if ((waits && queue.size() >= static_cast<std::size_t>(limits().warningSizes[kIncomingUnreliableQueue])) ||
            queue.size() >= static_cast<std::size_t>(kMaxIncomingQueue))
            return Queued::kDropped;
        queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), std::move(command));
        reportQueueLength(kIncomingUnreliableQueue, queue.size());
        return Queued::kAccepted;
    }
    return Queued::kDropped;
}

// Hands on at most one message per call, from the lowest channel that has one ready, and false can
// mean that none was. Within a channel, an unreliable message that is due goes before the reliable
// ones.
bool UdpPeer::dispatchIncomingCommands() {
    if (channels.empty()) return false;
    for (int i = 0; i <= limits().channelCount; ++i) {
        UdpChannel& channel = *channels[static_cast<std::size_t>(i)];

        auto& unreliable = channel.incomingUnreliableCommands;
        if (!unreliable.empty() &&
            unreliable.front().reliableSequenceNumber <= channel.incomingReliableSequenceNumber) {
            // Moved out, erased and counted as delivered before it is handed on, so nothing here
            // depends on the queue if the handler changes it.
            UdpCommand command = std::move(unreliable.front());
            unreliable.erase(unreliable.begin());
            channel.incomingUnreliableSequenceNumber = command.unreliableSequenceNumber;
            return deserializeOperation(command.payload.data(), static_cast<int>(command.payload.size()));
        }

        auto& reliable = channel.incomingReliableCommands;
        while (!reliable.empty()) {
            UdpCommand& head = reliable.front();
            if (head.reliableSequenceNumber <= channel.incomingReliableSequenceNumber) {
                reliable.erase(reliable.begin());  // stale
                continue;
            }
            if (head.reliableSequenceNumber != std::int64_t{channel.incomingReliableSequenceNumber} + 1)
                break;  // a gap
            if (!head.isFragment()) {
                UdpCommand command = std::move(head);
                reliable.erase(reliable.begin());
                channel.incomingReliableSequenceNumber = command.reliableSequenceNumber;
                return deserializeOperation(command.payload.data(), static_cast<int>(command.payload.size()));
            }
            if (!head.isFirstFragment()) {
                // Its first fragment went elsewhere; the message can never be joined.
                logf(LogLevel::Warn, "RT", "fragment %d without its first fragment dropped",
                     head.reliableSequenceNumber);
                // Stepping past the orphan lets the messages behind it through; otherwise the
                // channel would wait for a number already gone.
                channel.incomingReliableSequenceNumber = head.reliableSequenceNumber;
                reliable.erase(reliable.begin());
                continue;
            }
            // Leaves this channel and goes on to the next, so an incomplete message holds up its
            // own channel alone.
            if (head.fragmentsRemaining > 0) break;  // still arriving
            return deliverFragments(channel);
        }
    }
    return false;
}

bool UdpPeer::deliverFragments(UdpChannel& channel) {
    auto& queue = channel.incomingReliableCommands;
    const UdpCommand& first = queue.front();
    // Copied out because first refers into the queue and becomes invalid with the erase below.
    const int start = first.startSequenceNumber;
    const auto count = static_cast<std::size_t>(first.fragmentCount);
    const auto total = static_cast<std::size_t>(first.totalLength);
    if (queue.size() < count) return false;
    for (std::size_t n = 0; n < count; ++n) {
        // The first count entries must be this message's fragments in unbroken order; otherwise
        // the queue is left as it is.
        const UdpCommand& f = queue[n];
        if (!f.isFragment() || f.startSequenceNumber != start ||
            f.reliableSequenceNumber != start + static_cast<int>(n)) {
            logf(LogLevel::Warn, "RT", "fragments of message %d out of place; waiting", start);
            return false;
        }
    }
    // nothrow turns a failed allocation into a null pointer that is handled below. The trailing ()
    // zeroes the buffer, so bytes that no fragment covers have a defined value.
    std::unique_ptr<nByte[]> message(new (std::nothrow) nByte[total]());
    const int last = start + static_cast<int>(count) - 1;
    if (message) {
        for (std::size_t n = 0; n < count; ++n) {
            const UdpCommand& f = queue[n];
            if (!f.payload.empty()) std::memcpy(message.get() + f.fragmentOffset, f.payload.data(), f.payload.size());
        }
    }
    // Removal and the new sequence number come before delivery and also happen when memory ran
    // out, so the channel moves on to the next message in either case.
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    channel.incomingReliableSequenceNumber = last;
    if (!message) {
        logf(LogLevel::Error, "RT", "message of %zu bytes dropped: no memory to join it", total);
        return true;
    }
    return deserializeOperation(message.get(), static_cast<int>(total));
}

// ---- counts

int UdpPeer::getIncomingReliableCommandsCount() const {
    // -1 tells a peer without channels apart from one whose queues are empty.
    if (channels.empty()) return -1;
    int count = 0;
    // The < leaves out the control channel, which sits at index channelCount.
    for (int i = 0; i < limits().channelCount; ++i)
        count += static_cast<int>(channels[i]->incomingReliableCommands.size());
    return count;
}

int UdpPeer::getQueuedIncomingCommands() const {
    if (channels.empty()) return -1;
    int count = 0;
    for (int i = 0; i < limits().channelCount; ++i)
        count += static_cast<int>(channels[i]->incomingReliableCommands.size() +
                                  channels[i]->incomingUnreliableCommands.size());
    return count;
}

// Counts what still waits in the data channels; reliable commands already sent but not
// acknowledged, and pending acknowledgements, are not included.
int UdpPeer::getQueuedOutgoingCommands() const {
    if (channels.empty()) return -1;
    int count = 0;
    for (int i = 0; i < limits().channelCount; ++i)
        count += static_cast<int>(channels[i]->outgoingReliableCommands.size() +
                                  channels[i]->outgoingUnreliableCommands.size());
    return count;
}

}  // namespace RT
