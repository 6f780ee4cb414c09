/*
 * Puts message boxes on the scene that holds a node, words the text for a lost server connection
 * and takes the player back to the login scene. The message box overloads differ only in how the
 * box is built: from text or a content node, with captions or images, with one button or two. Each
 * checks for a scene, builds its box and hands it to one helper that wires it and adds it. The
 * timeout text and the way back to login both use the shared ServerLib instance, one to read its
 * last status code, the other to log out.
 */
#include <cstdio>
#include <string>

#include "app/Localization.h"
#include "app/StoreWrapper_JNI.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "net/game/ServerLib.h"
#include "net/realtime/RealtimeListener.h"
#include "profile/PlayerProfile.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"
#include "ui/ScreenFactory.h"

namespace {

// Wires a new box and puts it on the scene; null (and the box let go) when
// the node is in no scene.
MessageBox* show(engine::Node* node, MessageBox* box, engine::Ref* target1, engine::SEL_CallFuncO callback1,
                 engine::Ref* target2, engine::SEL_CallFuncO callback2, int keyBackButton) {
    // The scene is looked up again here although each overload has just found one. The same test
    // turns a box that could not be created into a null result before the calls below use it.
    engine::Scene* scene = KVGlobals::getFirstSceneParent(node);
    if (!scene || !box) return nullptr;
    box->setButton1Callback(target1, callback1);
    box->setButton2Callback(target2, callback2);
    box->setKeyBackButton(keyBackButton);
    // The callbacks and the back button value are set before the box joins the scene. The box
    // becomes a child of the scene, not of the node, so it is placed among the scene's children by
    // the shared z-order.
    scene->addChild(box, KVGlobals::kMessageBoxZOrder);
    return box;
}

}  // namespace

// --- message boxes ---
// The box is made only once the scene is known, so a node outside any scene
// builds nothing.

MessageBox* KVGlobals::messageBox(engine::Node* node, const std::string& text, const std::string& buttonText,
                                  engine::Ref* target, engine::SEL_CallFuncO callback) {
    if (!getFirstSceneParent(node)) return nullptr;
    // A one-button box passes null for the second target and callback, and its back button value
    // is fixed at 1; the two-button overloads leave that value to the caller.
    return show(node, MessageBox::create(text, buttonText), target, callback, nullptr, nullptr, 1);
}

MessageBox* KVGlobals::messageBox(engine::Node* node, engine::Node* content, const std::string& buttonText,
                                  engine::Ref* target, engine::SEL_CallFuncO callback) {
    if (!getFirstSceneParent(node)) return nullptr;
    return show(node, MessageBox::create(content, buttonText), target, callback, nullptr, nullptr, 1);
}

MessageBox* KVGlobals::messageBox(engine::Node* node, const std::string& text, const std::string& button1Text,
                                  engine::Ref* target1, engine::SEL_CallFuncO callback1, const std::string& button2Text,
                                  engine::Ref* target2, engine::SEL_CallFuncO callback2, int keyBackButton) {
    if (!getFirstSceneParent(node)) return nullptr;
    return show(node, MessageBox::create(text, button1Text, button2Text), target1, callback1, target2, callback2,
                keyBackButton);
}

MessageBox* KVGlobals::messageBox(engine::Node* node, engine::Node* content, const std::string& button1Text,
                                  engine::Ref* target1, engine::SEL_CallFuncO callback1, const std::string& button2Text,
                                  engine::Ref* target2, engine::SEL_CallFuncO callback2, int keyBackButton) {
    if (!getFirstSceneParent(node)) return nullptr;
    return show(node, MessageBox::create(content, button1Text, button2Text), target1, callback1, target2, callback2,
                keyBackButton);
}

MessageBox* KVGlobals::messageBox(engine::Node* node, const std::string& text, const std::string& buttonImage,
                                  const std::string& buttonSelectedImage, engine::Ref* target,
                                  engine::SEL_CallFuncO callback) {
    if (!getFirstSceneParent(node)) return nullptr;
    // The extra string ahead of the target is what selects this overload over the caption one: a
    // button drawn from images takes two names, the plain and the selected look.
    return show(node, MessageBox::createWithImage(text, buttonImage, buttonSelectedImage), target, callback, nullptr,
                nullptr, 1);
}

