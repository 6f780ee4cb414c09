/*
 * Keeps the factory in the current AppServices, where install() puts it and current() looks it up.
 */
#include "ui/ScreenFactory.h"

#include "app/AppServices.h"

ScreenFactory* ScreenFactory::current() { return AppServices::current().find<ScreenFactory>(); }

void ScreenFactory::install(std::unique_ptr<ScreenFactory> factory) { AppServices::current().hold(std::move(factory)); }
