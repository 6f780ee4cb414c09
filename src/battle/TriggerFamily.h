#pragma once

// The map triggers' and actions' classes. A static library keeps only the
// object files something refers to, so they enter the registries from here,
// which start-up calls; calling it again changes nothing.
class TriggerFamily {
public:
    static void registerAll();
};
