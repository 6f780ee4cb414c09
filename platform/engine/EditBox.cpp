/*
 * Edits text in a box drawn by the engine, with a field object standing for the keyboard's side. A
 * touch that starts and ends inside the box opens the field, which takes the focus from the one
 * before. Typing and deleting compute the new text from the box and send it back through
 * fieldTextChanged; closing reports the end to the delegate. The box holds the text and owns the
 * field, and the field points back to the box. Fields are found by id in a shared table, and the
 * box holds itself during each field callback.
 */
#include "EditBox.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "LabelTTF.h"
#include "Layer.h"
#include "Platform.h"
#include "Renderer.h"
#include "Scale9Sprite.h"
#include "Touch.h"

namespace engine {
namespace {

// Fields by id, so a field that is gone is never reached through a stale pointer.
std::map<unsigned, NativeTextField*>& liveFields() {
    static std::map<unsigned, NativeTextField*> fields;
    return fields;
}
unsigned gNextFieldId = 1;
NativeTextField* gFocused = nullptr;
bool gNativeFieldsAvailable = true;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is C3 A9, two bytes but
// one character.
std::size_t characterCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& s, std::size_t count) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // The cut falls on the first byte of the next character, so no character is split: for
            // "éab" and a count of 2 it is at byte 3.
            if (n == count) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

std::string withoutLastCharacters(const std::string& s, int count) {
    std::size_t n = characterCount(s);
    std::size_t keep = count >= static_cast<int>(n) ? 0 : n - static_cast<std::size_t>(count);
    return firstCharacters(s, keep);
}

}  // namespace

// --- NativeTextField ---

NativeTextField::NativeTextField(EditBox* owner) : owner_(owner), id_(gNextFieldId++) { liveFields()[id_] = this; }

NativeTextField::~NativeTextField() {
    liveFields().erase(id_);
    if (gFocused == this) gFocused = nullptr;
}

NativeTextField* NativeTextField::focused() { return gFocused; }

NativeTextField* NativeTextField::getNextField() const {
    auto it = liveFields().find(nextId_);
    return it == liveFields().end() ? nullptr : it->second;
}

void NativeTextField::openKeyboard() {
    // Opening an open field is ignored, so the delegate hears one begin for each opening.
    if (open_) return;
    // The previous field closes first, so its delegate gets the end of editing before this one's
    // begin.
    if (gFocused && gFocused != this) gFocused->closeKeyboard();
    // The state is set before the callback, since the box shows its caret by whether the keyboard
    // is open.
    open_ = true;
    closedByReturn_ = false;
    gFocused = this;
    owner_->fieldDidBegin();
}

void NativeTextField::closeKeyboard() { close(false); }

void NativeTextField::pressReturn() {
    if (!open_) return;
    // Copied now because the delegate called by close may destroy this field; afterwards the this
    // pointer is only compared, and no member is read.
    unsigned nextId = nextId_;
    close(true);
    // The delegate may have removed boxes meanwhile: look the next one up again.
    auto it = liveFields().find(nextId);
    if (it != liveFields().end() && it->second != this) it->second->openKeyboard();
}

void NativeTextField::close(bool byReturn) {
    if (!open_) return;
    // Marked closed before the callback, so a delegate that closes the keyboard again returns at
    // the test above.
    open_ = false;
    closedByReturn_ = byReturn;
    if (gFocused == this) gFocused = nullptr;
    owner_->fieldDidEnd();
}

void NativeTextField::type(const std::string& text) {
    if (!open_) {
        platform::log(platform::LogLevel::Warn, "NativeTextField", "typing into a field that is not open; ignored");
        return;
    }
    // A field turned off or hidden while its keyboard was up takes no keys.
    if (!enabled_ || hidden_) {
        platform::log(platform::LogLevel::Warn, "NativeTextField", "typing into a disabled or hidden field; ignored");
        return;
    }
    std::string now = owner_->getText() + text;
    int limit = owner_->getMaxLength();
    // With a limit of 5, "abc" and a typed "defg" become "abcde"; zero or less means no limit.
    if (limit > 0) now = firstCharacters(now, static_cast<std::size_t>(limit));
    owner_->fieldTextChanged(now);
}

