#pragma once

#include "Layer.h"

namespace engine {

// The states of a control (the values of the engine's API).
enum ControlState {
    kControlStateNormal = 1 << 0,
    kControlStateHighlighted = 1 << 1,
    kControlStateDisabled = 1 << 2,
    kControlStateSelected = 1 << 3,
};

// The base of the engine's controls (the text-entry box): a layer that can
// be disabled, highlighted while pressed and selected, and shows its state.
// Code that walks a tree (recursive fades, recolouring) tells controls from
// other layers by this class.
class Control : public LayerRGBA {
public:
    ENGINE_CREATE_FUNC(Control)
    bool init() override;

    // Disabling also ends the highlight.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    virtual void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // Disabled, else highlighted, else selected, else normal.
    ControlState getState() const;

    // Whether the touch lands inside the control's bounding box.
    virtual bool isTouchInside(Touch* touch) const;
    // Whether the control and every ancestor are visible.
    bool hasVisibleParents() const;

protected:
    // Called whenever the state changes, to show it.
    virtual void needsLayout() {}

private:
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace engine
