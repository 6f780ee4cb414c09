#include "devserver/ops/GameServerOptions.h"

#include <cstdlib>

namespace devserver {

const char* GameServerOptions::usage() {
    return "usage: vosk-devserver [--port N] [--db FILE|:memory:] [--world DIR] [--log] [--echo]\n"
           "       vosk-devserver --db FILE --add-account EMAIL PASSWORD\n"
           "  --port N     UDP and TCP port on 127.0.0.1 (default 5056; 0: any free port), printed at start\n"
           "  --db FILE    SQLite account database (default :memory:, gone when the server stops)\n"
           "  --world DIR  the sample world's data files (platform/devserver/world)\n"
           "  --log        one line per operation on standard error, secrets masked\n"
           "  --echo       answer every operation with 1 and its own parameters (transport check)\n"
           "  --add-account EMAIL PASSWORD  register the account in the database (kept when it exists) and exit\n";
}

bool GameServerOptions::parse(int argc, char** argv, GameServerOptions& o, std::string& error, bool& help) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = (i + 1 < argc) ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        if (arg == "--log" || arg == "--echo") {
            (arg == "--log" ? o.log : o.echo) = true;
            continue;
        }
        if (arg == "--add-account") {
            if (i + 2 >= argc || !*argv[i + 1] || !*argv[i + 2]) {
                error = "--add-account wants an e-mail and a password";
                return false;
            }
            o.addEmail = argv[++i];
            o.addPassword = argv[++i];
            continue;
        }
        if (arg != "--port" && arg != "--db" && arg != "--world") {
            error = "unknown option " + arg;
            return false;
        }
        if (!value || !*value) {
            error = arg + " wants a value";
            return false;
        }
        ++i;
        if (arg == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value, &end, 10);
            if (*end || port < 0 || port > 65535) {
                error = std::string("--port wants 0 to 65535, not ") + value;
                return false;
            }
            o.port = static_cast<int>(port);
        } else if (arg == "--db") {
            o.db = value;
        } else {
            o.world = value;
        }
    }
    return true;
}

}  // namespace devserver
