#include "DevServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "engine/Platform.h"
#include "net/realtime/MessageCodec.h"
#include "net/realtime/OperationResponse.h"
#include "net/realtime/TimeFunctions.h"

namespace devserver {

namespace {
using engine::platform::LogLevel;
using engine::platform::logf;
using RT::MessageCodec;

// Both sides are in network byte order, so equality needs no conversion. The structures' padding
// is left out of the comparison.
bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

const nByte kInitAnswer[2] = {MessageCodec::kMarker, MessageCodec::kInitResponse};

// Bounds the time one poll spends accepting, so that open streams and sessions still get their
// turn. Connections left over wait in the listen queue for the next poll.
constexpr int kMaxAcceptsPerPoll = 64;

// Keeps the flags already set and adds one. The receive and accept loops run until the kernel says
// there is nothing more, and on a blocking socket that last call would hang.
bool setNonBlocking(int s) {
    const int flags = ::fcntl(s, F_GETFL, 0);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) >= 0;
}

// Binding to the loopback address keeps the server out of reach of other machines.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A non-blocking UDP socket bound to 127.0.0.1 and port (0: any), or -1.
int bindDatagramSocket(std::uint16_t port, std::uint16_t& bound) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s < 0) {
        logf(LogLevel::Error, "devserver", "no socket: %s", std::strerror(errno));
        return -1;
    }
    // getsockname writes the real address over this one, so a request for port 0 still gives the
    // caller the port that the kernel chose.
    sockaddr_in address = loopback(port);
    socklen_t size = sizeof address;
    if (!setNonBlocking(s) || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        logf(LogLevel::Error, "devserver", "cannot bind 127.0.0.1:%u: %s", port, std::strerror(errno));
        ::close(s);
        return -1;
    }
    bound = ntohs(address.sin_port);
    return s;
}
}  // namespace

DevServer::DevServer(OperationHandler& handler, DevServerOptions options) : handler_(handler), options_(options) {}

DevServer::~DevServer() { stop(); }

int DevServer::nowMs() { return static_cast<int>(static_cast<std::uint32_t>(engine::platform::wallMilliseconds())); }

// Binds UDP first and then asks TCP for the same port number. Calling it while the server runs
// changes nothing and returns true.
bool DevServer::start() {
    if (socket_ >= 0) return true;
    // A port the kernel picks for UDP may be taken for TCP: then another.
    const int attempts = options_.tcp && options_.port == 0 ? 16 : 1;
    // Only a kernel-chosen port gets 16 tries; with a fixed port another try would meet the same
    // conflict, so the server goes on with UDP alone. Each failed try sets socket_ back to -1,
    // which is how the test after the loop knows that none succeeded.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        socket_ = bindDatagramSocket(options_.port, port_);
        if (socket_ < 0) return false;
        if (!options_.tcp || startListening(port_)) break;
        if (options_.port != 0) {
            logf(LogLevel::Warn, "devserver", "no TCP listener on 127.0.0.1:%u: UDP alone", port_);
            break;
        }
        ::close(socket_);
        socket_ = -1;
    }
    if (socket_ < 0) {
        logf(LogLevel::Error, "devserver", "no free port for both UDP and TCP");
        return false;
    }
    logf(LogLevel::Info, "devserver", "listening on 127.0.0.1:%u (%s)", port_, listener_ >= 0 ? "UDP and TCP" : "UDP");
    return true;
}

// Sets listener_ only once the socket is bound and listening, so after a failure it keeps its
// former value and nothing polls or accepts on a half-made socket.
bool DevServer::startListening(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) return false;
    // Lets a restarted server bind its port again while connections of the previous run are still
    // in TIME_WAIT.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(port);
    if (!setNonBlocking(s) || ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 64) != 0) {
        ::close(s);
        return false;
    }
    listener_ = s;
    return true;
}

