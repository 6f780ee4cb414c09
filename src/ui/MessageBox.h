#pragma once

#include <string>

#include "engine/Callbacks.h"
#include "engine/Color.h"
#include "engine/Layer.h"

namespace engine {
class MenuItemSprite;
}
class MenuWithPriority;

// The modal dialog of every screen: a text (or a node the caller built) above
// one or two buttons, framed by a bubble in the middle of the window. While
// it is up it takes every touch in the window and the back key. A button
// calls its callback with the box, plays a click and removes the box.
// Screens make boxes through KVGlobals::messageBox, which adds them to the
// scene above everything else.
//
// Touches: the buttons' menu at kButtonTouchPriority, before an invisible
// backdrop of the window's size at kBackdropTouchPriority that swallows the
// rest. Back key: pressed on the button setKeyBackButton names; with none it
// stops at the backdrop and does nothing.
//
// The box keeps itself alive until a button's handler has finished, so a
// callback may end the screen or the scene that holds it.
class MessageBox : public engine::Layer {
public:
    static constexpr int kButtonTouchPriority = -200001;
    static constexpr int kBackdropTouchPriority = -200000;
    static constexpr int kBackdropZOrder = 20;
    static constexpr int kBubbleZOrder = 50;
    static constexpr const char* kFont = "nextel.ttf";
    static constexpr const char* kButton1Sound = "BRFD_SFX_Click_Back.caf";
    static constexpr const char* kButton2Sound = "BRFD_SFX_Click_Select.caf";

    // An empty second button text or image makes a box with one button.
    // Null only when the layer cannot be made.
    static MessageBox* create(const std::string& text, const std::string& button1Text,
                              const std::string& button2Text = {});
    static MessageBox* create(engine::Node* content, const std::string& button1Text,
                              const std::string& button2Text = {});
    static MessageBox* createWithImage(const std::string& text, const std::string& button1Image,
                                       const std::string& button1SelectedImage, const std::string& button2Image = {},
                                       const std::string& button2SelectedImage = {});
    static MessageBox* createWithImage(engine::Node* content, const std::string& button1Image,
                                       const std::string& button1SelectedImage, const std::string& button2Image = {},
                                       const std::string& button2SelectedImage = {});

    ~MessageBox() override;

    using engine::Layer::init;
    // A text's two characters "\n" become a line break; the text is wrapped
    // at 200 points (times the UI scale). The image forms tint it brown.
    virtual bool init(engine::Node* content, const std::string& button1Text, const std::string& button2Text);
    virtual bool init(const std::string& text, const std::string& button1Text, const std::string& button2Text);
    virtual bool initWithImage(engine::Node* content, const std::string& button1Image,
                               const std::string& button1SelectedImage, const std::string& button2Image,
                               const std::string& button2SelectedImage);
    virtual bool initWithImage(const std::string& text, const std::string& button1Image,
                               const std::string& button1SelectedImage, const std::string& button2Image,
                               const std::string& button2SelectedImage);

    // The callbacks get the box. Their targets are retained until the box
    // is cleaned up.
    void setButton1Callback(engine::Ref* target, engine::SEL_CallFuncO callback);
    void setButton2Callback(engine::Ref* target, engine::SEL_CallFuncO callback);
    // 1 or 2: the back key presses that button; 0: the back key does nothing.
    // Any other value changes nothing.
    void setKeyBackButton(int button);

    // Replace a button's label, centred on it (nothing without that button).
    void setButton1Label(engine::Node* label);
    void setButton2Label(engine::Node* label);
    void tintButton1(const engine::Color3B& colour);
    void tintButton2(const engine::Color3B& colour);
    // Turns the two buttons into "password" and "okay", keeping labels,
    // callbacks and the back-key button.
    void updateButtonsForLoginFailure();

    MenuWithPriority* getMenu() const { return menu_; }
    engine::MenuItemSprite* getButton1() const { return button1_; }
    engine::MenuItemSprite* getButton2() const { return button2_; }
    engine::Node* getButton1Label() const { return button1Label_; }
    engine::Node* getButton2Label() const { return button2Label_; }
    // The framed panel (a Bubble) and the node inside it that holds the
    // content and the menu.
    engine::Node* getBubble() const { return bubble_; }
    engine::Node* getContainer() const { return container_; }
    engine::Node* getContent() const { return content_; }

    void cleanup() override;

private:
    struct Callback {
        engine::Ref* target = nullptr;  // retained
        engine::SEL_CallFuncO selector = nullptr;
    };

    MessageBox() = default;

    engine::Node* makeTextContent(const std::string& text, bool tinted);
    void prepareContent(engine::Node* content);
    bool internalInit(engine::Node* content, const std::string& button1Text, const std::string& button2Text);
    bool internalInitWithImage(engine::Node* content, const std::string& button1Image,
                               const std::string& button1SelectedImage, const std::string& button2Image,
                               const std::string& button2SelectedImage);
    // The shared steps: clears the callbacks, reads the UI scale, makes the
    // backdrop, the container and the menu.
    bool buildFrame();
    // The content and the menu in the container of that size, wrapped in
    // the bubble at the window's centre.
    void finishLayout(engine::Node* content, float width, float height);
    engine::MenuItemSprite* makeButton(const std::string& image, const std::string& selectedImage, int button);
    void placeLabel(engine::MenuItemSprite* button, engine::Node* label);
    void replaceLabel(engine::MenuItemSprite* button, engine::Node*& slot, engine::Node* label);

    void button1Tapped();
    void button2Tapped();
    static void call(const Callback& callback, MessageBox* box);
    static void setCallback(Callback& slot, engine::Ref* target, engine::SEL_CallFuncO selector);
    void releaseCallbacks();

    float uiScale_ = 1;
    MenuWithPriority* menu_ = nullptr;  // children of the tree below
    Callback button1Callback_;
    Callback button2Callback_;
    engine::MenuItemSprite* button1_ = nullptr;
    engine::Node* button1Label_ = nullptr;
    engine::MenuItemSprite* button2_ = nullptr;
    engine::Node* button2Label_ = nullptr;
    engine::Node* bubble_ = nullptr;
    engine::Node* container_ = nullptr;
    engine::Node* content_ = nullptr;
};
