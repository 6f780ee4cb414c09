#include "app/startup/StartupHooks.h"

#include <memory>

#include "app/ShellHooks.h"
#include "app/StoreWrapper_JNI.h"
#include "app/startup/GameScreenFactory.h"
#include "app/startup/GameShellHooks.h"
#include "profile/IAPProduct.h"
#include "ui/ScreenFactory.h"

void StartupHooks::install() {
    ShellHooks::install(std::make_unique<GameShellHooks>());
    ScreenFactory::install(std::make_unique<GameScreenFactory>());

    // Prices belong to the catalog they were delivered for: a new catalog has
    // none, so the next sync must ask again.
    GameDataCatalog<IAPProduct>::setReplacedHandler(&StoreWrapper_JNI::reset);
}
