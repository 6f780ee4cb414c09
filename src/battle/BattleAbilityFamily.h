#pragma once

// The battle screen's presenting ability classes. Each replaces the model's
// class of the same name in the registry, so abilities loaded for the
// screen present their uses; start-up calls it after the model's own
// registration, and calling it again changes nothing.
class BattleAbilityFamily {
public:
    static void registerAll();
    // The class names registerAll enters.
    static const char* const kClassNames[11];
};
