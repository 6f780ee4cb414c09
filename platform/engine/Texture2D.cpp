/*
 * Creates textures whose dimensions are settled at construction while their pixels may follow
 * later. image() runs the stored source on demand and keeps the result; compositeImage() builds on
 * image() and wraps the pixels for pixman. The pixman wrapper points into memory the texture owns,
 * so those buffers must neither move nor die before it. The factories hand back autoreleased
 * objects, so a caller that wants to keep one must retain it.
 */
#include "Texture2D.h"

#include <pixman.h>

#include <algorithm>

#include "Director.h"
#include "Platform.h"

namespace engine {
namespace {
unsigned gNextSerial = 1;
}

Texture2D::Texture2D() : serial_(gNextSerial++) {}

Texture2D::~Texture2D() {
    // Runs before the members are destroyed, so the pixman image goes while the buffer it points
    // into still exists.
    if (composite_) pixman_image_unref(composite_);
}

Texture2D* Texture2D::createWithPngFile(const std::string& fullPath, const std::string& name, std::string* why) {
    int w = 0, h = 0;
    if (!Image::readPngSizeFromFile(fullPath, w, h, why)) return nullptr;
    auto* texture = new Texture2D();
    texture->pixelsWide_ = w;
    texture->pixelsHigh_ = h;
    texture->name_ = name;
    texture->path_ = fullPath;
    // Captures copies of the path and size rather than the texture, so the source holds no pointer
    // back to its owner.
    texture->source_ = [fullPath, w, h](Image& out) {
        std::string problem;
        if (!Image::loadPng(fullPath, out, &problem)) {
            platform::logf(platform::LogLevel::Error, "Texture2D", "cannot decode %s: %s", fullPath.c_str(),
                           problem.c_str());
            return false;
        }
        // The size getters have already answered from the header, so a picture of another size is
        // refused instead of contradicting them.
        if (out.width != w || out.height != h) {
            platform::logf(platform::LogLevel::Error, "Texture2D", "%s changed size since it was loaded",
                           fullPath.c_str());
            return false;
        }
        return true;
    };
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithImage(Image image, const std::string& name) {
    auto* texture = new Texture2D();
    texture->pixelsWide_ = image.width;
    texture->pixelsHigh_ = image.height;
    // The constructor has already set the serial, so an unnamed image with serial 7 is called
    // "image#7".
    texture->name_ = name.empty() ? "image#" + std::to_string(texture->serial_) : name;
    texture->image_ = std::make_unique<Image>(std::move(image));
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithSource(int pixelsWide, int pixelsHigh, PixelSource source, const std::string& name) {
    auto* texture = new Texture2D();
    // Negative sizes become 0.
    texture->pixelsWide_ = std::max(pixelsWide, 0);
    texture->pixelsHigh_ = std::max(pixelsHigh, 0);
    texture->name_ = name.empty() ? "texture#" + std::to_string(texture->serial_) : name;
    texture->source_ = std::move(source);
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createRenderTarget(int pixelsWide, int pixelsHigh) {
    auto* texture = new Texture2D();
    // Clamped before the picture below is allocated, so its sides stay within 0 and
    // Image::kMaxSide.
    texture->pixelsWide_ = std::clamp(pixelsWide, 0, Image::kMaxSide);
    texture->pixelsHigh_ = std::clamp(pixelsHigh, 0, Image::kMaxSide);
    texture->name_ = "rendertexture#" + std::to_string(texture->serial_);
    texture->renderTarget_ = true;
    texture->image_ = std::make_unique<Image>(texture->pixelsWide_, texture->pixelsHigh_);
    texture->autorelease();
    return texture;
}

Size Texture2D::getContentSize() const {
    // 512 pixels at a scale factor of 2 give 256 points; the float divisor keeps fractions.
    float scale = Director::sharedDirector()->getContentScaleFactor();
    return {pixelsWide_ / scale, pixelsHigh_ / scale};
}

const Image* Texture2D::image() {
    if (image_) return image_.get();
    if (failed_ || !source_) return nullptr;
    auto made = std::make_unique<Image>();
    if (!source_(*made) || made->empty()) {
        // The failure is remembered, so a source that fails or yields an empty picture is not run
        // again on each draw.
        failed_ = true;
        return nullptr;
    }
    image_ = std::move(made);
    return image_.get();
}

}  // namespace engine

namespace engine {

pixman_image* Texture2D::compositeImage() {
    if (composite_) return composite_;
    const Image* straight = image();
    if (!straight || straight->empty()) return nullptr;
    const int w = straight->width, h = straight->height;
    if (renderTarget_) {
        // Drawn into and read in place: bytes R, G, B, A like any Image.
        composite_ = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h,
                                              reinterpret_cast<std::uint32_t*>(image_->pixels.data()), w * 4);
        return composite_;
    }
    // Sized before data() is handed to pixman below; a later resize could move the buffer under
    // composite_. The cast makes the multiplication run in size_t.
    premultiplied_.resize(static_cast<std::size_t>(w) * h);
    const std::uint8_t* p = straight->pixels.data();
    bool opaque = true;
    for (std::uint32_t& out : premultiplied_) {
        const unsigned a = p[3];
        opaque = opaque && a == 255;
        auto times = [a](unsigned c) {
            // Divides by 255 with rounding, without a division: c = 200 and a = 128 give t =
            // 25728, then (25728 + 100) >> 8 = 100. With a = 255 the colour comes back unchanged.
            unsigned t = c * a + 128;
            return (t + (t >> 8)) >> 8;
        };
        // The bytes arrive as R, G, B, A, but this format wants a word with alpha at the top and
        // blue at the bottom.
        out = a << 24 | times(p[0]) << 16 | times(p[1]) << 8 | times(p[2]);
        p += 4;
    }
    // Said opaque, over becomes a copy.
    composite_ =
        pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, w, h, premultiplied_.data(), w * 4);
    return composite_;
}

}  // namespace engine
