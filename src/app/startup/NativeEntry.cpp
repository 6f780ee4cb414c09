#include "app/startup/NativeEntry.h"

#include <algorithm>

#include "app/startup/GameApplication.h"
#include "app/JavaBridge.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "net/game/ServerLib.h"

jint NativeEntry::onLoad(JavaVM* vm) {
    JavaBridge::setJavaVM(vm);
    return kJniVersion;
}

void NativeEntry::rendererInit(int width, int height) {
    auto* director = engine::Director::sharedDirector();
    // The surface is recreated whenever the activity comes back; the running
    // game goes on.
    if (director->getOpenGLView()) return;
    auto* view = engine::GLView::sharedOpenGLView();
    view->setFrameSize(static_cast<float>(std::max(width, height)), static_cast<float>(std::min(width, height)));
    view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), engine::kResolutionNoBorder);
    // Lives for the rest of the process; the engine reaches it as the shared
    // application.
    auto* app = new GameApplication(width, height);
    app->run();
}

void NativeEntry::updateNetwork() { ServerLib::getInstance()->update(); }
