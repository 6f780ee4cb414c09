/*
 * Turns one UDP client's datagrams into ordered messages, and the messages for it into datagrams.
 * receive() passes each command to execute(), which holds messages in their channel's queues by
 * sequence number until drain() can hand them on in order. Outgoing commands are numbered when
 * queued; flush() writes them and keeps reliable ones in inFlight_ until execute() sees their
 * acknowledgement. No socket is touched here: the caller sends the bytes and has to call flush()
 * repeatedly, since resends and the give-up test happen only there.
 */
#include "ServerSession.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "DropLog.h"
#include "engine/Platform.h"
#include "net/realtime/TimeFunctions.h"

namespace devserver {

using namespace RT::UdpProtocol;

namespace {
using engine::platform::LogLevel;
using engine::platform::logf;

// Builds datagrams of at most kMaxDatagramSize bytes from commands appended
// one at a time.
class DatagramWriter {
public:
    DatagramWriter(std::vector<std::vector<nByte>>& out, std::uint16_t peerId, int sentTime, int challenge,
                   int maxDatagrams)
        : out_(out), peerId_(peerId), sentTime_(sentTime), challenge_(challenge), maxDatagrams_(maxDatagrams) {}
    // The last, partly filled datagram reaches out_ only here, so the list is complete once the
    // writer has gone out of scope.
    ~DatagramWriter() { finish(); }

    // Room for one command of size bytes, or null when this flush is full.
    nByte* reserve(int size) {
        // The size is tested only against a datagram that already holds a command; a single
        // command must therefore fit beside the header by itself.
        if (count_ > 0 &&
            (current_.size() + static_cast<std::size_t>(size) > static_cast<std::size_t>(kMaxDatagramSize) ||
             count_ == kMaxCommandsPerDatagram))
            finish();
        if (count_ == 0) {
            // Once this returns null, every later call does too, whatever its size: count_ stays 0
            // and built_ no longer changes.
            if (built_ >= maxDatagrams_) return nullptr;
            current_.assign(kDatagramHeaderSize, 0);
        }
        const std::size_t at = current_.size();
        current_.resize(at + static_cast<std::size_t>(size));
        ++count_;
        // The pointer holds until the next reserve() or finish(), as growing or handing over the
        // buffer may move the bytes.
        return current_.data() + at;
    }

