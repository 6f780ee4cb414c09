/*
 * Registers the application object as the shared one when it is built, and hands run() to the
 * subclass's launch. Before construction sharedApplication gives null.
 */
#include "app/startup/ApplicationBase.h"

#include "engine/Director.h"

namespace {
ApplicationBase* g_shared = nullptr;
}

ApplicationBase::ApplicationBase() { g_shared = this; }

ApplicationBase::~ApplicationBase() {
    // Destroying an older object must not unregister a newer one that has replaced it.
    if (g_shared == this) g_shared = nullptr;
}

ApplicationBase* ApplicationBase::sharedApplication() { return g_shared; }

bool ApplicationBase::run() { return applicationDidFinishLaunching(); }

void ApplicationBase::setAnimationInterval(double interval) {
    engine::Director::sharedDirector()->setAnimationInterval(interval);
}

ApplicationBase::LanguageType ApplicationBase::getCurrentLanguage() { return LanguageType::English; }

ApplicationBase::TargetPlatform ApplicationBase::getTargetPlatform() { return TargetPlatform::Android; }
