#pragma once

#include <string>
#include <vector>

#include "Geometry.h"
#include "Image.h"

namespace engine {

enum TextAlignment { kTextAlignmentLeft = 0, kTextAlignmentCenter = 1, kTextAlignmentRight = 2 };
enum VerticalTextAlignment {
    kVerticalTextAlignmentTop = 0,
    kVerticalTextAlignmentCenter = 1,
    kVerticalTextAlignmentBottom = 2,
};

// TrueType text through FreeType: the fonts that stand in for the game's,
// text measured and wrapped, and text drawn into a picture.
//
// Sizes are points, measured at 72 dpi (a 12-point font is 12 pixels at a
// content scale of 1).
class Font {
public:
    // The DejaVu fonts of Debian's fonts-dejavu-core stand in for the
    // game's fonts:
    //   "nextel.ttf"              DejaVuSans-Bold.ttf
    //   "8-BIT WONDER.ttf"        DejaVuSansMono-Bold.ttf
    //   "Rotis SemiSans Bold 65"  DejaVuSansCondensed-Bold.ttf
    // Any other name is a font file found through FileUtils, else DejaVuSans.ttf.
    static std::string fileForFontName(const std::string& fontName);
    static constexpr const char* kFontDirectory = "/usr/share/fonts/truetype/dejavu/";

    struct Layout {
        std::vector<std::string> lines;
        std::vector<float> lineWidths;
        float lineHeight = 0;
        float ascender = 0;
        float width = 0;   // the widest line
        float height = 0;  // lines × line height
    };

    // Lines at each newline and, with a wrap width above 0, greedily at the
    // spaces so that no line is wider than it (a word wider than the width
    // is broken between characters).
    static Layout layout(const std::string& utf8, const std::string& fontName, float size, float wrapWidth = 0);
    static float lineWidth(const std::string& utf8, const std::string& fontName, float size);

    // Draws laid-out text, white with coverage as alpha, into a picture of
    // box × scale pixels, aligned in the box.
    static Image render(const Layout& layout, const std::string& fontName, float size, const Size& box,
                        TextAlignment horizontal, VerticalTextAlignment vertical, float scale);
};

}  // namespace engine
