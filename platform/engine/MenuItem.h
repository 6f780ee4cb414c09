#pragma once

#include <functional>
#include <string>

#include "Callbacks.h"
#include "NodeRGBA.h"

namespace engine {

class LabelTTF;
class SpriteFrame;

// Something a menu can hold: a node that is enabled or not, shows itself
// selected while a finger rests on it, and on activation calls its target's
// handler with itself. Its anchor is its centre.
class MenuItem : public WithRGBA<Node> {
public:
    static MenuItem* create();
    static MenuItem* create(Ref* target, SEL_MenuHandler selector);
    ~MenuItem() override;

    bool init() override { return initWithTarget(nullptr, nullptr); }
    virtual bool initWithTarget(Ref* target, SEL_MenuHandler selector);

    // The handler runs only while the item is enabled.
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // The target is retained.
    void setTarget(Ref* target, SEL_MenuHandler selector);
    // For code that is not a Ref; runs after the target's handler.
    void setCallback(std::function<void(MenuItem*)> callback) { callback_ = std::move(callback); }
    Ref* getTarget() const { return target_; }

    // The item's rectangle in its parent's space.
    Rect rect() const;
    std::string describe() const override;

protected:
    MenuItem() = default;

    bool selected_ = false;
    bool enabled_ = true;
    Ref* target_ = nullptr;  // retained
    SEL_MenuHandler selector_ = nullptr;
    std::function<void(MenuItem*)> callback_;
};

// An item showing a label (any node with colour): it grows to 1.2 times
// while selected and greys out when disabled.
class MenuItemLabel : public MenuItem {
public:
    static constexpr int kZoomActionTag = 0xc0c05002;

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, Ref* target, SEL_MenuHandler selector);
    virtual bool initWithLabel(Node* label, Ref* target, SEL_MenuHandler selector);

    void setLabel(Node* label);
    Node* getLabel() const { return label_; }
    // Sets the text when the label is a LabelTTF.
    void setString(const std::string& text);
    void setDisabledColor(const Color3B& color) { disabledColor_ = color; }
    const Color3B& getDisabledColor() const { return disabledColor_; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

private:
    Node* label_ = nullptr;  // a child
    Color3B disabledColor_{126, 126, 126};
    Color3B colorBackup_ = colors::white;
    float originalScale_ = 1;
};

// An item of up to three pictures: normal, selected and disabled. It shows
// the selected picture while selected (the normal one when there is none)
// and the disabled picture while disabled (the normal one when there is none).
class MenuItemSprite : public MenuItem {
public:
    static constexpr int kNormalTag = 0x8001;
    static constexpr int kSelectedTag = 0x8002;
    static constexpr int kDisabledTag = 0x8003;

    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Ref* target, SEL_MenuHandler selector);
    virtual bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Ref* target,
                                      SEL_MenuHandler selector);

    // The item's size follows the normal picture.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabled_; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    void updateImagesVisibility();
    void replaceImage(Node*& slot, Node* image, int tag);

    Node* normal_ = nullptr;  // children
    Node* selectedImage_ = nullptr;
    Node* disabled_ = nullptr;
};

// A sprite item made from image files.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normal, const std::string& selected);
    static MenuItemImage* create(const std::string& normal, const std::string& selected, const std::string& disabled);
    static MenuItemImage* create(const std::string& normal, const std::string& selected, Ref* target,
                                 SEL_MenuHandler selector);
    static MenuItemImage* create(const std::string& normal, const std::string& selected, const std::string& disabled,
                                 Ref* target, SEL_MenuHandler selector);
    // An empty file name means no such picture.
    virtual bool initWithNormalImage(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Ref* target, SEL_MenuHandler selector);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
};

}  // namespace engine
