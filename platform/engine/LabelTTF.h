#pragma once

#include <string>

#include "Font.h"
#include "Sprite.h"

namespace engine {

// A line or box of text in a TrueType font (see Font for the fonts that
// stand in for the game's). It is a sprite whose texture is the drawn text:
// white glyphs that the label's colour tints.
//
// Content size: with no dimensions, the text's own size (widest line by the
// lines' height); with a width, the text is wrapped to it and the height is
// the lines' unless a height is given too; with both, the box. An empty text
// has no texture, and the content size of its dimensions (zero without).
class LabelTTF : public Sprite {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextAlignment horizontal);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextAlignment horizontal, VerticalTextAlignment vertical);

    bool init() override;
    virtual bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                                const Size& dimensions = {}, TextAlignment horizontal = kTextAlignmentCenter,
                                VerticalTextAlignment vertical = kVerticalTextAlignmentTop);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment getHorizontalAlignment() const { return horizontal_; }
    void setVerticalAlignment(VerticalTextAlignment alignment);
    VerticalTextAlignment getVerticalAlignment() const { return vertical_; }

    // The lines the text was laid out in (after wrapping).
    std::size_t getLineCount() const { return layout_.lines.size(); }
    const Font::Layout& getLayout() const { return layout_; }

    std::string describe() const override;

protected:
    LabelTTF() = default;
    void updateTexture();

    std::string text_;
    std::string fontName_ = "Helvetica";
    float fontSize_ = 12;
    Size dimensions_;
    TextAlignment horizontal_ = kTextAlignmentCenter;
    VerticalTextAlignment vertical_ = kVerticalTextAlignmentTop;
    Font::Layout layout_;
};

}  // namespace engine
