#pragma once

#include <string>
#include <vector>

#include "Color.h"
#include "Control.h"

namespace engine {

class EditBox;
class LabelTTF;
class LayerColor;
class Scale9Sprite;

// The values of the engine's API.
enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeEmailAddr = 1,
    kEditBoxInputModeNumeric = 2,
    kEditBoxInputModePhoneNumber = 3,
    kEditBoxInputModeUrl = 4,
    kEditBoxInputModeDecimal = 5,
    kEditBoxInputModeSingleLine = 6,
};
enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive = 1,
    kEditBoxInputFlagInitialCapsWord = 2,
    kEditBoxInputFlagInitialCapsSentence = 3,
    kEditBoxInputFlagInitialCapsAllCharacters = 4,
};
enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone = 1,
    kKeyboardReturnTypeSend = 2,
    kKeyboardReturnTypeSearch = 3,
    kKeyboardReturnTypeGo = 4,
};

// Hears a box's editing. Any close of the field, by the return key or not,
// ends with editBoxEditingDidEnd and then editBoxReturn.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*box*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*box*/) {}
    virtual void editBoxTextChanged(EditBox* /*box*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* /*box*/) {}
};

// The platform's native text field behind a box, as a desktop stand-in: it
// keeps what the box asks of it (position, visibility, font, modes) so tests
// can see it, and it is typed into by hand (the harness's typeText). One
// field at a time is open; opening one closes the other.
class NativeTextField {
public:
    explicit NativeTextField(EditBox* owner);
    ~NativeTextField();
    NativeTextField(const NativeTextField&) = delete;
    NativeTextField& operator=(const NativeTextField&) = delete;

    // --- the box's requests ---
    void openKeyboard();
    // Closes without the return key.
    void closeKeyboard();
    bool isOpen() const { return open_; }
    bool isClosedByReturn() const { return closedByReturn_; }
    void setPosition(const Point& worldPoint) { position_ = worldPoint; }
    const Point& getPosition() const { return position_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isHidden() const { return hidden_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    float getAlpha() const { return alpha_; }
    void setAutoCorrectType(int type) { autoCorrectType_ = type; }
    int getAutoCorrectType() const { return autoCorrectType_; }
    void setClearButtonMode(int mode) { clearButtonMode_ = mode; }
    int getClearButtonMode() const { return clearButtonMode_; }
    void setFont(const std::string& name, float size) {
        fontName_ = name;
        fontSize_ = size;
    }
    const std::string& getFontName() const { return fontName_; }
    float getFontSize() const { return fontSize_; }
    // The field that opens after the return key here (null: none).
    void setNextField(NativeTextField* next) { nextId_ = next ? next->id_ : 0; }
    // Null once that field is gone.
    NativeTextField* getNextField() const;

    // --- the user ---
    // Adds text at the end, cut to the box's maximum length (characters).
    void type(const std::string& text);
    // Removes characters from the end.
    void deleteBackward(int count = 1);
    void pressReturn();

    EditBox* getOwner() const { return owner_; }
    // The open field, or null.
    static NativeTextField* focused();

private:
    void close(bool byReturn);

    EditBox* owner_;
    bool open_ = false;
    bool closedByReturn_ = false;
    Point position_;
    bool hidden_ = false;
    bool enabled_ = true;
    float alpha_ = 1;
    int autoCorrectType_ = 0;
    int clearButtonMode_ = 0;
    std::string fontName_;
    float fontSize_ = 0;
    unsigned id_;
    unsigned nextId_ = 0;
};

// A text-entry box: a nine-slice background per state, the text (or the
// placeholder while empty) shown in a label, and a native text field that
// opens on a tap inside the box for editing. A control: it can be disabled
// (no touches, the disabled background) and is highlighted while pressed
// (the pressed background; selected shows the normal one).
// Touch priority -128, swallowing what it claims.
class EditBox : public Control {
public:
    static constexpr int kDefaultTouchPriority = -128;
    static constexpr float kPadding = 5;
    // Above any background a screen adds to the box as a child.
    static constexpr int kTextZOrder = 9999;
    static constexpr float kCaretWidth = 2;

    // The pressed and disabled backgrounds default to the normal one. Null
    // without a normal background.
    static EditBox* create(const Size& size, Scale9Sprite* normal, Scale9Sprite* pressed = nullptr,
                           Scale9Sprite* disabled = nullptr);
    ~EditBox() override;
    virtual bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal);
    void setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state);
    Scale9Sprite* getBackgroundSpriteForState(ControlState state) const;
    // The background showing now.
    Scale9Sprite* getBackgroundSprite() const;