// Says goodbye to the datagram sessions while the socket is still open. Those datagrams are sent
// directly, because no later flush will come. A second call returns at once, so an explicit stop
// before the destructor does no harm.
void DevServer::stop() {
    if (socket_ < 0) return;
    const int now = nowMs();
    for (auto& session : sessions_)
        sendDatagram(session->address(), session->disconnectDatagram(kReasonServerEnded, now));
    stats_.sessionsClosed += static_cast<int>(sessions_.size());
    sessions_.clear();
    ::close(socket_);
    socket_ = -1;
    // Ending a stream is what tells its client.
    stats_.streamsClosed += static_cast<int>(streams_.size());
    streams_.clear();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

std::vector<int> DevServer::peerIds() const {
    std::vector<int> ids;
    for (const auto& session : sessions_) ids.push_back(session->peerId());
    for (const auto& stream : streams_) ids.push_back(stream->peerId());
    return ids;
}

const TcpServerSession* DevServer::tcpSession(int peerId) const {
    for (const auto& stream : streams_)
        if (stream->peerId() == peerId) return stream.get();
    return nullptr;
}

// Hands out ids in a circle, skipping those a session or stream still uses. After 32767 comes 1,
// so wrapping never gives 0. Uniqueness over both lists is what lets callers name a peer by its id
// alone.
std::uint16_t DevServer::nextPeerId() {
    for (;;) {
        const std::uint16_t id = nextPeerId_;
        nextPeerId_ = nextPeerId_ >= 0x7FFF ? 1 : static_cast<std::uint16_t>(nextPeerId_ + 1);
        if (!session(id) && !tcpSession(id)) return id;
    }
}

const ServerSession* DevServer::session(int peerId) const {
    for (const auto& session : sessions_)
        if (session->peerId() == peerId) return session.get();
    return nullptr;
}

// A datagram session remembers its sender, while for a stream the kernel is asked. The text is the
// address without the port, and it is empty for an unknown peer or a failed lookup.
std::string DevServer::peerAddress(int peerId) const {
    sockaddr_in address{};
    if (const ServerSession* s = session(peerId)) {
        address = s->address();
    } else if (const TcpServerSession* t = tcpSession(peerId)) {
        socklen_t length = sizeof address;
        if (getpeername(t->socket(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
    } else {
        return "";
    }
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) ? text : "";
}

// The challenge must match as well as the endpoint, so a late datagram of an earlier connection
// from the same port does not reach the new session when their challenges differ.
ServerSession* DevServer::find(const sockaddr_in& from, int challenge) {
    for (auto& session : sessions_)
        if (session->challenge() == challenge && sameEndpoint(session->address(), from)) return session.get();
    return nullptr;
}

// Sleeps until a socket is ready or the time is up, then polls either way. The result of the wait
// can be ignored, because the sockets do not block and poll() finds out for itself which have
// something.
void DevServer::pollFor(int timeoutMs) {
    if (socket_ < 0) return;
    std::vector<pollfd> waiting{{socket_, POLLIN, 0}};
    if (listener_ >= 0) waiting.push_back({listener_, POLLIN, 0});
    // Asks about writing only when output is waiting. An idle stream can nearly always be written
    // to, so asking every time would end each wait at once.
    for (const auto& stream : streams_)
        waiting.push_back({stream->socket(), static_cast<short>(POLLIN | (stream->wantsToWrite() ? POLLOUT : 0)), 0});
    ::poll(waiting.data(), waiting.size(), timeoutMs);
    poll();
}

// Takes in datagrams first, then streams, and looks after the datagram sessions last, so answers
// made in this call can leave in it too. One reading of the clock serves the whole pass.
void DevServer::poll() {
    if (socket_ < 0) return;
    const int now = nowMs();
    nByte buffer[1500];
    for (int i = 0; i < kMaxReceivesPerPoll; ++i) {
        // Tested before each receive, so a long queue cannot hold up a stop. It leaves the whole
        // poll, so streams and session upkeep are skipped as well.
        if (options_.stopRequested && *options_.stopRequested) return;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const long got = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        // An empty queue ends the loop. Another error costs one of the limited turns, so a lasting
        // fault cannot keep the loop running for ever.
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED)
                logf(LogLevel::Warn, "devserver", "receive failed: %s", std::strerror(errno));
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            continue;
        }
        ++stats_.datagramsIn;
        receiveDatagram(buffer, static_cast<std::size_t>(got), from, now);
    }
    // Accepting comes before servicing, so a new stream whose first bytes are already here is read
    // in the same poll.
    acceptStreams(now);
    serviceStreams(now);

    // The index moves on only when a session stays, since a removal shifts the next one into its
    // place. Flushing comes before the test for a client's disconnect, so what is still queued
    // goes out before the session is dropped. A limit is passed only when exceeded: with 5000 ms,
    // a session opened at 1000 stays at 6000 and goes at 6001.
    for (std::size_t i = 0; i < sessions_.size();) {
        ServerSession& session = *sessions_[i];
        if (!session.established() && RT::RT_Time_difference(now, session.openedAt()) > options_.handshakeTimeoutMs) {
            drops_.note("sessions without a handshake forgotten", now,
                        "session " + std::to_string(session.peerId()) + ": no handshake, forgotten");
            removeSession(i);
        } else if (!flushSession(session, now)) {
            logf(LogLevel::Info, "devserver", "session %d: the client stopped answering", session.peerId());
            removeSession(i);
        } else if (session.closedByClient()) {
            logf(LogLevel::Info, "devserver", "session %d: the client disconnected", session.peerId());
            removeSession(i);
        } else if (RT::RT_Time_difference(now, session.lastHeard()) > options_.idleTimeoutMs) {
            logf(LogLevel::Info, "devserver", "session %d: idle, ended", session.peerId());
            // Sent straight away, because the session is destroyed on the next line and will not
            // be flushed again.
            sendDatagram(session.address(), session.disconnectDatagram(kReasonIdle, now));
            removeSession(i);
        } else {
            ++i;
        }
    }
    drops_.flush(now);
}

std::size_t DevServer::heldBytes() const {
    std::size_t total = 0;
    for (const auto& session : sessions_) total += session->heldBytes();
    return total;
}

// Frees a place by giving up the oldest session that has no handshake; established ones are never
// removed for a newcomer. If all are established it returns false and the caller refuses the
// connect.
bool DevServer::makeRoom(int now) {
    if (static_cast<int>(sessions_.size()) < options_.maxSessions) return true;
    // The size, an index no session has, means none found yet. With an open session from 300 and
    // unfinished ones from 500 and 400, the one from 500 is taken first and then gives way to the
    // one from 400.
    std::size_t oldest = sessions_.size();
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        const ServerSession& s = *sessions_[i];
        if (!s.established() &&
            (oldest == sessions_.size() || RT::RT_Time_difference(s.openedAt(), sessions_[oldest]->openedAt()) < 0))
            oldest = i;
    }
    if (oldest == sessions_.size()) return false;
    drops_.note("sessions without a handshake replaced", now,
                "session " + std::to_string(sessions_[oldest]->peerId()) + ": no handshake, replaced by a new connect");
    removeSession(oldest);
    return true;
}

