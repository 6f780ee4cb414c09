#pragma once

// Every Java name that the library and its Java side share, in one place.
//
// Java classes (package com.marrowlight.vosk):
//   Vosk            the game's activity: device facts, social services, the
//                   credential cipher, billing; declares the game's callbacks.
//   EngineActivity  the engine's activity: URL opener, feedback mail, cache
//                   folder, effect durations, the native alert.
//   EngineRenderer  the GL renderer; declares the two renderer natives.
//
// Natives the library exports:
//   EngineRenderer.nativeInit(int width, int height)   surface created
//   EngineRenderer.UpdateNetwork()                      once per drawn frame
//   Vosk.<callback>(...)                                the game's callbacks
//
// Every flag argument of a callback ("youGotChallengedNotification",
// "yourTurnNotification", "vungleAdCompletionNotification",
// "googleRatingCompletionNotification") is a Java boolean (jboolean); the
// natives are static, so the second JNI argument is the class.

namespace javanames {

inline constexpr const char* kGameActivity = "com/marrowlight/vosk/Vosk";
inline constexpr const char* kEngineActivity = "com/marrowlight/vosk/EngineActivity";
inline constexpr const char* kRenderer = "com/marrowlight/vosk/EngineRenderer";

}  // namespace javanames

// Exported symbol names: JNI's "Java_" + class with '_' for '/' + "_" + method.
#define VOSK_RENDERER_NATIVE(name) Java_com_marrowlight_vosk_EngineRenderer_##name
#define VOSK_GAME_NATIVE(name) Java_com_marrowlight_vosk_Vosk_##name
