#include "app/AppServices.h"

namespace {

AppServices* g_current = nullptr;
// Not destroyed at exit: the engine that some of its objects reach may be
// gone by then.
AppServices* g_unowned = nullptr;

}  // namespace

AppServices::AppServices() : outer_(g_current) { g_current = this; }

AppServices::~AppServices() {
    // A destructor may still reach an accessor; what it makes joins this run
    // and goes too.
    while (!entries_.empty()) {
        std::shared_ptr<void> object = std::move(entries_.back().object);
        entries_.pop_back();
        object.reset();
    }
    if (g_current == this) g_current = outer_;
    if (g_unowned == this) g_unowned = nullptr;
}

AppServices& AppServices::current() {
    if (!g_current) g_unowned = new AppServices();
    return *g_current;
}

std::unique_ptr<AppServices> AppServices::takeUnowned() {
    AppServices* run = g_unowned ? g_unowned : new AppServices();
    g_unowned = nullptr;
    return std::unique_ptr<AppServices>(run);
}

void AppServices::endUnowned() { delete g_unowned; }