void NativeTextField::deleteBackward(int count) {
    if (!open_ || !enabled_ || hidden_ || count <= 0) return;
    owner_->fieldTextChanged(withoutLastCharacters(owner_->getText(), count));
}

// --- EditBox ---

void EditBox::setNativeFieldsAvailable(bool available) { gNativeFieldsAvailable = available; }

EditBox* EditBox::create(const Size& size, Scale9Sprite* normal, Scale9Sprite* pressed, Scale9Sprite* disabled) {
    auto* box = new EditBox();
    // A box that failed to initialise is not yet in the autorelease pool, so it is deleted
    // directly.
    if (!box->initWithSizeAndBackgroundSprite(size, normal)) {
        delete box;
        return nullptr;
    }
    if (pressed) box->setBackgroundSpriteForState(pressed, kControlStateHighlighted);
    if (disabled) box->setBackgroundSpriteForState(disabled, kControlStateDisabled);
    box->autorelease();
    return box;
}

EditBox::~EditBox() {
    // The field calls back into the box: take it away first.
    NativeTextField* field = field_;
    field_ = nullptr;
    delete field;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal) {
    if (!normal) {
        platform::log(platform::LogLevel::Error, "EditBox", "an edit box needs a background");
        return false;
    }
    if (!Control::init()) return false;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint({0.5f, 0.5f});
    // Without native fields the box still draws and takes touches, but openKeyboard has no field
    // to open.
    if (gNativeFieldsAvailable) field_ = new NativeTextField(this);
    // A box 30 high gets a font size of 20; the lower bound keeps a flat box from asking for size
    // 0.
    fontSize_ = placeholderFontSize_ = std::max(size.height * 2 / 3, 1.0f);
    label_ = LabelTTF::create("", fontName_, fontSize_);
    placeholderLabel_ = LabelTTF::create("", placeholderFontName_, placeholderFontSize_);
    for (LabelTTF* label : {label_, placeholderLabel_}) {
        label->setAnchorPoint({0, 0.5f});
        addChild(label, kTextZOrder);
    }
    caret_ = LayerColor::create({fontColor_.r, fontColor_.g, fontColor_.b, 255});
    caret_->setVisible(false);
    addChild(caret_, kTextZOrder);
    label_->setColor(fontColor_);
    placeholderLabel_->setColor(placeholderColor_);
    for (Scale9Sprite*& slot : backgrounds_) slot = nullptr;
    // Set before the size: the sprite takes the current size here, and setContentSize then fits it
    // to the box.
    setBackgroundSpriteForState(normal, kControlStateNormal);
    setContentSize(size);
    setTouchPriority(kDefaultTouchPriority);
    setTouchEnabled(true);
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    refreshLabels();
    return true;
}

// Selected has no background of its own and shares slot 0 with normal.
static int slotOf(ControlState state) {
    return state == kControlStateHighlighted ? 1 : state == kControlStateDisabled ? 2 : 0;
}

void EditBox::setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state) {
    if (!sprite) return;
    Scale9Sprite*& slot = backgrounds_[slotOf(state)];
    if (slot == sprite) return;
    // Checked before the old background is removed, so a refused sprite leaves the box as it was.
    if (sprite->getParent()) {
        platform::log(platform::LogLevel::Error, "EditBox", "the background already has a parent");
        return;
    }
    if (slot) removeChild(slot, true);
    slot = sprite;
    sprite->setAnchorPoint({0.5f, 0.5f});
    const Size& size = getContentSize();
    sprite->setPreferredSize(size);
    sprite->setPosition(size.width / 2, size.height / 2);
    addChild(sprite, -1);
    needsLayout();
}