// Ends the datagram sessions that have held incomplete messages longest until the total is within
// the limit. With a limit of 400 and sessions holding 0 bytes, 300 since time 50 and 200 since
// time 20, the last is ended and 300 bytes remain.
void DevServer::boundHeldBytes(int now) {
    for (std::size_t total = heldBytes(); total > options_.maxHeldBytes; total = heldBytes()) {
        // The first session may hold nothing, so any session that holds bytes takes over from it.
        // A total above the limit means at least one does, so the search always ends on a holder.
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < sessions_.size(); ++i) {
            const ServerSession& s = *sessions_[i];
            const ServerSession& o = *sessions_[oldest];
            if (s.heldBytes() > 0 && (o.heldBytes() == 0 || RT::RT_Time_difference(s.heldSince(), o.heldSince()) < 0))
                oldest = i;
        }
        ServerSession& session = *sessions_[oldest];
        drops_.note("sessions ended for held bytes", now,
                    "session " + std::to_string(session.peerId()) + ": ended, holding " +
                        std::to_string(session.heldBytes()) + " bytes of incomplete messages for " +
                        std::to_string(RT::RT_Time_difference(now, session.heldSince())) + " ms, " +
                        std::to_string(total) + " held in all");
        sendDatagram(session.address(), session.disconnectDatagram(kReasonServerEnded, now));
        removeSession(oldest);
    }
}

// Sends whatever the session produced even when it reports that the client has stopped answering.
// Removing the session is left to the caller, which owns the index.
bool DevServer::flushSession(ServerSession& session, int now) {
    std::vector<std::vector<nByte>> datagrams;
    const bool alive = session.flush(now, datagrams);
    for (const auto& datagram : datagrams) sendDatagram(session.address(), datagram);
    return alive;
}

