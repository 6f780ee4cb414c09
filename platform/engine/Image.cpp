/*
 * Stores pictures as tightly packed RGBA bytes and moves them between memory and PNG through
 * libpng. Loading reads the whole file, checks the header's size against the limit, and only then
 * lets libpng decode. Failures return false with an optional reason, and results are handed over
 * only on success, so a caller's old picture or size survives a failed read. Writing goes through
 * a temporary file that is renamed into place.
 */
#include "Image.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace engine {
namespace {

void setWhy(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Each byte is widened before its shift, because a plain byte promotes to signed int and could
// overflow at 24 bits. Bytes 0, 0, 1, 0 give 256.
std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// Negative sides become 0, giving an empty picture. The sides are widened before multiplying so
// that the byte count is not computed in int.
Image::Image(int w, int h, Color4B fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    this->fill(fill);
}

Color4B Image::pixel(int x, int y) const {
    // Reads outside the picture give transparent black and writes there are dropped, so callers
    // may run over the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Color4B color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

void Image::fill(Color4B color) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
}

bool Image::readPngSize(std::span<const unsigned char> bytes, int& width, int& height, std::string* why) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, then the IHDR chunk: length, type, width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        setWhy(why, "not a PNG file");
        return false;
    }
    std::uint32_t w = bigEndian32(bytes.data() + 16), h = bigEndian32(bytes.data() + 20);
    // Compared while still unsigned: a value of 2^31 or more would turn negative as an int and
    // slip under the limit.
    if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(kMaxSide) || h > static_cast<std::uint32_t>(kMaxSide)) {
        setWhy(why, "PNG size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool Image::readPngSizeFromFile(const std::string& path, int& width, int& height, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    // The first 24 bytes reach through the height field, so the size is known without loading the
    // pixels.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) {
        setWhy(why, in.is_open() ? "file too short for a PNG" : "cannot open the file");
        return false;
    }
    return readPngSize(head, width, height, why);
}

bool Image::decodePng(std::span<const unsigned char> bytes, Image& out, std::string* why) {
    int w = 0, h = 0;
    // Rejects oversized pictures before any pixel memory is allocated.
    if (!readPngSize(bytes, w, h, why)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        setWhy(why, std::string("broken PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    // Set between the two libpng calls: it asks for conversion to 8-bit RGBA whatever the file
    // holds, and PNG_IMAGE_SIZE below depends on it. A 10 x 5 picture then needs 200 bytes.
    image.format = PNG_FORMAT_RGBA;
    Image decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        setWhy(why, std::string("broken PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    out = std::move(decoded);
    return true;
}

bool Image::loadPng(const std::string& path, Image& out, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setWhy(why, "cannot open the file");
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    return decodePng(bytes, out, why);
}

bool Image::writePng(const std::string& path, std::string* why) const {
    // The buffer must match the sides, or libpng would read past its end.
    if (empty() || pixels.size() != static_cast<std::size_t>(width) * height * 4) {
        setWhy(why, "empty image");
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Placed beside the target so the rename stays on one file system and readers never see a
    // half-written picture. The process id keeps two processes from sharing a temporary name.
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(), 0, nullptr)) {
        setWhy(why, std::string("cannot write PNG: ") + image.message);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        setWhy(why, "cannot rename the written file into place");
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
