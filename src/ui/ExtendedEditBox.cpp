/*
 * Extends the engine's edit box with control over the native text field behind it. Calls that
 * concern the keyboard or typing go straight to the field, while font, opacity and enabled state
 * are set on the base class first and then on the field, so the two stay in step. Each access
 * checks for a missing field, in which case the native part is skipped. Hiding the background is
 * kept as a flag and applied again at each layout.
 */
#include "ui/ExtendedEditBox.h"

#include "engine/Director.h"
#include "engine/Scale9Sprite.h"
#include "ui/Create.h"

ExtendedEditBox* ExtendedEditBox::create(const engine::Size& size, engine::Scale9Sprite* normal,
                                         engine::Scale9Sprite* pressed, engine::Scale9Sprite* disabled) {
    ExtendedEditBox* box =
        createWith(new ExtendedEditBox(), &ExtendedEditBox::initWithSizeAndBackgroundSprite, size, normal);
    if (!box) return nullptr;
    // The normal sprite went in through the init; these two states are optional, and a null sprite
    // leaves its state unset here.
    if (pressed) box->setBackgroundSpriteForState(pressed, engine::kControlStateHighlighted);
    if (disabled) box->setBackgroundSpriteForState(disabled, engine::kControlStateDisabled);
    return box;
}

void ExtendedEditBox::setFocus() {
    if (auto* field = getNativeField()) field->openKeyboard();
}

void ExtendedEditBox::resignFocus() {
    if (auto* field = getNativeField()) field->closeKeyboard();
}

void ExtendedEditBox::setNextEditBox(ExtendedEditBox* next) {
    // A null next box, or one without a native field, passes null on as the next field.
    if (auto* field = getNativeField()) field->setNextField(next ? next->getNativeField() : nullptr);
}

bool ExtendedEditBox::isClosedByReturn() const {
    auto* field = getNativeField();
    // Without a native field the answer is false.
    return field && field->isClosedByReturn();
}

void ExtendedEditBox::setHidden(bool hidden) {
    if (auto* field = getNativeField()) field->setHidden(hidden);
}

void ExtendedEditBox::setAutoCorrectType(int mode) {
    if (auto* field = getNativeField()) field->setAutoCorrectType(mode);
}

void ExtendedEditBox::setClearButtonMode(int mode) {
    if (auto* field = getNativeField()) field->setClearButtonMode(mode);
}

void ExtendedEditBox::setFont(const std::string& name, float size) {
    EditBox::setFont(name, size);
    if (auto* field = getNativeField()) field->setFont(name, size);
}

void ExtendedEditBox::setBGSpriteVisible(bool visible) {
    // The flag is stored before the layout runs, because needsLayout reads it to decide whether to
    // hide the sprites.
    backgroundVisible_ = visible;
    needsLayout();
}

void ExtendedEditBox::needsLayout() {
    EditBox::needsLayout();
    if (backgroundVisible_) return;
    // This runs after the base layout so that the hiding has the last word on the background
    // sprites. It covers all three states, so a change to pressed or disabled does not bring a
    // background back.
    for (auto state : {engine::kControlStateNormal, engine::kControlStateHighlighted, engine::kControlStateDisabled})
        if (auto* sprite = getBackgroundSpriteForState(state)) sprite->setVisible(false);
}

void ExtendedEditBox::setOpacity(std::uint8_t opacity) {
    EditBox::setOpacity(opacity);
    // The field takes a fraction instead of a byte: 255 becomes 1.0 and 51 becomes 0.2.
    if (auto* field = getNativeField()) field->setAlpha(opacity / 255.0f);
}

void ExtendedEditBox::setEnabled(bool enabled) {
    EditBox::setEnabled(enabled);
    if (auto* field = getNativeField()) field->setEnabled(enabled);
}

void ExtendedEditBox::registerWithTouchDispatcher() {
    // The final argument makes the box swallow the touches it claims, so handlers with a later
    // priority do not get them.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}