    void finish() {
        if (count_ == 0) return;
        write16(current_.data(), peerId_);
        current_[2] = 0;
        // The count has one byte in the header, which is filled in last because only now is the
        // number of commands known.
        current_[3] = static_cast<nByte>(count_);
        writeInt(current_.data() + 4, sentTime_);
        writeInt(current_.data() + 8, challenge_);
        out_.push_back(std::move(current_));
        current_.clear();
        count_ = 0;
        ++built_;
    }

private:
    std::vector<std::vector<nByte>>& out_;
    std::uint16_t peerId_;
    int sentTime_;
    int challenge_;
    int maxDatagrams_;
    int built_ = 0;
    int count_ = 0;
    std::vector<nByte> current_;
};

// The bytes a received command of this type occupies, or 0 when it does not
// fit in left or states a length shorter than its header.
std::size_t commandLength(const nByte* at, std::size_t left) {
    // Callers rely on two things: 0 means stop, and any other result is at most left, so their
    // remaining length cannot wrap below zero. The header check per type also lets execute() read
    // the fixed fields without testing the length again.
    if (left < static_cast<std::size_t>(kCommandHeaderSize)) return 0;
    if (at[0] == kAcknowledge) return left >= static_cast<std::size_t>(kAcknowledgeSize) ? kAcknowledgeSize : 0;
    // The stated length comes from the client and may be negative; as a signed 64-bit value it
    // compares correctly with both the header and left.
    const std::int64_t stated = readInt(at + 4);
    std::int64_t header = kCommandHeaderSize;
    if (at[0] == kSendUnreliable) header = kUnreliableHeaderSize;
    if (at[0] == kSendFragment) header = kFragmentHeaderSize;
    if (stated < header || stated > static_cast<std::int64_t>(left)) return 0;
    return static_cast<std::size_t>(stated);
}
}  // namespace

// Has to equal what write() fills, because flush() reserves exactly this many bytes for it.
int ServerSession::Outgoing::size() const {
    const int bytes = static_cast<int>(payload.size());
    if (type == kSendUnreliable) return kUnreliableHeaderSize + bytes;
    if (type == kSendFragment) return kFragmentHeaderSize + bytes;
    return kCommandHeaderSize + bytes;
}

void ServerSession::Outgoing::write(nByte* out) const {
    out[0] = type;
    out[1] = channel;
    out[2] = flags;
    out[3] = reserved;
    writeInt(out + 4, size());
    writeInt(out + 8, reliableSeq);
    nByte* rest = out + kCommandHeaderSize;
    if (type == kSendUnreliable) {
        writeInt(rest, unreliableSeq);
        rest += 4;
    } else if (type == kSendFragment) {
        writeInt(rest, start);
        writeInt(rest + 4, count);
        writeInt(rest + 8, number);
        writeInt(rest + 12, total);
        writeInt(rest + 16, offset);
        rest += 20;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!payload.empty()) std::memcpy(rest, payload.data(), payload.size());
}

ServerSession::ServerSession(const sockaddr_in& address, int challenge, std::uint16_t peerId, int now,
                             const SessionLimits& limits, DropLog* drops)
    : address_(address), challenge_(challenge), peerId_(peerId), lastHeard_(now), openedAt_(now), limits_(limits),
      drops_(drops) {}

void ServerSession::dropped(const char* kind, const std::string& detail) {
    // lastHeard_ serves as the clock: receive() sets it before executing any command, so it is the
    // current time here.
    if (drops_) drops_->note(kind, lastHeard_, "session " + std::to_string(peerId_) + ": " + detail);
    else logf(LogLevel::Warn, "devserver", "session %d: %s", peerId_, detail.c_str());
}

// Takes the command into the queue and counts its bytes, or returns false and leaves both
// unchanged. The key must not be queued yet: emplace would keep the old entry while the bytes were
// counted again. next lets a command in past the byte limit.
bool ServerSession::hold(Queue& queue, int key, Incoming&& in, bool next) {
    // The charge is stored with the entry because drain() moves the bytes out before forget()
    // runs; taking the size then would give back too little.
    in.held = in.bytes.size() + kHeldOverhead;
    if (!next && heldBytes_ + in.held > limits_.maxHeldBytes) return false;
    // The holding time starts when the session goes from nothing held to something, and later
    // arrivals do not restart it.
    if (heldBytes_ == 0) heldSince_ = lastHeard_;
    heldBytes_ += in.held;
    queue.emplace(key, std::move(in));
    return true;
}

void ServerSession::forget(Queue& queue, Queue::iterator it) {
    heldBytes_ -= it->second.held;
    queue.erase(it);
}

bool ServerSession::readHeader(const nByte* data, std::size_t length, int& challenge, int& commandCount) {
    // Only the length is checked. The command count is the client's claim, so whoever walks the
    // commands has to test each one against the bytes left.
    if (!data || length < static_cast<std::size_t>(kDatagramHeaderSize)) return false;
    challenge = readInt(data + 8);
    commandCount = data[3];
    return true;
}

bool ServerSession::holdsConnect(const nByte* data, std::size_t length) {
    int challenge = 0, count = 0;
    if (!readHeader(data, length, challenge, count)) return false;
    std::size_t at = kDatagramHeaderSize;
    // Walks the commands without executing them, so it needs no session. A connect behind a cut
    // command is not found, because the walk ends at the cut.
    for (int i = 0; i < count; ++i) {
        const std::size_t used = commandLength(data + at, length - at);
        if (used == 0) return false;
        if (data[at] == kConnect) return true;
        at += used;
    }
    return false;
}

std::vector<nByte> ServerSession::refusalDatagram(int challenge, nByte reason, int now) {
    std::vector<std::vector<nByte>> out;
    {
        // The inner block ends the writer's life before out is read; without it out.front() would
        // be called on an empty list. reserve() cannot return null here, as this is the first
        // command of the one datagram allowed.
        DatagramWriter writer(out, kNoPeerId, now, challenge, 1);
        Outgoing command;
        command.type = kDisconnect;
        command.channel = kControlChannel;
        command.reserved = reason;
        command.reliableSeq = 1;
        command.write(writer.reserve(command.size()));
    }
    return std::move(out.front());
}

std::vector<nByte> ServerSession::disconnectDatagram(nByte reason, int now) {
    std::vector<std::vector<nByte>> out;
    {
        DatagramWriter writer(out, peerId_, now, challenge_, 1);
        Outgoing command;
        command.type = kDisconnect;
        command.channel = kControlChannel;
        command.reserved = reason;
        // Takes the next control number but enters neither queued_ nor inFlight_, so flush() never
        // resends this command; each call makes a fresh one.
        command.reliableSeq = ++channels_[kControlSlot].outReliable;
        command.write(writer.reserve(command.size()));
    }
    return std::move(out.front());
}

// ---- receiving

void ServerSession::receive(const nByte* data, std::size_t length, int now, std::vector<Message>& delivered) {
    int challenge = 0, count = 0;
    if (!readHeader(data, length, challenge, count)) return;
    const int sentTime = readInt(data + 4);
    // Any datagram with a whole header counts as a sign of life, even if its commands turn out to
    // be cut.
    lastHeard_ = now;
    std::size_t at = kDatagramHeaderSize;
    for (int i = 0; i < count; ++i) {
        const std::size_t used = commandLength(data + at, length - at);
        // The commands before the cut have already taken effect and keep their acknowledgements;
        // only the rest of the datagram is lost.
        if (used == 0) {
            ++counters_.malformed;
            dropped("cut datagrams",
                    "datagram cut at command " + std::to_string(i + 1) + " of " + std::to_string(count));
            return;
        }
        const nByte* command = data + at;
        const bool acknowledge = execute(command, used, delivered);
        // With acks_ full the command has been executed but stays unacknowledged. When it is sent
        // again, execute() sees a duplicate and returns true, so it gets another chance to be
        // acknowledged.
        if (acknowledge && command[0] != kAcknowledge && command[2] == kFlagReliable && acks_.size() < kMaxPendingAcks)
            acks_.push_back(Ack{readInt(command + 8), command[1], sentTime});
        at += used;
    }
}

bool ServerSession::execute(const nByte* at, std::size_t length, std::vector<Message>& delivered) {
    // The result says whether the command may be acknowledged. False is kept for reliable messages
    // that found no room, so most bad input returns true and is not asked for again.
    const nByte type = at[0];
    const nByte channelByte = at[1];
    const int seq = readInt(at + 8);
    switch (type) {
        case kAcknowledge: {
            const int acked = readInt(at + 12);
            for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
                // Each channel numbers its commands separately, so the number alone could match
                // another channel's command. An acknowledgement that matches nothing, such as a
                // repeated one, is ignored.
                if (it->reliableSeq == acked && it->channel == channelByte) {
                    if (it->type == kVerifyConnect && !established_) {
                        established_ = true;
                        logf(LogLevel::Info, "devserver", "session %d opened", peerId_);
                    }
                    inFlight_.erase(it);
                    break;
                }
            }
            return true;
        }
        case kConnect:
            // A repeated connect is acknowledged but queues no second verify-connect; the first is
            // resent by flush() until it is acknowledged.
            if (!verified_) {
                verified_ = true;
                Outgoing verify;
                verify.type = kVerifyConnect;
                verify.channel = kControlChannel;
                verify.payload.assign(kVerifyConnectSize - kCommandHeaderSize, 0);
                write16(verify.payload.data(), peerId_);
                queueReliable(std::move(verify));
            }
            return true;
        // Only sets the flag: later commands in the same datagram are still executed.
        case kDisconnect: closed_ = true; return true;
        case kSendReliable:
        case kSendUnreliable:
        case kSendFragment: break;
        default: return true;  // ping, server time and the unknown: acknowledged only
    }

