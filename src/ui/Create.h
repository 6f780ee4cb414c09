#pragma once

#include <functional>
#include <utility>

#include "engine/Ref.h"

// The body of every static create: runs the init on the new object and hands
// the object to the reference counting, or deletes it and answers null when
// the init fails. The init is a member function of the object (a lambda
// taking the object where the name is overloaded), and the arguments go to
// it: `return createWith(new ClippingLayer(), &ClippingLayer::initWithClippingSize, size);`.
// The class itself writes `new`, so its constructor may stay private.
template <class T, class Init, class... Args>
T* createWith(T* object, Init&& init, Args&&... args) {
    if (std::invoke(std::forward<Init>(init), object, std::forward<Args>(args)...)) return engine::autoreleased(object);
    delete object;
    return nullptr;
}