    // Tests of code that copes without a platform field turn this off; boxes
    // made meanwhile have none.
    static void setNativeFieldsAvailable(bool available);
    NativeTextField* getNativeField() const { return field_; }

    // --- text ---
    // Cut to the maximum length; tells no delegate.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setFont(const std::string& name, float size);
    void setFontName(const std::string& name) { setFont(name, fontSize_); }
    void setFontSize(float size) { setFont(fontName_, size); }
    void setFontColor(const Color3B& color);
    const Color3B& getFontColor() const { return fontColor_; }
    void setPlaceholderFont(const std::string& name, float size);
    void setPlaceholderFontColor(const Color3B& color);
    void setInputMode(EditBoxInputMode mode) { inputMode_ = mode; }
    EditBoxInputMode getInputMode() const { return inputMode_; }
    void setInputFlag(EditBoxInputFlag flag);
    EditBoxInputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(KeyboardReturnType type) { returnType_ = type; }
    KeyboardReturnType getReturnType() const { return returnType_; }
    // Characters (not bytes); 0 or less: no limit.
    void setMaxLength(int length);
    int getMaxLength() const { return maxLength_; }
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }
    // The label showing the text (masked for a password) and the placeholder's.
    LabelTTF* getTextLabel() const { return label_; }
    LabelTTF* getPlaceholderLabel() const { return placeholderLabel_; }
    // The bar after the text, in the font's colour, shown while the field is open.
    LayerColor* getCaret() const { return caret_; }

    // --- control ---
    void setEnabled(bool enabled) override;

    // Opens or closes the native field (what a tap inside does).
    void openKeyboard();
    void closeKeyboard();
    bool isKeyboardOpen() const { return field_ && field_->isOpen(); }

    void setPosition(const Point& position) override;
    using Node::setPosition;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    // The text is clipped to the box's frame.
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    using Control::visit;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;
    std::string describe() const override;

    // From the native field.
    void fieldDidBegin();
    void fieldTextChanged(const std::string& text);
    void fieldDidEnd();

protected:
    EditBox() = default;
    // The box's position in world points, where the native field goes.
    Point worldPosition() const;
    void refreshLabels();
    // Text wider than the box is scrolled so its end, where the caret is,
    // stays in view.
    void placeLabels();
    void placeCaret();
    // Shows the background of the state.
    void needsLayout() override;

private:
    NativeTextField* field_ = nullptr;   // owned
    Scale9Sprite* backgrounds_[3] = {};  // normal, highlighted, disabled: children
    LabelTTF* label_ = nullptr;          // children
    LabelTTF* placeholderLabel_ = nullptr;
    LayerColor* caret_ = nullptr;  // child
    std::string text_, placeholder_;
    std::string fontName_ = "Helvetica", placeholderFontName_ = "Helvetica";
    float fontSize_ = 0, placeholderFontSize_ = 0;
    Color3B fontColor_ = colors::white, placeholderColor_ = colors::gray;
    EditBoxInputMode inputMode_ = kEditBoxInputModeAny;
    EditBoxInputFlag inputFlag_ = kEditBoxInputFlagInitialCapsAllCharacters;
    KeyboardReturnType returnType_ = kKeyboardReturnTypeDefault;
    int maxLength_ = 0;
    EditBoxDelegate* delegate_ = nullptr;
    bool pushed_ = false;
};

}  // namespace engine
