/*
 * Keeps one process-wide record of the main-menu host and the screens by button id; the lookups
 * answer null for an entry that lacks a function, so callers can use a non-null result without
 * checking its functions.
 */
#include "profile/sidebar/SidebarScreens.h"

#include <map>
#include <optional>

namespace {

struct Registry {
    std::optional<SidebarScreens::Host> host;
    std::map<int, SidebarScreens::Screen> screens;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void SidebarScreens::setHost(Host host) { registry().host = std::move(host); }

const SidebarScreens::Host* SidebarScreens::host() {
    const std::optional<Host>& h = registry().host;
    if (!h || !h->isMainMenuScene || !h->getMainLayer || !h->transitionToMainLayer) return nullptr;
    // Points into the registry, so the pointer must not be kept across setHost or reset.
    return &*h;
}

void SidebarScreens::registerScreen(int buttonId, Screen screen) { registry().screens[buttonId] = std::move(screen); }

const SidebarScreens::Screen* SidebarScreens::screen(int buttonId) {
    auto it = registry().screens.find(buttonId);
    if (it == registry().screens.end() || !it->second.create || !it->second.isShowing) return nullptr;
    return &it->second;
}

void SidebarScreens::reset() { registry() = Registry(); }