Scale9Sprite* EditBox::getBackgroundSpriteForState(ControlState state) const {
    Scale9Sprite* sprite = backgrounds_[slotOf(state)];
    // A state with no sprite of its own shows the normal one, which initialisation requires.
    return sprite ? sprite : backgrounds_[0];
}

Scale9Sprite* EditBox::getBackgroundSprite() const { return getBackgroundSpriteForState(getState()); }

void EditBox::needsLayout() {
    Scale9Sprite* shown = getBackgroundSprite();
    for (Scale9Sprite* sprite : backgrounds_)
        if (sprite) sprite->setVisible(sprite == shown);
}

void EditBox::setContentSize(const Size& size) {
    Layer::setContentSize(size);
    for (Scale9Sprite* sprite : backgrounds_) {
        if (!sprite) continue;
        sprite->setPreferredSize(size);
        sprite->setPosition(size.width / 2, size.height / 2);
    }
    placeLabels();
}

void EditBox::placeLabels() {
    const Size& size = getContentSize();
    const float room = size.width - 2 * kPadding;
    for (LabelTTF* label : {label_, placeholderLabel_}) {
        if (!label) continue;
        const float width = label->getContentSize().width * label->getScaleX();
        // Text too wide for the room is set against the right edge, so its end, where typing
        // happens, stays in view and its start is clipped by visit.
        label->setPosition(width > room ? size.width - kPadding - width : kPadding, size.height / 2);
    }
    placeCaret();
}

void EditBox::placeCaret() {
    if (!caret_ || !label_) return;
    const Size& size = getContentSize();
    // A font of 20 in a box 30 high gives a caret 20 high at y = 5; a box under 5 high still gets
    // a caret of 1.
    const float height = std::max(std::min(fontSize_, size.height - 4), 1.0f);
    float x = kPadding;
    if (!text_.empty()) x = label_->getPositionX() + label_->getContentSize().width * label_->getScaleX();
    x = std::min(x, size.width - kPadding);
    caret_->changeWidthAndHeight(kCaretWidth, height);
    caret_->setPosition(x, (size.height - height) / 2);
    caret_->setVisible(isKeyboardOpen());
}

void EditBox::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Returning before the push keeps scissor pushes and pops paired.
    if (!isVisible()) return;
    const Size& size = getContentSize();
    renderer.pushScissor(nodeToParentTransform().concat(parentToWorld).applyToRect({0, 0, size.width, size.height}));
    Control::visit(renderer, parentToWorld);
    renderer.popScissor();
}

void EditBox::refreshLabels() {
    if (!label_) return;
    std::string shown = text_;
    // One asterisk per character, not per byte; text_ itself keeps the real password.
    if (inputFlag_ == kEditBoxInputFlagPassword) shown.assign(characterCount(text_), '*');
    label_->setString(shown);
    label_->setVisible(!text_.empty());
    placeholderLabel_->setString(placeholder_);
    placeholderLabel_->setVisible(text_.empty());
    placeLabels();
}

void EditBox::setText(const std::string& text) {
    // Cuts to the limit without telling the delegate; fieldTextChanged does that for text from the
    // field.
    text_ = maxLength_ > 0 ? firstCharacters(text, static_cast<std::size_t>(maxLength_)) : text;
    refreshLabels();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refreshLabels();
}

void EditBox::setFont(const std::string& name, float size) {
    fontName_ = name;
    if (size > 0) fontSize_ = size;
    label_->setFontName(fontName_);
    label_->setFontSize(fontSize_);
    placeLabels();
}

void EditBox::setFontColor(const Color3B& color) {
    fontColor_ = color;
    label_->setColor(color);
    caret_->setColor(color);
}

void EditBox::setPlaceholderFont(const std::string& name, float size) {
    placeholderFontName_ = name;
    if (size > 0) placeholderFontSize_ = size;
    placeholderLabel_->setFontName(placeholderFontName_);
    placeholderLabel_->setFontSize(placeholderFontSize_);
    placeLabels();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    placeholderColor_ = color;
    placeholderLabel_->setColor(color);
}

