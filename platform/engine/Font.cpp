/*
 * Measures, wraps and draws UTF-8 text with FreeType. A font name is resolved to a file, whose
 * face is opened once and shared by measuring and drawing. Font::layout splits text into lines and
 * sums their advances; Font::render takes those lines and draws them at the scaled size, as white
 * pixels whose alpha is the glyph coverage. Sizes travel as whole 64ths of a point. Without a
 * usable face, measuring falls back to fixed proportions of the size and drawing returns a
 * transparent image.
 */
#include "Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "FileUtils.h"
#include "Platform.h"

namespace engine {
namespace {

constexpr const char* kTag = "Font";
constexpr const char* kDefaultFont = "DejaVuSans.ttf";

struct Mapping {
    const char* name;
    const char* file;
};
// Names are compared exactly, including case, so the forms with and without the extension each
// need a row.
constexpr Mapping kFontTable[] = {
    {"nextel.ttf", "DejaVuSans-Bold.ttf"},
    {"nextel", "DejaVuSans-Bold.ttf"},
    {"8-BIT WONDER.ttf", "DejaVuSansMono-Bold.ttf"},
    {"8-BIT WONDER", "DejaVuSansMono-Bold.ttf"},
    {"Rotis SemiSans Bold 65", "DejaVuSansCondensed-Bold.ttf"},
    {"Rotis SemiSans Bold 65.ttf", "DejaVuSansCondensed-Bold.ttf"},
};

// One face per font file, kept for the run; glyph advances cached per size.
struct Face {
    // Stays null if the file could not be opened; the entry remains, so the open is not tried
    // again.
    FT_Face face = nullptr;
    std::unordered_map<std::uint64_t, float> advances;
    // The size now active in the face, in 64ths. -1 matches no real size, as toFixed gives at
    // least 1.
    long sizeSet = -1;
};

FT_Library library() {
    // The initializer runs once, so a failed start is logged once and stays null for the run.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            platform::log(platform::LogLevel::Error, kTag, "FreeType did not start; text is measured roughly");
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

Face* faceFor(const std::string& fontName) {
    // Map entries do not move when others are inserted, so the pointers held in byName and by
    // callers stay valid.
    static std::map<std::string, Face> faces;
    // Every label measures through here: the font name's face is kept for as
    // long as the file lookups it may have used.
    static std::unordered_map<std::string, Face*> byName;
    static unsigned byNameGeneration = 0;
    FileUtils* files = FileUtils::getInstance();
    // New search roots can lead a name to another file, so names are forgotten. Faces are keyed by
    // the file itself and remain.
    if (files->lookupGeneration() != byNameGeneration) {
        byName.clear();
        byNameGeneration = files->lookupGeneration();
    }
    if (auto known = byName.find(fontName); known != byName.end()) return known->second;
    std::string file = Font::fileForFontName(fontName);
    auto it = faces.find(file);
    if (it != faces.end()) {
        // Several names can share a file. An entry whose open failed is handed out as null, which
        // callers take as "estimate instead".
        Face* face = it->second.face ? &it->second : nullptr;
        byName.emplace(fontName, face);
        return face;
    }
    // The entry is created before the open, so a failure is remembered too.
    Face& entry = faces[file];
    if (FT_Library lib = library()) {
        if (FT_New_Face(lib, file.c_str(), 0, &entry.face) != 0) {
            platform::logf(platform::LogLevel::Error, kTag, "cannot open the font file %s", file.c_str());
            entry.face = nullptr;
        }
    }
    Face* face = entry.face ? &entry : nullptr;
    byName.emplace(fontName, face);
    return face;
}

// FreeType's 26.6 fixed point: 12.5 becomes 800. Zero and negative sizes are raised to 1, the
// smallest step.
long toFixed(float size) { return std::max(1L, std::lround(size * 64)); }

// A face has one active size, shared by everyone using it, so this must run before a glyph is
// loaded or metrics are read. At 72 dpi a point equals a pixel.
void setSize(Face& f, long size26) {
    if (f.sizeSet == size26) return;
    FT_Set_Char_Size(f.face, 0, size26, 72, 72);
    f.sizeSet = size26;
}

// The next code point of UTF-8 text; a broken sequence reads as U+FFFD and
// moves on one byte.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The lead byte's high bits give the number of bytes to follow: 0xC3 >> 5 is 6, so one; 0xE2
    // >> 4 is 14, so two. A stray continuation byte gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return U'\uFFFD';
    }
    // Keeps the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 makes
    // U+00E9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = byte(i + static_cast<std::size_t>(k));
        if ((n & 0xC0) != 0x80) {
            // Only the lead byte is passed over, so the byte that broke the sequence is read again
            // as a possible start.
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) out.push_back(nextCodePoint(s, i));
    return out;
}

float advanceOf(Face* f, long size26, char32_t cp) {
    // The estimate is 0.6 of the size per character: 6 points at size 10.
    if (!f) return size26 / 64.0f * 0.6f;
    // Size in the high 32 bits and code point in the low 32, so one map serves all sizes.
    std::uint64_t key = (static_cast<std::uint64_t>(size26) << 32) | cp;
    if (auto it = f->advances.find(key); it != f->advances.end()) return it->second;
    setSize(*f, size26);
    float advance = 0;
    if (FT_Load_Char(f->face, cp, FT_LOAD_NO_HINTING) == 0) advance = f->face->glyph->advance.x / 64.0f;
    // A glyph that failed to load is cached as 0 wide, and render likewise does not move the pen
    // for it.
    f->advances[key] = advance;
    return advance;
}

// A plain sum of advances without kerning; render moves its pen the same way, so measured and
// drawn widths agree.
float widthOf(Face* f, long size26, const std::string& text) {
    float w = 0;
    for (std::size_t i = 0; i < text.size();) w += advanceOf(f, size26, nextCodePoint(text, i));
    return w;
}

struct VerticalMetrics {
    float ascender, lineHeight;
};

VerticalMetrics metricsOf(Face* f, long size26) {
    // The estimate at size 10 is an ascender of 8 and a line height of 12.
    if (!f) return {size26 / 64.0f * 0.8f, size26 / 64.0f * 1.2f};
    setSize(*f, size26);
    const FT_Size_Metrics& m = f->face->size->metrics;
    return {m.ascender / 64.0f, m.height / 64.0f};
}

// Greedy wrap of one paragraph (no newlines) to `wrap` points.
void wrapParagraph(Face* f, long size26, const std::string& paragraph, float wrap, std::vector<std::string>& out) {
    std::string line;
    bool lineStarted = false;
    // The small tolerance absorbs float rounding, so text exactly as wide as the limit stays on
    // one line.
    auto fits = [&](const std::string& text) { return widthOf(f, size26, text) <= wrap + 1e-3f; };
    std::size_t start = 0;
    // start may equal the size: after a trailing space one more, empty word is read, which keeps
    // that space on the line. An empty paragraph gives one empty line.
    while (start <= paragraph.size()) {
        std::size_t space = paragraph.find(' ', start);
        std::string word = paragraph.substr(start, space == std::string::npos ? std::string::npos : space - start);
        std::string candidate = lineStarted ? line + " " + word : word;
        if (fits(candidate)) {
            line = candidate;
            lineStarted = true;
        } else {
            // The space at the break is dropped. With 6 points a character and a wrap of 30, "aa
            // bb cc" becomes "aa bb" and "cc".
            if (lineStarted) out.push_back(line);
            line.clear();
            lineStarted = true;
            if (fits(word)) {
                line = word;
            } else {
                // Too wide alone: cut between characters, at least one a line.
                std::string piece;
                for (std::size_t i = 0; i < word.size();) {
                    std::size_t from = i;
                    nextCodePoint(word, i);
                    std::string grown = piece + word.substr(from, i - from);
                    // The first character of a piece is taken even if too wide, so no empty piece
                    // is output and the loop moves on.
                    if (!piece.empty() && !fits(grown)) {
                        out.push_back(piece);
                        piece = word.substr(from, i - from);
                    } else {
                        piece = grown;
                    }
                }
                // The last piece stays open, so the next word can still join it.
                line = piece;
            }
        }
        if (space == std::string::npos) break;
        start = space + 1;
    }
    out.push_back(line);
}

}  // namespace

