/*
 * Runs the game service and its network transport inside the test process. start() opens the
 * service first, since the transport is built on its operations; poll() then drives the transport.
 */
#include "LocalGameServer.h"

#include "devserver/ops/GameServerOptions.h"

bool LocalGameServer::start(const std::string& world, std::string& error) {
    devserver::GameServerOptions options;
    options.db = ":memory:";
    options.world = world;
    if (!service_.open(options, error)) return false;
    devserver::DevServerOptions transport;
    transport.port = 0;
    server_ = std::make_unique<devserver::DevServer>(service_.operations(), transport);
    // Looks at server_ when called, so it answers "" once a failed start has dropped the
    // transport.
    service_.operations().setAddressOf([this](int peerId) { return server_ ? server_->peerAddress(peerId) : ""; });
    if (!server_->start()) {
        error = "the development server did not start";
        server_.reset();
        return false;
    }
    return true;
}

void LocalGameServer::stop() {
    if (server_) server_->stop();
}

void LocalGameServer::poll() {
    if (server_) server_->poll();
}

int LocalGameServer::port() const { return server_ ? server_->port() : 0; }
