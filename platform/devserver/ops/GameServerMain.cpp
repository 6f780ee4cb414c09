// vosk-devserver: the local game server (see GameServerProgram.h).
#include "devserver/ops/GameServerProgram.h"

int main(int argc, char** argv) { return devserver::GameServerProgram::run(argc, argv); }