    if (channelByte >= kChannelCount) {
        ++counters_.malformed;
        dropped("messages on no channel", "message on channel " + std::to_string(channelByte) + " dropped");
        return true;
    }
    Channel& channel = channels_[channelByte];
    Incoming in;
    in.type = type;
    in.reliableSeq = seq;
    std::size_t header = kCommandHeaderSize;
    if (type == kSendUnreliable) {
        header = kUnreliableHeaderSize;
        const int unreliableSeq = readInt(at + 12);
        in.bytes.assign(at + header, at + length);
        // Unreliable numbers only move forward: once 7 has been delivered, a late 6 is counted as
        // a duplicate and dropped.
        if (unreliableSeq <= channel.deliveredUnreliable || channel.unreliable.count(unreliableSeq)) {
            ++counters_.duplicates;
            return true;
        }
        // Unreliable: it may be lost.
        if (channel.unreliable.size() >= kMaxPendingUnreliable ||
            !hold(channel.unreliable, unreliableSeq, std::move(in), false))
            return true;
        drain(channelByte, delivered);
        return true;
    }
    if (type == kSendFragment) {
        header = kFragmentHeaderSize;
        in.start = readInt(at + 12);
        in.count = readInt(at + 16);
        in.number = readInt(at + 20);
        in.total = readInt(at + 24);
        in.offset = readInt(at + 28);
    }
    in.bytes.assign(at + header, at + length);
    // A duplicate is acknowledged again, since the first acknowledgement may have been lost and
    // the client would otherwise keep resending.
    if (seq <= channel.deliveredReliable || channel.reliable.count(seq)) {
        ++counters_.duplicates;
        return true;
    }
    // The check comes before hold(), because drain() sizes and fills the joined message from these
    // fields without testing them again.
    if (type == kSendFragment && !acceptFragment(in, channel)) {
        ++counters_.malformed;
        dropped("inconsistent fragments",
                "inconsistent fragment " + std::to_string(in.number) + " of " + std::to_string(in.count) + " dropped");
        return true;
    }
    // Unacknowledged when refused for room: the client sends it again later.
    if (channel.reliable.size() >= kMaxPending) return false;
    // The next command in order always gets in: it is what the held ones wait for.
    if (!hold(channel.reliable, seq, std::move(in), std::int64_t{seq} == std::int64_t{channel.deliveredReliable} + 1)) {
        dropped("commands over the held bytes bound",
                "command " + std::to_string(seq) + " refused: " + std::to_string(heldBytes_) + " bytes held already");
        return false;
    }
    drain(channelByte, delivered);
    return true;
}