std::string Font::fileForFontName(const std::string& fontName) {
    for (const Mapping& m : kFontTable)
        if (fontName == m.name) return std::string(kFontDirectory) + m.file;
    // An existing absolute path is accepted whatever its extension.
    if (!fontName.empty() && fontName.front() == '/' && FileUtils::getInstance()->isFileExist(fontName))
        return fontName;
    auto dot = fontName.rfind('.');
    if (dot != std::string::npos) {
        std::string ext = fontName.substr(dot);
        // isFileExist is asked first because it records no miss, so an unknown font falls to the
        // default without a missing-file alert.
        if ((ext == ".ttf" || ext == ".otf" || ext == ".TTF") && FileUtils::getInstance()->isFileExist(fontName))
            return FileUtils::getInstance()->fullPathForFilename(fontName);
    }
    return std::string(kFontDirectory) + kDefaultFont;
}

float Font::lineWidth(const std::string& utf8, const std::string& fontName, float size) {
    // Line breaks are not treated specially here; a newline is measured like any other character.
    return widthOf(faceFor(fontName), toFixed(size), utf8);
}

Font::Layout Font::layout(const std::string& utf8, const std::string& fontName, float size, float wrapWidth) {
    Layout out;
    Face* f = faceFor(fontName);
    long size26 = toFixed(size);
    std::size_t start = 0;
    while (true) {
        std::size_t newline = utf8.find('\n', start);
        std::string paragraph = utf8.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // Drops the carriage return of a CRLF line end, which would otherwise be measured and
        // drawn.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        if (wrapWidth > 0) wrapParagraph(f, size26, paragraph, wrapWidth, out.lines);
        else out.lines.push_back(paragraph);
        // Tested after the line is stored, so "a\n" gives "a" and an empty line, and empty text
        // gives one line.
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    VerticalMetrics vm = metricsOf(f, size26);
    out.lineHeight = vm.lineHeight;
    out.ascender = vm.ascender;
    // lineWidths gets one entry per line in the same order; width is the widest of them.
    for (const std::string& line : out.lines) {
        float w = widthOf(f, size26, line);
        out.lineWidths.push_back(w);
        out.width = std::max(out.width, w);
    }
    out.height = out.lineHeight * static_cast<float>(out.lines.size());
    return out;
}

Image Font::render(const Layout& layout, const std::string& fontName, float size, const Size& box,
                   TextAlignment horizontal, VerticalTextAlignment vertical, float scale) {
    // Rounded up so a fraction of a pixel is not cut off: 100.25 at scale 2 gives 201. The lower
    // bound of 1 keeps an empty box a valid image.
    int w = std::clamp(static_cast<int>(std::ceil(box.width * scale)), 1, Image::kMaxSide);
    int h = std::clamp(static_cast<int>(std::ceil(box.height * scale)), 1, Image::kMaxSide);
    // White at zero alpha: the drawing below writes alpha only.
    Image image(w, h, {255, 255, 255, 0});
    Face* f = faceFor(fontName);
    if (!f) return image;
    // The font size is scaled, not the finished picture, so glyphs are drawn at final resolution.
    // Widths and metrics are therefore measured again instead of taken from the layout, whose line
    // breaks are kept.
    long size26 = toFixed(size * scale);
    VerticalMetrics vm = metricsOf(f, size26);
    float textHeight = vm.lineHeight * static_cast<float>(layout.lines.size());
    // For a height of 40 and text of 24, centring starts at 8. Text taller than the box gives a
    // negative top when centred or at the bottom, and is clipped below.
    float top = vertical == kVerticalTextAlignmentTop      ? 0
                : vertical == kVerticalTextAlignmentBottom ? h - textHeight
                                                           : (h - textHeight) / 2;
    for (std::size_t n = 0; n < layout.lines.size(); ++n) {
        const std::string& line = layout.lines[n];
        float lineW = widthOf(f, size26, line);
        float pen = horizontal == kTextAlignmentLeft    ? 0
                    : horizontal == kTextAlignmentRight ? w - lineW
                                                        : (w - lineW) / 2;
        float baseline = top + vm.ascender + vm.lineHeight * static_cast<float>(n);
        for (char32_t cp : codePoints(line)) {
            setSize(*f, size26);
            if (FT_Load_Char(f->face, cp, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
            FT_GlyphSlot g = f->face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            // The bitmap's offsets are relative to the pen on the baseline. bitmap_top counts
            // upwards while rows count down, hence the subtraction: baseline 20 and top 9 start at
            // row 11.
            int x0 = static_cast<int>(std::lround(pen)) + g->bitmap_left;
            int y0 = static_cast<int>(std::lround(baseline)) - g->bitmap_top;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned row = 0; row < bm.rows; ++row) {
                    for (unsigned col = 0; col < bm.width; ++col) {
                        int x = x0 + static_cast<int>(col), y = y0 + static_cast<int>(row);
                        if (x < 0 || y < 0 || x >= w || y >= h) continue;
                        // pitch is the byte distance between rows; it can differ from the width
                        // and be negative, so the offset is computed in a signed type.
                        std::uint8_t cover = bm.buffer[static_cast<std::ptrdiff_t>(row) * bm.pitch + col];
                        std::uint8_t& alpha = image.pixels[(static_cast<std::size_t>(y) * w + x) * 4 + 3];
                        // Keeps the stronger coverage where glyph boxes overlap, so a neighbour's
                        // empty corner does not erase ink already drawn.
                        alpha = std::max(alpha, cover);
                    }
                }
            }
            // The pen keeps its fraction and is rounded only for placing a glyph, so rounding
            // errors do not add up along the line.
            pen += g->advance.x / 64.0f;
        }
    }
    return image;
}

}  // namespace engine
