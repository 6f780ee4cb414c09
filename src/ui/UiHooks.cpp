/*
 * Forwards each call to a std::function in one shared table, built on first use, and tests the
 * entry first because calling an empty std::function throws.
 */
#include "ui/UiHooks.h"

UiHooks::Table& UiHooks::table() {
    static Table hooks;
    return hooks;
}

void UiHooks::reset() { table() = Table{}; }

void UiHooks::clearSessionLists() {
    if (table().clearSessionLists) table().clearSessionLists();
}

bool UiHooks::isLoginExistingAccountScreen(engine::Scene* scene) {
    return scene && table().isLoginExistingAccountScreen && table().isLoginExistingAccountScreen(scene);
}

engine::Scene* UiHooks::loginExistingAccountScene() {
    return table().loginExistingAccountScene ? table().loginExistingAccountScene() : nullptr;
}