// Accepts a fragment only if its own fields agree and it matches the held commands in its group's
// range. The bounds on count and total also limit what drain() loops over and allocates.
bool ServerSession::acceptFragment(const Incoming& f, const Channel& channel) const {
    if (f.count < 1 || f.count > kMaxFragmentCount) return false;
    if (f.number < 0 || f.number >= f.count) return false;
    if (f.total <= 0 || f.total > kMaxFragmentedLength) return false;
    if (f.offset < 0 || static_cast<std::int64_t>(f.offset) + static_cast<std::int64_t>(f.bytes.size()) > f.total)
        return false;
    const std::int64_t start = f.start;
    // Fragments take consecutive numbers: with start 5 and count 3 they are 5, 6 and 7, so number
    // 2 must arrive as 7. The last number must fit an int; the sums are done in 64 bits so that
    // they cannot overflow first.
    if (f.reliableSeq != start + f.number || start < 1 || start + f.count - 1 > INT_MAX) return false;
    const std::int64_t end = static_cast<std::int64_t>(f.start) + f.count;
    // Looks at held commands numbered start to end - 1, which is 5 to 7 for start 5 and count 3.
    // One that is no fragment, or that states another start, count or total, rejects the new
    // fragment.
    for (auto it = channel.reliable.lower_bound(f.start); it != channel.reliable.end() && it->first < end; ++it) {
        const Incoming& q = it->second;
        if (q.type != kSendFragment || q.start != f.start || q.count != f.count || q.total != f.total) return false;
    }
    return true;
}

