/*
 * Provides stateless helpers that create and lay out the common pieces of a form screen and handle
 * its sprite buttons. The creating functions add the backdrop, dim layer and ticks to the node
 * they are given, while makeBox only returns its box, leaving the caller to place and add it.
 * Missing pictures are tolerated: the piece is left out or null is returned, so callers must
 * check.
 */
#include "frontend/AccountScreenParts.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/PressTracker.h"

namespace {

constexpr engine::Color3B kPlaceholder{100, 100, 100};
constexpr int kMaxLength = 160;
constexpr int kReturnGo = 4;

}  // namespace

engine::LayerColor* AccountScreenParts::addBackdrop(engine::Node* screen) {
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    engine::Size backdropSize = win;
    if (engine::Sprite* backdrop = engine::Sprite::create("LoginSplashFrame1.png")) {
        backdrop->setAnchorPoint({0.5f, 0.5f});
        backdrop->setPosition(win.width / 2, win.height / 2);
        const engine::Size size = backdrop->getContentSize();
        // Starting from 1 means a large picture is not shrunk, and taking the larger ratio leaves
        // no gap. An 800 x 600 picture in a 960 x 640 window gives ratios 1.2 and about 1.07, so
        // it is scaled by 1.2 to 960 x 720.
        float cover = 1.0f;
        if (size.width > 0) cover = std::max(cover, win.width / size.width);
        if (size.height > 0) cover = std::max(cover, win.height / size.height);
        backdrop->setScale(cover);
        backdropSize = {size.width * cover, size.height * cover};
        screen->addChild(backdrop, 0);
    }
    // Added after the backdrop at the same depth, so it draws over it. Without a backdrop it takes
    // the window's size.
    engine::LayerColor* dim = engine::LayerColor::create({20, 20, 20, 200}, backdropSize.width, backdropSize.height);
    dim->setPosition(0, 0);
    screen->addChild(dim, 0);
    return dim;
}

ExtendedEditBox* AccountScreenParts::makeBox(float scale, const std::string& placeholder, Field field,
                                             engine::EditBoxDelegate* delegate) {
    engine::Scale9Sprite* background = engine::Scale9Sprite::create("login_forms_field.png");
    if (!background) return nullptr;
    engine::Size size = background->getContentSize();
    // The box is 6 scaled points lower than its picture, but not below zero: a height of 40 at
    // scale 2 gives 28.
    size.height = std::max(0.0f, size.height - 6 * scale);
    ExtendedEditBox* box = ExtendedEditBox::create(size, background);
    if (!box) return nullptr;
    box->setAnchorPoint({0.5f, 0.5f});
    box->setFontColor(kWhite);
    box->setPlaceHolder(placeholder);
    box->setPlaceholderFontColor(kPlaceholder);
    box->setText("");
    box->setMaxLength(kMaxLength);
    box->setReturnType(static_cast<engine::KeyboardReturnType>(kReturnGo));
    box->setAutoCorrectType(1);
    box->setHandlerPriority(kBoxPriority);
    box->setDelegate(delegate);
    switch (field) {
        case Field::Email: box->setInputMode(engine::kEditBoxInputModeEmailAddr); break;
        case Field::Password:
            box->setInputMode(engine::kEditBoxInputModeSingleLine);
            box->setInputFlag(engine::kEditBoxInputFlagPassword);
            break;
        case Field::Text: box->setInputMode(engine::kEditBoxInputModeSingleLine); break;
    }
    return box;
}

engine::Sprite* AccountScreenParts::makeTick(engine::Node* parent, float x, float y) {
    engine::Sprite* tick = engine::Sprite::create("TickIcon.png");
    if (!tick) return nullptr;
    tick->setAnchorPoint({0.5f, 0.5f});
    tick->setPosition(x, y);
    tick->setColor(kGrey);
    // Grey stands for not yet valid; the owner recolours the tick when its field passes.
    if (engine::Sprite* stroke = KVGlobals::createStroke(tick, 2, {0, 0, 0})) {
        stroke->setPosition(tick->getContentSize().width / 2, tick->getContentSize().height / 2);
        tick->addChild(stroke, -1);
    }
    parent->addChild(tick, 10);
    return tick;
}

bool AccountScreenParts::inside(engine::Touch* touch, engine::Node* node) { return PressTracker::holds(node, touch); }

void AccountScreenParts::setSpriteImage(engine::Sprite* sprite, const char* file) {
    if (!sprite) return;
    // When the picture cannot be loaded the sprite keeps the one it has.
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file))
        sprite->setTexture(texture);
}
