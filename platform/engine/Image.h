#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Color.h"

namespace engine {

// An RGBA picture, 8 bits a channel, straight alpha, rows from the top.
// Decoding and encoding PNG go through libpng.
struct Image {
    // Pictures above this many pixels a side are refused: a small file can
    // claim an enormous size.
    static constexpr int kMaxSide = 8192;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4

    Image() = default;
    // A picture of one colour (transparent black by default).
    Image(int w, int h, Color4B fill = {0, 0, 0, 0});

    bool empty() const { return width <= 0 || height <= 0; }
    Color4B pixel(int x, int y) const;  // transparent black outside
    void setPixel(int x, int y, Color4B color);
    void fill(Color4B color);

    // The size in a PNG's header, without decoding. False (with *why) when the
    // bytes are no PNG or the size is out of range.
    static bool readPngSize(std::span<const unsigned char> bytes, int& width, int& height, std::string* why = nullptr);
    // The same from the first bytes of the file at that exact path.
    static bool readPngSizeFromFile(const std::string& path, int& width, int& height, std::string* why = nullptr);
    // Any PNG colour type becomes RGBA. False (with *why) on broken data.
    static bool decodePng(std::span<const unsigned char> bytes, Image& out, std::string* why = nullptr);
    static bool loadPng(const std::string& path, Image& out, std::string* why = nullptr);
    // Written whole to a temporary file beside it and renamed over the old one.
    bool writePng(const std::string& path, std::string* why = nullptr) const;
};

}  // namespace engine
