#pragma once

#include <string>

namespace devserver {

// vosk-devserver's command line.
struct GameServerOptions {
    // 0: any free port. The server prints the one it listens on.
    int port = 5056;
    // The account database: a file, or ":memory:" (the default) for one that
    // lasts as long as the process.
    std::string db = ":memory:";
    // The sample world's folder (its catalogs/ and the rest); empty: no
    // world, so catalog requests get no data.
    std::string world;
    // One line per operation on standard error, secrets masked.
    bool log = false;
    // Answer every operation with return code 1 and its own parameters, with
    // no accounts or world: a check of the transport alone.
    bool echo = false;
    // --add-account-file (or --add-account): registers this e-mail and
    // password in the database (an e-mail already registered is left as it
    // is) and exits, serving nothing.
    std::string addEmail;
    std::string addPassword;

    // Said on standard error by the caller: what was taken but is unwise.
    std::string warning;

    // False with the reason in error for an unknown option or a bad value;
    // help is set for --help.
    static bool parse(int argc, char** argv, GameServerOptions& out, std::string& error, bool& help);
    static const char* usage();
};

}  // namespace devserver
