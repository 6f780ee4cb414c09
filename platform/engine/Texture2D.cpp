#include "Texture2D.h"

#include <algorithm>

#include "Director.h"
#include "Platform.h"

namespace engine {
namespace {
unsigned gNextSerial = 1;
}

Texture2D::Texture2D() : serial_(gNextSerial++) {}

Texture2D* Texture2D::createWithPngFile(const std::string& fullPath, const std::string& name, std::string* why) {
    int w = 0, h = 0;
    if (!Image::readPngSizeFromFile(fullPath, w, h, why)) return nullptr;
    auto* texture = new Texture2D();
    texture->pixelsWide_ = w;
    texture->pixelsHigh_ = h;
    texture->name_ = name;
    texture->path_ = fullPath;
    texture->source_ = [fullPath, w, h](Image& out) {
        std::string problem;
        if (!Image::loadPng(fullPath, out, &problem)) {
            platform::logf(platform::LogLevel::Error, "Texture2D", "cannot decode %s: %s", fullPath.c_str(),
                           problem.c_str());
            return false;
        }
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
    texture->name_ = name.empty() ? "image#" + std::to_string(texture->serial_) : name;
    texture->image_ = std::make_unique<Image>(std::move(image));
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithSource(int pixelsWide, int pixelsHigh, PixelSource source, const std::string& name) {
    auto* texture = new Texture2D();
    texture->pixelsWide_ = std::max(pixelsWide, 0);
    texture->pixelsHigh_ = std::max(pixelsHigh, 0);
    texture->name_ = name.empty() ? "texture#" + std::to_string(texture->serial_) : name;
    texture->source_ = std::move(source);
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createRenderTarget(int pixelsWide, int pixelsHigh) {
    auto* texture = new Texture2D();
    texture->pixelsWide_ = std::clamp(pixelsWide, 0, Image::kMaxSide);
    texture->pixelsHigh_ = std::clamp(pixelsHigh, 0, Image::kMaxSide);
    texture->name_ = "rendertexture#" + std::to_string(texture->serial_);
    texture->renderTarget_ = true;
    texture->image_ = std::make_unique<Image>(texture->pixelsWide_, texture->pixelsHigh_);
    texture->autorelease();
    return texture;
}

Size Texture2D::getContentSize() const {
    float scale = Director::sharedDirector()->getContentScaleFactor();
    return {pixelsWide_ / scale, pixelsHigh_ / scale};
}

const Image* Texture2D::image() {
    if (image_) return image_.get();
    if (failed_ || !source_) return nullptr;
    auto made = std::make_unique<Image>();
    if (!source_(*made) || made->empty()) {
        failed_ = true;
        return nullptr;
    }
    image_ = std::move(made);
    return image_.get();
}

}  // namespace engine