MessageBox* KVGlobals::messageBox(engine::Node* node, engine::Node* content, const std::string& buttonImage,
                                  const std::string& buttonSelectedImage, engine::Ref* target,
                                  engine::SEL_CallFuncO callback) {
    if (!getFirstSceneParent(node)) return nullptr;
    return show(node, MessageBox::createWithImage(content, buttonImage, buttonSelectedImage), target, callback, nullptr,
                nullptr, 1);
}

MessageBox* KVGlobals::messageBox(engine::Node* node, const std::string& text, const std::string& button1Image,
                                  const std::string& button1SelectedImage, engine::Ref* target1,
                                  engine::SEL_CallFuncO callback1, const std::string& button2Image,
                                  const std::string& button2SelectedImage, engine::Ref* target2,
                                  engine::SEL_CallFuncO callback2, int keyBackButton) {
    if (!getFirstSceneParent(node)) return nullptr;
    // The four image names go to the box in button order, while the parameters keep each pair next
    // to its own target and callback.
    return show(
        node, MessageBox::createWithImage(text, button1Image, button1SelectedImage, button2Image, button2SelectedImage),
        target1, callback1, target2, callback2, keyBackButton);
}

MessageBox* KVGlobals::messageBox(engine::Node* node, engine::Node* content, const std::string& button1Image,
                                  const std::string& button1SelectedImage, engine::Ref* target1,
                                  engine::SEL_CallFuncO callback1, const std::string& button2Image,
                                  const std::string& button2SelectedImage, engine::Ref* target2,
                                  engine::SEL_CallFuncO callback2, int keyBackButton) {
    if (!getFirstSceneParent(node)) return nullptr;
    return show(
        node,
        MessageBox::createWithImage(content, button1Image, button1SelectedImage, button2Image, button2SelectedImage),
        target1, callback1, target2, callback2, keyBackButton);
}

// --- the session ---

const std::string& KVGlobals::getTimeOutMessage() {
    // The text is kept in a function static so that a reference can be returned. The next call
    // overwrites it, so a caller that wants to keep the wording has to copy it.
    static std::string message;
    const int status = ServerLib::getInstance()->getLastStatusCode();
    std::string detail;
    switch (status) {
        case RT::StatusCode::kConnectFailed:
        case RT::StatusCode::kReceiveFailed:
        case RT::StatusCode::kTimeout: detail = "The server could not be reached."; break;
        case RT::StatusCode::kServerDisconnectUserLimit:
            detail = "Concurrent user limit reached. Please try again later.";
            break;
        default: {
            // A status without a case of its own is shown as its number: 503 would read "Error
            // Code: 503". An int always fits the buffer.
            char text[256];
            std::snprintf(text, sizeof text, "Error Code: %d", status);
            detail = text;
            break;
        }
    }
    message = Localization()("Menus", "ConnectionTimedOut", nullptr) + "\n" + detail;
    return message;
}

// The session is ended before the scene changes. The logout, the store reset and the clearing of
// the lists come ahead of the early return, so they also happen when the login screen is already
// showing.
void KVGlobals::returnToLoginScene() {
    ServerLib::getInstance()->callLogoutZKN();
    // The prices belong to the account's store session: the next login asks again.
    StoreWrapper_JNI::reset();
    // Without a current factory the lists are left alone and no login scene can be made, so the
    // call ends in the logged error with the running scene unchanged.
    ScreenFactory* screens = ScreenFactory::current();
    if (screens) screens->clearSessionLists();

    engine::Director* director = engine::Director::sharedDirector();
    engine::Scene* running = director->getRunningScene();
    if (screens && running && screens->isLoginExistingAccountScreen(running)) return;
    engine::Scene* login = screens ? screens->loginExistingAccountScene() : nullptr;
    if (!login) {
        engine::platform::log(engine::platform::LogLevel::Error, "KVGlobals",
                              "returnToLoginScene: no login scene to return to");
    } else if (director->getSceneStackSize() <= 1) {
        // With one scene or none on the stack there is nothing to pop, so login replaces the
        // running scene; a stack of two or more takes the other branch.
        director->replaceScene(login);
    } else {
        director->popToRootScene(login);
    }
    // Reached after the error branch too, so the scene target is cleared even when no login scene
    // was found; only the early return above leaves it as it was.
    PlayerProfile::sharedProfile().setSceneTarget(SceneTargetNone, 0);
}
