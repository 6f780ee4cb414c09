#include "DevServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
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

bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

const nByte kInitAnswer[2] = {MessageCodec::kMarker, MessageCodec::kInitResponse};
}  // namespace

DevServer::DevServer(OperationHandler& handler, DevServerOptions options) : handler_(handler), options_(options) {}

DevServer::~DevServer() { stop(); }

int DevServer::nowMs() {
    return static_cast<int>(static_cast<std::uint32_t>(engine::platform::wallMilliseconds()));
}

bool DevServer::start() {
    if (socket_ >= 0) return true;
    const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s < 0) {
        logf(LogLevel::Error, "devserver", "no socket: %s", std::strerror(errno));
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options_.port);
    socklen_t size = sizeof address;
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        logf(LogLevel::Error, "devserver", "cannot bind 127.0.0.1:%u: %s", options_.port, std::strerror(errno));
        ::close(s);
        return false;
    }
    socket_ = s;
    port_ = ntohs(address.sin_port);
    logf(LogLevel::Info, "devserver", "listening on 127.0.0.1:%u", port_);
    return true;
}

void DevServer::stop() {
    if (socket_ < 0) return;
    const int now = nowMs();
    for (auto& session : sessions_) sendDatagram(session->address(), session->disconnectDatagram(kReasonServerEnded, now));
    stats_.sessionsClosed += static_cast<int>(sessions_.size());
    sessions_.clear();
    ::close(socket_);
    socket_ = -1;
}

std::vector<int> DevServer::peerIds() const {
    std::vector<int> ids;
    for (const auto& session : sessions_) ids.push_back(session->peerId());
    return ids;
}

const ServerSession* DevServer::session(int peerId) const {
    for (const auto& session : sessions_)
        if (session->peerId() == peerId) return session.get();
    return nullptr;
}

ServerSession* DevServer::find(const sockaddr_in& from, int challenge) {
    for (auto& session : sessions_)
        if (session->challenge() == challenge && sameEndpoint(session->address(), from)) return session.get();
    return nullptr;
}

void DevServer::pollFor(int timeoutMs) {
    if (socket_ < 0) return;
    pollfd waiting{socket_, POLLIN, 0};
    ::poll(&waiting, 1, timeoutMs);
    poll();
}

void DevServer::poll() {
    if (socket_ < 0) return;
    const int now = nowMs();
    nByte buffer[1500];
    for (int i = 0; i < kMaxReceivesPerPoll; ++i) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const long got = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED)
                logf(LogLevel::Warn, "devserver", "receive failed: %s", std::strerror(errno));
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            continue;
        }
        ++stats_.datagramsIn;
        receiveDatagram(buffer, static_cast<std::size_t>(got), from, now);
    }

    for (std::size_t i = 0; i < sessions_.size();) {
        ServerSession& session = *sessions_[i];
        if (!flushSession(session, now)) {
            logf(LogLevel::Info, "devserver", "session %d: the client stopped answering", session.peerId());
            removeSession(i);
        } else if (session.closedByClient()) {
            logf(LogLevel::Info, "devserver", "session %d: the client disconnected", session.peerId());
            removeSession(i);
        } else if (RT::RT_Time_difference(now, session.lastHeard()) > options_.idleTimeoutMs) {
            logf(LogLevel::Info, "devserver", "session %d: idle, ended", session.peerId());
            sendDatagram(session.address(), session.disconnectDatagram(kReasonIdle, now));
            removeSession(i);
        } else {
            ++i;
        }
    }
}

bool DevServer::flushSession(ServerSession& session, int now) {
    std::vector<std::vector<nByte>> datagrams;
    const bool alive = session.flush(now, datagrams);
    for (const auto& datagram : datagrams) sendDatagram(session.address(), datagram);
    return alive;
}

void DevServer::removeSession(std::size_t index) {
    sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(index));
    ++stats_.sessionsClosed;
}

