#pragma once

// The battle's twenty ability classes. A static library keeps only the object
// files something refers to, so the classes enter the registry from here,
// which start-up calls; calling it again changes nothing.
class AbilityFamily {
public:
    static void registerAll();
    // The class names registerAll enters.
    static const char* const kClassNames[20];
};
