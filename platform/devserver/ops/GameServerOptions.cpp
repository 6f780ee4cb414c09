/*
 * Turns the command line into a GameServerOptions, reading the account file when one is named.
 * Parsing goes left to right and stops at the first error or at a help request; a repeated option
 * overrides the earlier one. Nothing is printed here: errors and warnings go back as text for the
 * caller to show.
 */
#include "devserver/ops/GameServerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace devserver {
namespace {

// The e-mail on the first line, the password on the second.
bool readAccountFile(const char* path, std::string& email, std::string& password, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = std::string("--add-account-file ") + path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    std::getline(in, email);
    std::getline(in, password);
    // getline drops only '\n', so a file with Windows line ends would otherwise leave '\r' as the
    // last character of the e-mail and password.
    for (std::string* line : {&email, &password})
        if (!line->empty() && line->back() == '\r') line->pop_back();
    if (email.empty() || password.empty()) {
        error = std::string("--add-account-file ") + path +
                ": wants an e-mail on its first line and a password on its second";
        return false;
    }
    return true;
}

}  // namespace

const char* GameServerOptions::usage() {
    return "usage: vosk-devserver [--port N] [--db FILE|:memory:] [--world DIR] [--log] [--echo]\n"
           "       vosk-devserver --db FILE --add-account-file ACCOUNT\n"
           "  --port N     UDP and TCP port on 127.0.0.1 (default 5056; 0: any free port), printed at start\n"
           "  --db FILE    SQLite account database (default :memory:, gone when the server stops)\n"
           "  --world DIR  the sample world's data files (platform/devserver/world)\n"
           "  --log        one line per operation on standard error, secrets masked\n"
           "  --echo       answer every operation with 1 and its own parameters (transport check)\n"
           "  --add-account-file ACCOUNT  register the account of the file ACCOUNT (its first line the e-mail,\n"
           "               its second the password) in the database (kept when it exists) and exit\n"
           "  --add-account EMAIL PASSWORD  the same from the command line, a convenience that warns: any\n"
           "               user can read a command line\n";
}

bool GameServerOptions::parse(int argc, char** argv, GameServerOptions& o, std::string& error, bool& help) {
    help = false;
    // Starts at 1 to pass over the program name. An option that takes values moves i forward
    // itself, so the loop does not read them as options.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null when the option is the last argument. Only a look ahead: i has not moved yet.
        const char* value = (i + 1 < argc) ? argv[i + 1] : nullptr;
        // Returns at once, so arguments after it are not checked, while an error before it still
        // wins.
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        if (arg == "--log" || arg == "--echo") {
            (arg == "--log" ? o.log : o.echo) = true;
            continue;
        }
        if (arg == "--add-account") {
            // The bounds test must come first, since it keeps the two dereferences after it inside
            // the argument list. Empty strings are refused as well.
            if (i + 2 >= argc || !*argv[i + 1] || !*argv[i + 2]) {
                error = "--add-account wants an e-mail and a password";
                return false;
            }
            o.addEmail = argv[++i];
            o.addPassword = argv[++i];
            o.warning = "--add-account puts the password on the command line, where any user can read it; "
                        "--add-account-file FILE keeps it off";
            continue;
        }
        if (arg == "--add-account-file") {
            if (!value || !*value) {
                error = "--add-account-file wants a file";
                return false;
            }
            ++i;
            // The reader has already filled in the error, so it is passed on as it is.
            if (!readAccountFile(value, o.addEmail, o.addPassword, error)) return false;
            continue;
        }
        // Checked before the value so that a misspelt last option is reported as unknown, not as
        // lacking a value. It also means the final else below can only be --world.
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
            // end must reach the terminating zero, so "80x" is refused though strtol reads 80 from
            // it. A number too large for long comes back as the largest or smallest long and fails
            // the range test. The range also makes the later cast to a 16-bit port lossless.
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
