/*
 * Stacks an attachment's portrait, ability blocks, divider and description into one section whose
 * height follows from its content. It works in two passes, because positions count up from the
 * bottom: first all pieces are created and measured, then the total height is known and they are
 * placed from the top down. Both passes must use the same gaps, or the text will no longer end at
 * the section's lower edge.
 */
#include "campaign/CodexMenuArticleCharacter.h"

#include <string>
#include <vector>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "profile/AbilityData.h"
#include "profile/AttachmentData.h"
#include "ui/KVGlobals.h"

namespace {
constexpr const char* kFont = "nextel.ttf";
// Upper limit in bytes, not characters, for the formatted cooldown text.
constexpr std::size_t kKindMaxBytes = 254;
std::string text(const char* key) { return Localization()("Codex", key, nullptr); }
}  // namespace

// The result of init is ignored, so the caller always gets an autoreleased section, which it must
// add to a parent or retain.
CodexMenuArticleCharacter* CodexMenuArticleCharacter::create(int attachmentId, const engine::Size& size) {
    auto* section = new CodexMenuArticleCharacter();
    section->init(attachmentId, size);
    section->autorelease();
    return section;
}

CodexMenuArticleCharacter::~CodexMenuArticleCharacter() {
    if (images_) images_->release();
}

bool CodexMenuArticleCharacter::init(int attachmentId, const engine::Size& size) {
    Node::init();
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = s_;
    const float W = size.width;
    const float d = 10 * s;
    images_ = engine::Array::create();
    images_->retain();
    data_ = AttachmentData::getAttachmentData(attachmentId);

    engine::Node* portrait = nullptr;
    const char* portraitName = data_ ? AttachmentData::getAttachmentPortrait(attachmentId) : nullptr;
    // A null, empty or "none" name means no portrait; its height then counts as 0 and the layout
    // closes up.
    if (portraitName && *portraitName && std::string(portraitName) != "none") {
        engine::Sprite* picture = engine::Sprite::create(portraitName);
        picture->setAnchorPoint({0.5f, 1});
        engine::Sprite* frame = engine::Sprite::create("codex_image_frame.png");
        frame->setPosition(picture->getContentSize().width / 2, picture->getContentSize().height / 2);
        picture->addChild(frame, 1);
        addChild(picture, 1);
        // The array gives callers the picture through getImageArray. It holds its own reference
        // beside the child list.
        images_->addObject(picture);
        portrait = picture;
    }
    const float portraitHeight = portrait ? portrait->getContentSize().height : 0;

    const char* raw = data_ ? AttachmentData::getAttachmentDescription(attachmentId) : nullptr;
    std::string description = raw ? raw : "";
    KVGlobals::replaceSlashNWithNewLines(description);
    KVGlobals::trim(description, " \t\r\n");
    engine::LabelTTF* words =
        engine::LabelTTF::create(description, kFont, 12 * s, {W - 2 * d, 0}, engine::kTextAlignmentLeft);
    words->setAnchorPoint({0, 1});
    addChild(words, 1);
    engine::Sprite* divider = engine::Sprite::create("codex_div.png");
    addChild(divider, 1);
    engine::LabelTTF* title = engine::LabelTTF::create(text("Abilities"), kFont, 15 * s);
    title->setAnchorPoint({0, 1});
    title->setColor({0, 255, 0});
    addChild(title, 1);

    std::vector<engine::Node*> blocks;
    // Without a record the loop runs over an empty list, so the title stands with no blocks under
    // it.
    for (int abilityId : data_ ? data_->values : std::vector<int>{}) {
        const AbilityData* ability = AbilityData::getAbilityData(abilityId);
        // Unknown abilities are dropped before any node is made, so they take up no space.
        if (!ability) continue;
        engine::LabelTTF* name = engine::LabelTTF::create(ability->displayName, kFont, 13 * s);
        name->setColor({255, 255, 0});
        // Passive abilities show a fixed word; the others show their cooldown filled into a
        // localized pattern.
        const std::string kindText =
            ability->passive ? text("Passive")
                             : cutUtf8(Localization::format(text("ActiveCooldown"), ability->cooldown), kKindMaxBytes);
        engine::LabelTTF* kind = engine::LabelTTF::create(kindText, kFont, 9 * s);
        kind->setColor({0, 255, 255});
        engine::LabelTTF* about =
            engine::LabelTTF::create(ability->description, kFont, 12 * s, {W - 2 * d, 0}, engine::kTextAlignmentLeft);
        const float h = name->getContentSize().height + kind->getContentSize().height + about->getContentSize().height;
        engine::Node* block = engine::Node::create();
        block->ignoreAnchorPointForPosition(false);
        block->setAnchorPoint({0, 1});
        block->setContentSize({0.9f * W, h});
        // Runs down from the block's top. Heights of 20, 10 and 30 give h 60 and put the pieces'
        // tops at 60, 40 and 10.
        float y = h;
        for (engine::LabelTTF* piece : {name, kind, about}) {
            piece->setAnchorPoint({0, 1});
            piece->setPosition(0, y);
            block->addChild(piece);
            y -= piece->getContentSize().height;
        }
        addChild(block, 1);
        blocks.push_back(block);
    }

    // Adds every height and gap used by the placement below. With d 10, portrait 100, words 40,
    // divider 4, title 20 and one block of 60, T is 209 + 65 = 274.
    float T = 2 * d + portraitHeight + (d + words->getContentSize().height) +
              (d / 2 + divider->getContentSize().height) + (d + title->getContentSize().height);
    for (engine::Node* block : blocks) T += block->getContentSize().height + d / 2;
    setContentSize({0.9f * W, T});
    if (portrait) portrait->setPosition(W / 2, T);
    title->setPosition(0, T - portraitHeight - 2 * d);
    float y = title->getPositionY() - d - title->getContentSize().height;
    // E is where the divider's spacing starts: below the last block, or right below the title when
    // there are none.
    float E = y;
    for (engine::Node* block : blocks) {
        block->setPosition(0, y);
        y -= block->getContentSize().height + d / 2;
        E = y;
    }
    divider->setPosition(getContentSize().width / 2, E - d);
    // In the example above, the title is at 154, the block at 124 and E is 59, so the words start
    // at 40 and end exactly at 0.
    words->setPosition(0, E - d - divider->getContentSize().height - d / 2);
    // The section's own backing: one of the window's size would cover what lies above it.
    addChild(engine::LayerColor::create({0, 200, 0, 255}, getContentSize().width, getContentSize().height),
             -2147483647 - 1);
    ignoreAnchorPointForPosition(false);
    return true;
}
