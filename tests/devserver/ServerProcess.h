#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace devservertest {

// vosk-devserver in a child process: its standard output read for the
// listening line, its standard error kept in a file to read at any time.
class ServerProcess {
public:
    // Runs the program with these arguments. With asUnprivileged, a root test
    // run drops its power to override file permissions in the child, so a
    // read-only file is read-only to the server.
    explicit ServerProcess(const std::vector<std::string>& args, bool asUnprivileged = false);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Waits for "listening on 127.0.0.1:PORT"; false when it does not come.
    bool waitListening(int timeoutMs = 60000);
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

    // The exit status; -1 when ended by a signal, -2 when still running at
    // the deadline (then killed).
    int waitExit(int timeoutMs);
    int stop(int signal, int timeoutMs);

    // Standard error so far, and its lines.
    std::string log() const;
    std::vector<std::string> logLines() const;
    // The peak resident size, from /proc.
    long peakResidentKb() const;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string errPath_;
};

}  // namespace devservertest
