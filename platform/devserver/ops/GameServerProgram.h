#pragma once

namespace devserver {

// vosk-devserver: reads the command line, opens the accounts and the world,
// listens on 127.0.0.1 and answers until SIGINT or SIGTERM. Prints
// "vosk-devserver listening on 127.0.0.1:PORT" once it is ready.
class GameServerProgram {
public:
    static int run(int argc, char** argv);
};

}  // namespace devserver
