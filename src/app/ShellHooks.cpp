/*
 * Passes the shell's calls on to the Answers object held by the current AppServices. The object is
 * looked up again on each call, so a newly installed one takes effect at once and no pointer is
 * kept here. Without one, commands do nothing and questions give false, an empty list or no value.
 */
#include "app/ShellHooks.h"

#include "app/AppServices.h"

namespace {

// Null until install has run, which is why the callers below test the result before using it.
ShellHooks::Answers* answers() { return AppServices::current().find<ShellHooks::Answers>(); }

}  // namespace

void ShellHooks::install(std::unique_ptr<Answers> answers) { AppServices::current().hold(std::move(answers)); }

bool ShellHooks::isLoggedIn() { return answers() && answers()->isLoggedIn(); }

void ShellHooks::sendPushRegistration(const std::string& registrationId) {
    if (answers()) answers()->sendPushRegistration(registrationId);
}

void ShellHooks::refreshMatchListSilently() {
    if (answers()) answers()->refreshMatchListSilently();
}

std::vector<ShellHooks::StoreProduct> ShellHooks::storeProducts() {
    return answers() ? answers()->storeProducts() : std::vector<StoreProduct>{};
}

bool ShellHooks::setStorePrice(const std::string& productId, const std::string& priceText) {
    return answers() && answers()->setStorePrice(productId, priceText);
}

std::optional<std::string> ShellHooks::storePrice(const std::string& productId) {
    return answers() ? answers()->storePrice(productId) : std::nullopt;
}

// The node is tested first, so an implementation can use it without a null check of its own.
void ShellHooks::showBusyLayer(engine::Node* node, const std::string& text, bool animation) {
    if (node && answers()) answers()->showBusyLayer(node, text, animation);
}

void ShellHooks::removeBusyLayer(engine::Node* node) {
    if (node && answers()) answers()->removeBusyLayer(node);
}

// The short-circuit order keeps a null scene from reaching the answers; it counts as no login
// screen.
bool ShellHooks::isLoginScreen(engine::Scene* scene) { return scene && answers() && answers()->isLoginScreen(scene); }
