#pragma once

#include <algorithm>
#include <climits>
#include <string>

#include "engine/LabelTTF.h"
#include "engine/Platform.h"
#include "ui/Create.h"

// What the self-updating time labels share: the label creators under their
// engine names, and whole wall-clock seconds read through the platform layer
// (so tests can step them).
template <class T>
class TimeLabel : public engine::LabelTTF {
public:
    // Each answers null when the label cannot be initialised.
    static T* create() {
        return createWith(new T(), [](T* label) { return label->init(); });
    }
    // No fixed dimensions, centred and top-aligned.
    static T* create(const std::string& text, const std::string& fontName, float fontSize) {
        return create(text, fontName, fontSize, engine::Size(), engine::kTextAlignmentCenter,
                      engine::kVerticalTextAlignmentTop);
    }
    static T* create(const std::string& text, const std::string& fontName, float fontSize,
                     const engine::Size& dimensions, engine::TextAlignment horizontal) {
        return create(text, fontName, fontSize, dimensions, horizontal, engine::kVerticalTextAlignmentTop);
    }
    static T* create(const std::string& text, const std::string& fontName, float fontSize,
                     const engine::Size& dimensions, engine::TextAlignment horizontal,
                     engine::VerticalTextAlignment vertical) {
        return createWith(new T(), [&](T* label) {
            return label->initWithString(text, fontName, fontSize, dimensions, horizontal, vertical);
        });
    }
    static T* labelWithString(const std::string& text, const std::string& fontName, float fontSize) {
        return create(text, fontName, fontSize);
    }
    static T* labelWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const engine::Size& dimensions, engine::TextAlignment horizontal) {
        return create(text, fontName, fontSize, dimensions, horizontal);
    }
    static T* labelWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const engine::Size& dimensions, engine::TextAlignment horizontal,
                              engine::VerticalTextAlignment vertical) {
        return create(text, fontName, fontSize, dimensions, horizontal, vertical);
    }
    static T* node() { return create(); }

    // The wall clock in whole seconds.
    static long now() { return static_cast<long>(engine::platform::wallSeconds()); }
    // Whole seconds from the reference to now (negative when the clock was set
    // back), kept within an int.
    static int secondsSince(long reference) {
        return clampToInt(static_cast<double>(now()) - static_cast<double>(reference));
    }
    static int clampToInt(double seconds) {
        return static_cast<int>(std::clamp(seconds, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    }

protected:
    TimeLabel() = default;

    // A new tick in place of the running one, so the next call comes a whole
    // interval later.
    void replaceTick(engine::SEL_Schedule tick, float interval) {
        unschedule(tick);
        schedule(tick, interval);
    }
};
