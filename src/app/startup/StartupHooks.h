#pragma once

// Wires the lower layers to the ones above them that they may not include:
// the shell's hooks (ShellHooks) to the operation layer, the profile, the UI
// kit and the screens, the kit's hooks (UiHooks) to the screens, and the store
// catalog to the billing bridge. The application
// object installs them when it is made; tests that need them call this.
class StartupHooks {
public:
    static void install();
};
