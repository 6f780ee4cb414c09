#pragma once

#include <cstdint>

#include "Color.h"
#include "Node.h"

namespace engine {

// A node that carries opacity and colour. The fades and tints act on nodes
// that implement it (found with Node::asRGBA), so a recursive fade walks the
// tree and treats each such node on its own.
//
// Each node has its own ("real") opacity and colour and a displayed one: the
// real value times the parent's displayed value when the parent cascades, the
// real value otherwise. Cascading is off unless switched on.
class RGBAProtocol {
public:
    virtual ~RGBAProtocol() = default;

    virtual void setColor(const Color3B& color) = 0;
    virtual const Color3B& getColor() const = 0;
    virtual const Color3B& getDisplayedColor() const = 0;
    virtual void setOpacity(std::uint8_t opacity) = 0;
    virtual std::uint8_t getOpacity() const = 0;
    virtual std::uint8_t getDisplayedOpacity() const = 0;

    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    virtual bool isCascadeOpacityEnabled() const = 0;
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    virtual bool isCascadeColorEnabled() const = 0;

    // Recomputes the displayed value from the parent's and passes it on to
    // the children when cascading.
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity) = 0;
    virtual void updateDisplayedColor(const Color3B& parentColor) = 0;

    virtual void setOpacityModifyRGB(bool /*modify*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }
};

// The RGBA state and cascade for any node kind: NodeRGBA, LayerRGBA and the
// visual kinds derive from WithRGBA<their base>.
template <class Base>
class WithRGBA : public Base, public RGBAProtocol {
public:
    using Base::addChild;

    RGBAProtocol* asRGBA() override { return this; }
    const RGBAProtocol* asRGBA() const override { return this; }

    void setColor(const Color3B& color) override {
        color_ = color;
        updateDisplayedColor(parentDisplayedColor());
    }
    const Color3B& getColor() const override { return color_; }
    const Color3B& getDisplayedColor() const override { return displayedColor_; }

    void setOpacity(std::uint8_t opacity) override {
        opacity_ = opacity;
        updateDisplayedOpacity(parentDisplayedOpacity());
    }
    std::uint8_t getOpacity() const override { return opacity_; }
    std::uint8_t getDisplayedOpacity() const override { return displayedOpacity_; }

    void setCascadeOpacityEnabled(bool enabled) override {
        cascadeOpacity_ = enabled;
        updateDisplayedOpacity(parentDisplayedOpacity());
    }
    bool isCascadeOpacityEnabled() const override { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool enabled) override {
        cascadeColor_ = enabled;
        updateDisplayedColor(parentDisplayedColor());
    }
    bool isCascadeColorEnabled() const override { return cascadeColor_; }

    void updateDisplayedOpacity(std::uint8_t parentOpacity) override {
        displayedOpacity_ = static_cast<std::uint8_t>(opacity_ * parentOpacity / 255);
        if (!cascadeOpacity_) return;
        for (Node* child : this->getChildren())
            if (auto* rgba = child->asRGBA()) rgba->updateDisplayedOpacity(displayedOpacity_);
    }
    void updateDisplayedColor(const Color3B& parent) override {
        displayedColor_ = {static_cast<std::uint8_t>(color_.r * parent.r / 255),
                           static_cast<std::uint8_t>(color_.g * parent.g / 255),
                           static_cast<std::uint8_t>(color_.b * parent.b / 255)};
        if (!cascadeColor_) return;
        for (Node* child : this->getChildren())
            if (auto* rgba = child->asRGBA()) rgba->updateDisplayedColor(displayedColor_);
    }

    // A child added under a cascading parent takes the parent's displayed values.
    void addChild(Node* child, int zOrder, int tag) override {
        Base::addChild(child, zOrder, tag);
        auto* rgba = child->asRGBA();
        if (!rgba || child->getParent() != this) return;
        if (cascadeOpacity_) rgba->updateDisplayedOpacity(displayedOpacity_);
        if (cascadeColor_) rgba->updateDisplayedColor(displayedColor_);
    }

protected:
    std::uint8_t parentDisplayedOpacity() const {
        const Node* up = this->getParent();
        const RGBAProtocol* parent = up ? up->asRGBA() : nullptr;
        return parent && parent->isCascadeOpacityEnabled() ? parent->getDisplayedOpacity() : 255;
    }
    Color3B parentDisplayedColor() const {
        const Node* up = this->getParent();
        const RGBAProtocol* parent = up ? up->asRGBA() : nullptr;
        return parent && parent->isCascadeColorEnabled() ? parent->getDisplayedColor() : colors::white;
    }

    std::uint8_t opacity_ = 255, displayedOpacity_ = 255;
    Color3B color_ = colors::white, displayedColor_ = colors::white;
    bool cascadeOpacity_ = false, cascadeColor_ = false;
};

// A plain node with opacity and colour.
class NodeRGBA : public WithRGBA<Node> {
public:
    static NodeRGBA* create();
};

}  // namespace engine
