#pragma once

#include <netinet/in.h>

#include <cstddef>

namespace RT {

// The operating system's socket calls as the client's socket layer uses
// them. The default forwards to BSD sockets; a test installs its own to make
// a call would-block or fail, or to run the client with no network at all.
// Every call reports errors as errno values, never through errno itself, so a
// stand-in need not touch the global.
class SocketSystem {
public:
    virtual ~SocketSystem() = default;

    // A new socket, or -1 with error set.
    virtual int openSocket(int family, int type, int protocol, int& error);
    // 0, or the errno of the failure.
    virtual int setNonBlocking(int socket);
    virtual int connectSocket(int socket, const sockaddr_in& address);
    // Bytes sent or received, or -1 with error set.
    virtual long sendBytes(int socket, const void* bytes, std::size_t length, int& error);
    virtual long receiveBytes(int socket, void* buffer, std::size_t size, int& error);
    virtual void closeSocket(int socket);
    // Whether a connecting stream socket is ready to be asked how its
    // connect went, without waiting: 1 yes, 0 not yet, -1 the check failed.
    virtual int pollWritable(int socket);
    // Blocking name lookup: the first IPv4 address of host.
    virtual bool lookupHost(const char* host, in_addr& out);

    // The installed system, or the BSD one.
    static SocketSystem& current();
    // Not owned; null restores the BSD calls.
    static void install(SocketSystem* system);
};

}  // namespace RT
