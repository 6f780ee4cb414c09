#pragma once

#include <string>

#include "engine/Color.h"

namespace engine {
class EditBoxDelegate;
class LayerColor;
class Node;
class Sprite;
class Touch;
}  // namespace engine
class ExtendedEditBox;

// The pieces the account screens (login, registration, commander name) are
// made of: the backdrop, the form fields with their validity ticks, and the
// sprite buttons' hit test and pressed look.
class AccountScreenParts {
public:
    static constexpr engine::Color3B kWhite{255, 255, 255};
    static constexpr engine::Color3B kGrey{166, 166, 166};
    static constexpr int kBoxPriority = -32;

    // The backdrop scaled to cover the window and the dim layer over it.
    static engine::LayerColor* addBackdrop(engine::Node* screen);
    enum class Field { Email, Password, Text };
    // A form field: masked for passwords, the e-mail keyboard for addresses,
    // one plain line otherwise. Null when its picture is missing.
    static ExtendedEditBox* makeBox(float scale, const std::string& placeholder, Field field,
                                    engine::EditBoxDelegate* delegate);
    // The validity tick at (x, y) in the parent, grey, with its black outline.
    static engine::Sprite* makeTick(engine::Node* parent, float x, float y);
    // The touch lies in the node's bounding box, in the node's parent's space.
    static bool inside(engine::Touch* touch, engine::Node* node);
    static void setSpriteImage(engine::Sprite* sprite, const char* file);
};