void EditBox::setInputFlag(EditBoxInputFlag flag) {
    inputFlag_ = flag;
    refreshLabels();
}

void EditBox::setMaxLength(int length) {
    maxLength_ = length;
    if (maxLength_ > 0 && characterCount(text_) > static_cast<std::size_t>(maxLength_)) setText(text_);
}

// --- control ---

void EditBox::setEnabled(bool enabled) {
    // A press in progress is forgotten, so lifting the finger does not open the keyboard even if
    // the box is enabled again by then.
    if (!enabled) pushed_ = false;
    Control::setEnabled(enabled);
}

void EditBox::openKeyboard() {
    if (field_) field_->openKeyboard();
}

void EditBox::closeKeyboard() {
    if (field_) field_->closeKeyboard();
}

Point EditBox::worldPosition() const {
    Node* parent = getParent();
    return parent ? parent->convertToWorldSpace(getPosition()) : getPosition();
}

void EditBox::setPosition(const Point& position) {
    Layer::setPosition(position);
    // Without a parent the position is not yet a world position; onEnter sends the field its place
    // later.
    if (field_ && getParent()) field_->setPosition(worldPosition());
}

void EditBox::setVisible(bool visible) {
    Layer::setVisible(visible);
    // A hidden field refuses typing and deleting but is not closed here.
    if (field_) field_->setHidden(!visible);
}

void EditBox::onEnter() {
    LayerRGBA::onEnter();
    if (field_) field_->setPosition(worldPosition());
}

void EditBox::onExit() {
    // A box leaving the stage ends its edit first, so the focus is given up and the delegate hears
    // of it.
    closeKeyboard();
    LayerRGBA::onExit();
}

bool EditBox::ccTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isTouchInside(touch) || !hasVisibleParents()) return false;
    pushed_ = true;
    setHighlighted(true);
    return true;
}

void EditBox::ccTouchMoved(Touch* touch, Event*) {
    // Sliding out ends the highlight but keeps the press: sliding back lights it again, and a lift
    // inside still counts.
    if (pushed_) setHighlighted(isTouchInside(touch));
}

void EditBox::ccTouchEnded(Touch* touch, Event*) {
    // Saved because the press is cleared before the keyboard opens and the delegate gets its turn.
    bool wasPushed = pushed_;
    pushed_ = false;
    setHighlighted(false);
    if (wasPushed && isEnabled() && isTouchInside(touch)) openKeyboard();
}

void EditBox::ccTouchCancelled(Touch*, Event*) {
    pushed_ = false;
    setHighlighted(false);
}

// --- from the native field ---

void EditBox::fieldDidBegin() {
    // Holds the box through the delegate call, which may drop the last other reference to it.
    RefPtr<EditBox> keep(this);
    placeCaret();
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::fieldTextChanged(const std::string& text) {
    RefPtr<EditBox> keep(this);
    setText(text);
    // Sends text_ and not the argument, since setText may have shortened it.
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::fieldDidEnd() {
    RefPtr<EditBox> keep(this);
    placeCaret();
    if (delegate_) delegate_->editBoxEditingDidEnd(this);
    // Tested again because the first call may have cleared the delegate.
    if (delegate_) delegate_->editBoxReturn(this);
}

std::string EditBox::describe() const {
    std::string line = Layer::describe();
    // A password shows only its length, so the real text stays out of the description.
    line += inputFlag_ == kEditBoxInputFlagPassword ? " text=(" + std::to_string(characterCount(text_)) + " hidden)"
                                                    : " text=\"" + text_ + "\"";
    if (text_.empty() && !placeholder_.empty()) line += " placeholder=\"" + placeholder_ + "\"";
    if (maxLength_ > 0) line += " max=" + std::to_string(maxLength_);
    if (!isEnabled()) line += " disabled";
    if (isKeyboardOpen()) line += " editing";
    if (field_ && field_->isHidden()) line += " field-hidden";
    if (!field_) line += " no-field";
    return line;
}

}  // namespace engine
