#pragma once

// Wires the lower layers to the ones above them that they may not include:
// the shell's hooks to the operation layer, the profile, the UI kit and the
// screens (GameShellHooks), the screens to those below that open them
// (GameScreenFactory), and the store catalog to the billing bridge. Both are
// the run's. The application object installs them when it is made; tests
// that need them call this.
class StartupHooks {
public:
    static void install();
};
