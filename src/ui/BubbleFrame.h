#pragma once

#include <array>

namespace engine {
class Node;
class Sprite;
}  // namespace engine

// The nine parts of the frame of a bubble or a tab: the corner pictures at
// the corners, the side picture (a vertical left edge) turned and stretched
// along the four sides, the interior stretched over the centre.
struct BubbleFrame {
    engine::Sprite* topLeft = nullptr;
    engine::Sprite* topRight = nullptr;
    engine::Sprite* bottomLeft = nullptr;
    engine::Sprite* bottomRight = nullptr;
    engine::Sprite* left = nullptr;
    engine::Sprite* right = nullptr;
    engine::Sprite* top = nullptr;
    engine::Sprite* bottom = nullptr;
    engine::Sprite* interior = nullptr;

    std::array<engine::Sprite*, 9> parts() const {
        return {topLeft, topRight, bottomLeft, bottomRight, left, right, top, bottom, interior};
    }
    // Places the parts (anchored at their lower-left corners) around a centre
    // of cw x ch whose lower-left corner is at (bw, bh), and adds them to the
    // owner at z.
    void layOut(engine::Node* owner, int z, float bw, float bh, float cw, float ch) const;
    // Scales the part to cover width x height; a missing picture (size zero)
    // stays unscaled.
    static void stretchTo(engine::Sprite* part, float width, float height);
    // Puts the node in the place of the owner's content node (its position
    // and anchor) at z. A null node, or one that has a parent, is refused and
    // logged under the tag; the content stays.
    static void replaceContent(engine::Node* owner, engine::Node*& content, engine::Node* node, int z, const char* tag);
};
