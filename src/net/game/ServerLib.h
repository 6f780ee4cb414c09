#pragma once

// The game-server connection: one instance for the run, pumped once per
// drawn frame.
class ServerLib {
public:
    static ServerLib* getInstance();

    // The per-frame pump: services the connection and sends what is queued.
    void update();

private:
    ServerLib() = default;
};
