#pragma once

#include <memory>
#include <string>

#include "devserver/DevServer.h"
#include "devserver/ops/GameService.h"

// The development server in the test's own process: a world folder (or none)
// with its accounts in memory, on a free loopback port. Single-threaded: the
// test's frame calls poll().
class LocalGameServer {
public:
    LocalGameServer() = default;
    LocalGameServer(const LocalGameServer&) = delete;
    LocalGameServer& operator=(const LocalGameServer&) = delete;
    ~LocalGameServer() { stop(); }

    // `world` empty opens no world. Answers false with the reason in error.
    bool start(const std::string& world, std::string& error);
    void stop();
    void poll();

    devserver::GameService& service() { return service_; }
    devserver::DevServer& transport() { return *server_; }
    int port() const;
    // "127.0.0.1:PORT", the form the client's server table takes.
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

private:
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
};