// Delivers what is in order on one channel: reliable messages up to the first gap, then the
// unreliable ones these have released.
void ServerSession::drain(nByte channelNumber, std::vector<Message>& delivered) {
    Channel& channel = channels_[channelNumber];
    auto deliver = [&](std::vector<nByte>&& bytes, bool reliable) {
        delivered.push_back(Message{channelNumber, reliable, std::move(bytes)});
        ++counters_.delivered;
    };
    for (;;) {
        while (!channel.reliable.empty() && channel.reliable.begin()->first <= channel.deliveredReliable)
            forget(channel.reliable, channel.reliable.begin());
        // Stops at a gap. With 4 delivered and 6 and 7 held nothing moves; when 5 arrives, all
        // three go out in one call. The 64-bit sum keeps the last int value from overflowing.
        if (channel.reliable.empty() || channel.reliable.begin()->first != std::int64_t{channel.deliveredReliable} + 1)
            break;
        auto head = channel.reliable.begin();
        Incoming& in = head->second;
        if (in.type == kSendReliable) {
            deliver(std::move(in.bytes), true);
            channel.deliveredReliable = head->first;
            forget(channel.reliable, head);
            continue;
        }
        // The numbers before this one are already delivered, so the group's first fragment can no
        // longer arrive. Moving past it keeps the channel from waiting forever.
        if (in.start != head->first) {
            dropped("fragments without their first",
                    "fragment " + std::to_string(head->first) + " without its first dropped");
            channel.deliveredReliable = head->first;
            forget(channel.reliable, head);
            continue;
        }
        bool complete = true;
        for (int k = 1; k < in.count && complete; ++k) {
            const auto f = channel.reliable.find(in.start + k);
            complete = f != channel.reliable.end() && f->second.type == kSendFragment && f->second.start == in.start;
        }
        // The fragments held so far stay queued, and a later drain() tests the group again from
        // its first.
        if (!complete) break;
        std::vector<nByte> joined(static_cast<std::size_t>(in.total), 0);
        // Copied out because the loop's first forget() erases the head entry, and with it the
        // object in refers to.
        const int start = in.start;
        const int count = in.count;
        for (int k = 0; k < count; ++k) {
            const auto f = channel.reliable.find(start + k);
            // acceptFragment() has checked offset and size against the total the group shares, so
            // each copy ends within joined. Bytes no fragment covers stay zero.
            std::copy(f->second.bytes.begin(), f->second.bytes.end(), joined.begin() + f->second.offset);
            forget(channel.reliable, f);
        }
        // Jumps to the group's last number: start 5 and count 3 give 7, so 8 is expected next.
        channel.deliveredReliable = start + count - 1;
        deliver(std::move(joined), true);
    }
    while (!channel.unreliable.empty()) {
        auto head = channel.unreliable.begin();
        // An unreliable message names the reliable number it follows. One naming 5 waits while 4
        // is the last delivered, and the unreliable ones numbered after it wait too.
        if (head->second.reliableSeq > channel.deliveredReliable) break;
        channel.deliveredUnreliable = head->first;
        deliver(std::move(head->second.bytes), false);
        forget(channel.unreliable, head);
    }
}

// ---- sending

void ServerSession::queueReliable(Outgoing command) {
    command.flags = kFlagReliable;
    // Numbering at queueing time makes queue order and number order the same on a channel, which
    // sendMessage() needs for its fragment groups.
    command.reliableSeq = ++slot(command.channel).outReliable;
    queued_.push_back(std::move(command));
}

