#include "net/game/ServerLib.h"

ServerLib* ServerLib::getInstance() {
    static ServerLib* instance = new ServerLib();
    return instance;
}

void ServerLib::update() {}
