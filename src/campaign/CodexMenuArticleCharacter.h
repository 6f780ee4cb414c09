#pragma once

#include "engine/Node.h"

namespace engine {
class Array;
}
class AttachmentData;

// A codex section of one attachment: its framed portrait, its abilities
// under a title, a divider and its description.
class CodexMenuArticleCharacter : public engine::Node {
public:
    // Always a section; a missing record or a "none" portrait leaves no
    // picture and an empty text.
    static CodexMenuArticleCharacter* create(int attachmentId, const engine::Size& size);
    ~CodexMenuArticleCharacter() override;
    bool init(int attachmentId, const engine::Size& size);

    engine::Array* getImageArray() const { return images_; }

private:
    CodexMenuArticleCharacter() = default;

    float s_ = 1;
    const AttachmentData* data_ = nullptr;
    engine::Array* images_ = nullptr;  // retained
};
