#pragma once

#include <string>
#include <vector>

#include "engine/Ref.h"

struct RoundStateAbility;
class Unit;

// A unit's ability, made by its class name from the registry. The server's
// values are kept as they came; the client reads a few of them for its
// order checks, and the kinds derived from AbilityActive say what the player
// may aim the ability at. An ability with no kind of its own is passive: its
// class name is all it carries.
class Ability : public engine::Ref {
public:
    using Factory = Ability* (*)();

    // Stores the factory under the name; a second entry replaces the first.
    static bool registerAbility(const std::string& name, Factory factory);
    // The factory's ability, or null when no class has that name.
    static Ability* createWithTemplate(const std::string& name);
    static std::vector<std::string> registeredNames();
    // Empties the registry (tests of the registry itself).
    static void clearRegistry();

    virtual bool init() { return true; }
    // The owner's formation holds at least minFormationSize units and the
    // cooldown has run out.
    virtual bool isUsable() const;
    // Hooks for formation joins and breaks; no ability does anything there.
    virtual void addFormationBuffsOnJoin() {}
    virtual void removeFormationBuffsOnBreak() {}
    // Whether the player orders it (an AbilityActive).
    virtual bool isActive() const { return false; }

    // The round state's values (unit key 15), in their fields.
    void setFromRoundState(const RoundStateAbility& values);

    int abilityID = 0;
    const std::string className;
    std::string displayName;
    std::string description;
    bool flags[5] = {false, false, false, false, false};
    int value10 = 0;
    int cooldownRounds = 0;
    int minFormationSize = 0;
    int range = -1;
    bool flag14 = false;
    bool requiresAllUnits = false;
    int primaryValue = 0;
    int secondaryValue = 0;
    int value18 = 0;
    int value19 = 0;
    std::string text20;
    bool flag21 = false;
    Unit* owner = nullptr;  // set by Unit::addAbility; not retained
    int cooldownRemaining = 0;
    // Seconds the last execute's presentation needs.
    float replayDuration = 0.0f;

protected:
    explicit Ability(std::string className) : className(std::move(className)) {}

    // new, init, autorelease; null when init fails.
    template <class T>
    static T* createAbility() {
        T* ability = new T();
        if (ability->init()) return engine::autoreleased(ability);
        delete ability;
        return nullptr;
    }
};
