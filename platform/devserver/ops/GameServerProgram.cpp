/*
 * Runs the server from start to exit: options, signal handlers, accounts and world, then either
 * one account registration or the listening loop. Exit code 2 stands for wrong usage, 1 for a
 * failure while starting or registering, 0 for a normal end. The signal handler and the loop share
 * a single flag, which the transport is also given.
 */
#include "devserver/ops/GameServerProgram.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "devserver/DevServer.h"
#include "devserver/EchoHandler.h"
#include "devserver/EscapedLog.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"

namespace devserver {
namespace {

// The type that the language lets a signal handler write; volatile makes the loop read it again on
// each round.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

}  // namespace

int GameServerProgram::run(int argc, char** argv) {
    GameServerOptions options;
    std::string error;
    bool help = false;
    if (!GameServerOptions::parse(argc, argv, options, error, help)) {
        std::fprintf(stderr, "vosk-devserver: %s\n%s", error.c_str(), GameServerOptions::usage());
        return 2;
    }
    if (help) {
        std::fputs(GameServerOptions::usage(), stdout);
        return 0;
    }
    if (!options.warning.empty()) std::fprintf(stderr, "vosk-devserver: warning: %s\n", options.warning.c_str());

    // Clients write e-mails and names into log lines.
    EscapedLog::install();
    // Installed before the accounts and world are opened, so a signal during that time is
    // remembered and acted on before listening starts.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // Declared before the server, and so destroyed after it: the server refers to the handler it
    // is given for as long as it lives.
    GameService service;
    EchoHandler echo;
    // Echo mode opens nothing, so service.operations() must not be used in it; the conditions
    // further down keep to that.
    if (!options.echo && !service.open(options, error)) {
        std::fprintf(stderr, "vosk-devserver: %s\n", EscapedLog::escape(error).c_str());
        return 1;
    }
    if (!options.addEmail.empty()) {
        if (options.echo) {
            std::fprintf(stderr, "vosk-devserver: --add-account needs the accounts, not --echo\n");
            return 2;
        }
        const int code = service.accounts().registerWithEmail(options.addEmail, options.addPassword, "");
        const std::string email = EscapedLog::escape(options.addEmail);
        // An e-mail that is already registered counts as success, so a setup script can run the
        // same command repeatedly.
        if (code != AccountStore::kOk && code != AccountStore::kEmailInUse) {
            std::fprintf(stderr, "vosk-devserver: account %s not registered (%d)\n", email.c_str(), code);
            return 1;
        }
        std::printf("vosk-devserver: account %s %s\n", email.c_str(),
                    code == AccountStore::kOk ? "registered" : "already registered");
        return 0;
    }

    DevServerOptions transport;
    transport.port = static_cast<std::uint16_t>(options.port);
    transport.stopRequested = &stopRequested;
    DevServer server(options.echo ? static_cast<OperationHandler&>(echo) : service.operations(), transport);
    if (!options.echo) service.operations().setAddressOf([&server](int peerId) { return server.peerAddress(peerId); });
    if (stopRequested) return 0;
    if (!server.start()) return 1;
    std::printf("vosk-devserver listening on 127.0.0.1:%u\n", server.port());
    // stdout is usually fully buffered when it is a pipe, so without the flush a program waiting
    // for this line might not see it while the server runs.
    std::fflush(stdout);

    while (!stopRequested) server.pollFor(20);
    server.stop();
    return 0;
}

}  // namespace devserver