// Destroys the session and shifts the later ones down, so references to it end here and a loop
// must look at the same index again. It tells the client nothing; callers that want a goodbye send
// it first.
void DevServer::removeSession(std::size_t index) {
    sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(index));
    ++stats_.sessionsClosed;
}

void DevServer::receiveDatagram(const nByte* data, std::size_t length, const sockaddr_in& from, int now) {
    int challenge = 0, count = 0;
    if (!ServerSession::readHeader(data, length, challenge, count)) {
        ++stats_.datagramsWithoutSession;
        drops_.note("datagrams shorter than their header", now,
                    "datagram of " + std::to_string(length) + " bytes dropped: shorter than its header");
        return;
    }
    ServerSession* session = find(from, challenge);
    if (!session) {
        // Only a datagram that carries a connect may open a session, so stragglers of an ended one
        // are counted and dropped.
        if (!ServerSession::holdsConnect(data, length)) {
            ++stats_.datagramsWithoutSession;
            drops_.note("datagrams of no session", now, "datagram of no session dropped");
            return;
        }
        // A new connection from the same address and port replaces the old one.
        for (std::size_t i = 0; i < sessions_.size(); ++i) {
            if (sameEndpoint(sessions_[i]->address(), from)) {
                removeSession(i);
                // One match is enough, since each new connection removes its predecessor and an
                // endpoint therefore has at most one session.
                break;
            }
        }
        // Runs after the replacement above, so a client that reconnects to a full server gets its
        // own place back and costs nobody else theirs.
        if (!makeRoom(now)) {
            drops_.note("connects refused", now,
                        "connect refused: " + std::to_string(options_.maxSessions) + " sessions already");
            sendDatagram(from, ServerSession::refusalDatagram(challenge, kReasonUserLimit, now));
            return;
        }
        const std::uint16_t id = nextPeerId();
        sessions_.push_back(std::make_unique<ServerSession>(from, challenge, id, now, options_.limits, &drops_));
        session = sessions_.back().get();
        ++stats_.sessionsOpened;
    }
    std::vector<ServerSession::Message> delivered;
    session->receive(data, length, now, delivered);
    // Each answer goes back on the channel its request came by and with the same reliability.
    for (const auto& message : delivered) {
        handleMessage(session->peerId(), session->cipher(), message.bytes, now, [&](std::vector<nByte> answer) {
            session->sendMessage(message.channel, std::move(answer), message.reliable);
        });
    }
    // Must stay last: it may end the very session this datagram belongs to, and the pointer would
    // then be invalid.
    boundHeldBytes(now);
}

void DevServer::acceptStreams(int now) {
    if (listener_ < 0) return;
    for (int i = 0; i < kMaxAcceptsPerPoll; ++i) {
        const int s = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
        if (s < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                logf(LogLevel::Warn, "devserver", "accept failed: %s", std::strerror(errno));
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            continue;
        }
        // The same limit as for datagram sessions, but counted separately. The surplus connection
        // is accepted and closed, since left in the queue it would keep the listener readable and
        // end every wait in pollFor() at once.
        if (static_cast<int>(streams_.size()) >= options_.maxSessions) {
            drops_.note("streams refused", now,
                        "stream refused: " + std::to_string(options_.maxSessions) + " streams already");
            ::close(s);
            continue;
        }
        // Turns off the gathering of small writes, so a short answer is not held back until
        // earlier data is acknowledged.
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        streams_.push_back(std::make_unique<TcpServerSession>(s, nextPeerId(), now));
        ++stats_.streamsOpened;
    }
}