void DevServer::receiveDatagram(const nByte* data, std::size_t length, const sockaddr_in& from, int now) {
    int challenge = 0, count = 0;
    if (!ServerSession::readHeader(data, length, challenge, count)) {
        ++stats_.datagramsWithoutSession;
        logf(LogLevel::Warn, "devserver", "datagram of %zu bytes dropped: shorter than its header", length);
        return;
    }
    ServerSession* session = find(from, challenge);
    if (!session) {
        if (!ServerSession::holdsConnect(data, length)) {
            ++stats_.datagramsWithoutSession;
            logf(LogLevel::Debug, "devserver", "datagram of no session dropped");
            return;
        }
        // A new connection from the same address and port replaces the old one.
        for (std::size_t i = 0; i < sessions_.size(); ++i) {
            if (sameEndpoint(sessions_[i]->address(), from)) {
                removeSession(i);
                break;
            }
        }
        if (static_cast<int>(sessions_.size()) >= options_.maxSessions) {
            logf(LogLevel::Info, "devserver", "connect refused: %d sessions already", options_.maxSessions);
            sendDatagram(from, ServerSession::refusalDatagram(challenge, kReasonUserLimit, now));
            return;
        }
        const std::uint16_t id = nextPeerId_;
        nextPeerId_ = nextPeerId_ >= 0x7FFF ? 1 : static_cast<std::uint16_t>(nextPeerId_ + 1);
        sessions_.push_back(std::make_unique<ServerSession>(from, challenge, id, now, options_.limits));
        session = sessions_.back().get();
        ++stats_.sessionsOpened;
        logf(LogLevel::Info, "devserver", "session %d opened", id);
    }
    std::vector<ServerSession::Message> delivered;
    session->receive(data, length, now, delivered);
    for (const auto& message : delivered) handleMessage(*session, message);
}

void DevServer::handleMessage(ServerSession& session, const ServerSession::Message& message) {
    const auto& bytes = message.bytes;
    if (bytes.size() < 2 || bytes[0] != MessageCodec::kMarker) {
        ++stats_.malformedMessages;
        logf(LogLevel::Warn, "devserver", "session %d: message without the marker dropped", session.peerId());
        return;
    }
    if (bytes[1] & MessageCodec::kEncipheredFlag) {
        ++stats_.malformedMessages;
        logf(LogLevel::Warn, "devserver", "session %d: enciphered message dropped", session.peerId());
        return;
    }
    switch (bytes[1] & MessageCodec::kTypeMask) {
    case MessageCodec::kInit:
        session.sendMessage(message.channel, std::vector<nByte>(kInitAnswer, kInitAnswer + 2), true);
        return;
    case MessageCodec::kOperation: {
        RT::OperationRequest request(0);
        std::string error;
        if (!MessageCodec::readRequest(bytes.data() + 2, bytes.size() - 2, request, error)) {
            ++stats_.malformedMessages;
            logf(LogLevel::Warn, "devserver", "session %d: malformed request dropped: %s", session.peerId(),
                 error.c_str());
            return;
        }
        ++stats_.operations;
        OperationReply reply;
        if (!handler_.handle(session.peerId(), request.getOperationCode(), request.getParameters(), reply)) return;
        std::vector<nByte> answer;
        const RT::OperationResponse response(request.getOperationCode(), reply.returnCode,
                                             std::move(reply.debugMessage), std::move(reply.parameters));
        if (!MessageCodec::writeResponse(response, MessageCodec::kOperationResponse, answer)) {
            logf(LogLevel::Error, "devserver", "answer to operation %d cannot be written", request.getOperationCode());
            return;
        }
        session.sendMessage(message.channel, std::move(answer), message.reliable);
        return;
    }
    default:
        logf(LogLevel::Debug, "devserver", "session %d: message of type %d ignored", session.peerId(), bytes[1]);
        return;
    }
}

void DevServer::sendDatagram(const sockaddr_in& to, const std::vector<nByte>& datagram) {
    if (socket_ < 0 || datagram.empty()) return;
    if (::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
        logf(LogLevel::Debug, "devserver", "send failed: %s", std::strerror(errno));
        return;
    }
    ++stats_.datagramsOut;
}

bool DevServer::disconnectSession(int peerId, nByte reason) {
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i]->peerId() != peerId) continue;
        sendDatagram(sessions_[i]->address(), sessions_[i]->disconnectDatagram(reason, nowMs()));
        removeSession(i);
        return true;
    }
    return false;
}

bool DevServer::sendEvent(int peerId, const RT::EventData& event) {
    for (auto& session : sessions_) {
        if (session->peerId() != peerId) continue;
        std::vector<nByte> message;
        if (!MessageCodec::writeEvent(event, message)) return false;
        session->sendMessage(0, std::move(message), true);
        return true;
    }
    return false;
}

}  // namespace devserver