void ServerSession::sendMessage(nByte channelNumber, std::vector<nByte> message, bool reliable) {
    const int length = static_cast<int>(message.size());
    // A message over kFragmentSize goes out as reliable fragments even when reliable is false; one
    // of exactly that size is still a single command.
    if (length > kFragmentSize) {
        // Predicts the number queueReliable() will give the first fragment, so nothing else may be
        // queued on this channel until the loop ends.
        const int start = slot(channelNumber).outReliable + 1;
        // Rounds up: a length of 2 * kFragmentSize + 1 gives 3 fragments, the last carrying one
        // byte.
        const int count = (length + kFragmentSize - 1) / kFragmentSize;
        for (int n = 0; n < count; ++n) {
            Outgoing fragment;
            fragment.type = kSendFragment;
            fragment.channel = channelNumber;
            fragment.start = start;
            fragment.count = count;
            fragment.number = n;
            fragment.total = length;
            fragment.offset = n * kFragmentSize;
            const int size = std::min(kFragmentSize, length - fragment.offset);
            fragment.payload.assign(message.begin() + fragment.offset, message.begin() + fragment.offset + size);
            queueReliable(std::move(fragment));
        }
        return;
    }
    Outgoing command;
    command.channel = channelNumber;
    command.payload = std::move(message);
    if (reliable) {
        command.type = kSendReliable;
        queueReliable(std::move(command));
        return;
    }
    Channel& channel = slot(channelNumber);
    command.type = kSendUnreliable;
    command.flags = kFlagUnreliable;
    // Repeats the latest reliable number without taking a new one, which tells the receiver what
    // the message follows; drain() reads the same field on incoming messages.
    command.reliableSeq = channel.outReliable;
    command.unreliableSeq = ++channel.outUnreliable;
    queued_.push_back(std::move(command));
}

bool ServerSession::flush(int now, std::vector<std::vector<nByte>>& datagrams) {
    // Tested before anything is written, so a false return adds no datagrams. The age counts from
    // the first sending, which resends leave unchanged.
    for (const Outgoing& sent : inFlight_) {
        if (RT::RT_Time_difference(now, sent.firstSent) > limits_.resendGiveUpMs) return false;
    }
    DatagramWriter writer(datagrams, peerId_, now, challenge_, limits_.maxDatagramsPerFlush);

    // Acknowledgements, resends and new commands share one datagram limit in that order, so a full
    // flush holds back new commands first. Acknowledgements that found no room stay in acks_ for
    // the next call.
    std::size_t acked = 0;
    for (; acked < acks_.size(); ++acked) {
        nByte* out = writer.reserve(kAcknowledgeSize);
        if (!out) break;
        const Ack& ack = acks_[acked];
        out[0] = kAcknowledge;
        out[1] = ack.channel;
        out[2] = kFlagUnreliable;
        out[3] = 4;
        writeInt(out + 4, kAcknowledgeSize);
        writeInt(out + 8, 0);
        writeInt(out + 12, ack.seq);
        writeInt(out + 16, ack.sentTime);
    }
    acks_.erase(acks_.begin(), acks_.begin() + static_cast<std::ptrdiff_t>(acked));

    for (Outgoing& sent : inFlight_) {
        if (RT::RT_Time_difference(now, sent.lastSent) <= sent.timeout) continue;
        nByte* out = writer.reserve(sent.size());
        if (!out) break;
        sent.write(out);
        ++sent.sends;
        sent.lastSent = now;
        // The wait doubles up to the cap: if the limits were 300 and 1000, the waits would be 300,
        // 600, 1000 and then 1000 each time.
        sent.timeout = std::min(sent.timeout * 2, limits_.maxResendTimeoutMs);
        ++counters_.resends;
    }

    while (!queued_.empty()) {
        Outgoing& next = queued_.front();
        const bool reliable = next.flags == kFlagReliable;
        // A full window also holds back unreliable commands queued behind this one, so first
        // sendings keep their order. Unreliable commands do not count towards the window
        // themselves.
        if (reliable && static_cast<int>(inFlight_.size()) >= limits_.sendWindow) break;
        nByte* out = writer.reserve(next.size());
        if (!out) break;
        next.write(out);
        if (reliable) {
            next.sends = 1;
            next.firstSent = next.lastSent = now;
            next.timeout = limits_.initialResendTimeoutMs;
            // Kept for resending until execute() finds its acknowledgement; an unreliable command
            // is simply popped and thus sent once.
            inFlight_.push_back(std::move(next));
        }
        queued_.pop_front();
    }
    return true;
}

}  // namespace devserver