// Reads, answers, flushes and only then decides whether the stream stays. Messages that arrived
// before the client closed are therefore still handled.
void DevServer::serviceStreams(int now) {
    for (std::size_t i = 0; i < streams_.size();) {
        TcpServerSession& stream = *streams_[i];
        // The stream keeps a running count, so only the difference is added: from 7 to 10 adds 3.
        const int framesBefore = stream.framesIn();
        std::vector<std::vector<nByte>> delivered;
        const bool open = stream.receive(now, delivered);
        stats_.framesIn += stream.framesIn() - framesBefore;
        for (const auto& message : delivered) {
            // The length is tested before the type byte is read. Shorter messages still go on to
            // handleMessage(), which counts them as malformed.
            if (message.size() >= 2 && (message[1] & MessageCodec::kTypeMask) == MessageCodec::kInit)
                stream.setEstablished();
            const int out = stream.framesOut();
            handleMessage(stream.peerId(), stream.cipher(), message, now,
                          [&](std::vector<nByte> answer) { stream.sendMessage(answer); });
            stats_.framesOut += stream.framesOut() - out;
        }
        const bool flushed = stream.flush();
        const auto who = "stream " + std::to_string(stream.peerId()) + ": ";
        // The first three branches only report why the stream ends and then fall through to the
        // erase; a stream that stays skips it with the continue.
        if (!open || !flushed) {
            logf(LogLevel::Info, "devserver", "%s%s", who.c_str(), stream.endReason().c_str());
        } else if (!stream.established() &&
                   RT::RT_Time_difference(now, stream.openedAt()) > options_.handshakeTimeoutMs) {
            drops_.note("streams without a handshake ended", now, who + "no init message, ended");
        } else if (RT::RT_Time_difference(now, stream.lastHeard()) > options_.idleTimeoutMs) {
            logf(LogLevel::Info, "devserver", "%sidle, ended", who.c_str());
        } else {
            ++i;
            continue;
        }
        streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(i));
        ++stats_.streamsClosed;
    }
}

// Expects the marker in byte 0, the type and the enciphered flag together in byte 1, and the body
// after them. A message that fails a check is dropped without an answer, except a key exchange,
// whose refusal the client is told.
void DevServer::handleMessage(int peerId, SessionCipher& cipher, const std::vector<nByte>& bytes, int now,
                              const Reply& reply) {
    const auto who = [peerId] { return "session " + std::to_string(peerId) + ": "; };
    if (bytes.size() < 2 || bytes[0] != MessageCodec::kMarker) {
        ++stats_.malformedMessages;
        drops_.note("messages without the marker", now, who() + "message without the marker dropped");
        return;
    }
    const nByte type = bytes[1] & MessageCodec::kTypeMask;
    const bool enciphered = bytes[1] & MessageCodec::kEncipheredFlag;
    const nByte* body = bytes.data() + 2;
    std::size_t bodyLength = bytes.size() - 2;
    // Declared outside the block below because body points into it until the switch is done.
    std::vector<nByte> plain;
    if (enciphered) {
        const char* problem = nullptr;
        // Only requests may be enciphered. The key is tested before decipher() is called, and the
        // first problem found also names the group under which the drop is noted.
        if (type != MessageCodec::kOperation) problem = "enciphered messages other than requests";
        else if (!cipher.hasKey()) problem = "enciphered messages without a key";
        else if (!cipher.decipher(body, bodyLength, plain)) problem = "enciphered messages of no whole blocks";
        if (problem) {
            ++stats_.malformedMessages;
            drops_.note(problem, now, who() + "enciphered message of type " + std::to_string(type) + " dropped");
            return;
        }
        body = plain.data();
        bodyLength = plain.size();
    }
    switch (type) {
        case MessageCodec::kInit: reply(std::vector<nByte>(kInitAnswer, kInitAnswer + 2)); return;
        case MessageCodec::kOperation: {
            RT::OperationRequest request(0);
            std::string error;
            if (!MessageCodec::readRequest(body, bodyLength, request, error)) {
                ++stats_.malformedMessages;
                drops_.note("malformed requests", now, who() + "malformed request dropped: " + error);
                return;
            }
            ++stats_.operations;
            OperationReply answered;
            // When the handler returns false nothing is sent, though the operation has already
            // been counted.
            if (!handler_.handle(peerId, request.getOperationCode(), request.getParameters(), answered)) return;
            std::vector<nByte> answer;
            const RT::OperationResponse response(request.getOperationCode(), answered.returnCode,
                                                 std::move(answered.debugMessage), std::move(answered.parameters));
            if (!MessageCodec::writeResponse(response, MessageCodec::kOperationResponse, answer)) {
                logf(LogLevel::Error, "devserver", "answer to operation %d cannot be written",
                     request.getOperationCode());
                return;
            }
            if (enciphered) {
                // An enciphered request gets an enciphered answer.
                std::vector<nByte> cipherText;
                // The marker and type bytes stay plain, so the receiver can see the flag before it
                // deciphers. If an answer of 12 bytes has its 10 body bytes enciphered into 16,
                // the message sent is 18 bytes long.
                if (!cipher.encipher(answer.data() + 2, answer.size() - 2, cipherText)) {
                    logf(LogLevel::Error, "devserver", "answer to operation %d cannot be enciphered",
                         request.getOperationCode());
                    return;
                }
                answer.resize(2);
                answer[1] |= MessageCodec::kEncipheredFlag;
                answer.insert(answer.end(), cipherText.begin(), cipherText.end());
            }
            reply(std::move(answer));
            return;
        }
        case MessageCodec::kInternalOperation: {
            RT::OperationRequest request(0);
            std::string error;
            // Operation 0 is the only internal one accepted. An empty error text means the request
            // could be read but had another code.
            if (!MessageCodec::readRequest(body, bodyLength, request, error) || request.getOperationCode() != 0) {
                ++stats_.malformedMessages;
                drops_.note("malformed internal requests", now,
                            who() + "internal request dropped: " + (error.empty() ? "no key exchange" : error));
                return;
            }
            if (options_.keyExchanges == DevServerOptions::KeyExchanges::Unanswered) {
                drops_.note("key exchanges left unanswered", now, who() + "key exchange left unanswered");
                return;
            }
            RT::Hashtable parameters;
            short returnCode = 0;
            RT::JString refusal;
            const bool refused = options_.keyExchanges == DevServerOptions::KeyExchanges::Refused;
            if (refused) error = "refused by the server's options";
            // When the options refuse exchanges, the cipher is not called at all and so gains no
            // key from this request.
            if (!refused && cipher.exchange(request.getParameters(), parameters, error)) {
                ++stats_.keyExchanges;
            } else {
                // The client hears a return code other than 0 and has no key.
                drops_.note("key exchanges refused", now, who() + "key exchange refused: " + error);
                returnCode = -1;
                refusal = RT::JString(error.c_str());
            }
            std::vector<nByte> answer;
            const RT::OperationResponse response(0, returnCode, std::move(refusal), std::move(parameters));
            if (MessageCodec::writeResponse(response, MessageCodec::kInternalOperationResponse, answer))
                reply(std::move(answer));
            return;
        }
        default:
            drops_.note("messages of no known type", now,
                        who() + "message of type " + std::to_string(bytes[1]) + " ignored");
            return;
    }
}

// Sends once and does not retry: a failure is only logged, and the count covers what the kernel
// accepted.
void DevServer::sendDatagram(const sockaddr_in& to, const std::vector<nByte>& datagram) {
    if (socket_ < 0 || datagram.empty()) return;
    if (::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
        logf(LogLevel::Debug, "devserver", "send failed: %s", std::strerror(errno));
        return;
    }
    ++stats_.datagramsOut;
}

// The reason reaches datagram clients only, since a stream is simply ended. False means that no
// peer has this id.
bool DevServer::disconnectSession(int peerId, nByte reason) {
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i]->peerId() != peerId) continue;
        sendDatagram(sessions_[i]->address(), sessions_[i]->disconnectDatagram(reason, nowMs()));
        removeSession(i);
        return true;
    }
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        if (streams_[i]->peerId() != peerId) continue;
        streams_[i]->flush();  // what was already answered goes first
        streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(i));
        ++stats_.streamsClosed;
        return true;
    }
    return false;
}

// A session's event is queued as reliable on channel 0 and leaves with a later flush. False means
// an unknown peer or an event that cannot be written.
bool DevServer::sendEvent(int peerId, const RT::EventData& event) {
    for (auto& session : sessions_) {
        if (session->peerId() != peerId) continue;
        std::vector<nByte> message;
        if (!MessageCodec::writeEvent(event, message)) return false;
        session->sendMessage(0, std::move(message), true);
        return true;
    }
    for (auto& stream : streams_) {
        if (stream->peerId() != peerId) continue;
        std::vector<nByte> message;
        if (!MessageCodec::writeEvent(event, message)) return false;
        stream->sendMessage(message);
        // Counted here because serviceStreams() adds only the frames written while it handles a
        // message.
        ++stats_.framesOut;
        return true;
    }
    return false;
}

}  // namespace devserver
