#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Image.h"
#include "Ref.h"

union pixman_image;

namespace engine {

// Sampling parameters as the engine's API sets them (GL's filter and wrap modes).
enum class TexFilter { Linear, Nearest };
enum class TexWrap { ClampToEdge, Repeat };
struct TexParams {
    TexFilter minFilter = TexFilter::Linear;
    TexFilter magFilter = TexFilter::Linear;
    TexWrap wrapS = TexWrap::ClampToEdge;
    TexWrap wrapT = TexWrap::ClampToEdge;
    constexpr bool operator==(const TexParams&) const = default;
};

// A picture the renderers draw from. The size is known from the start; the
// pixels are made when a renderer first asks for them (decoded from the
// file, or drawn by a label), so the null renderer never pays for them.
// Render targets own a picture that the software renderer draws into; its
// rows run from the bottom, as an OpenGL framebuffer's do, which is why the
// engine shows such a texture flipped vertically. It holds premultiplied
// alpha, as the compositing leaves it.
class Texture2D : public Ref {
public:
    using PixelSource = std::function<bool(Image& out)>;

    // A texture of a PNG file at that path, sized from its header; null
    // (with *why) when the header cannot be read.
    static Texture2D* createWithPngFile(const std::string& fullPath, const std::string& name,
                                        std::string* why = nullptr);
    static Texture2D* createWithImage(Image image, const std::string& name = {});
    // A texture whose pixels `source` makes on first use.
    static Texture2D* createWithSource(int pixelsWide, int pixelsHigh, PixelSource source,
                                       const std::string& name = {});
    // A transparent render target.
    static Texture2D* createRenderTarget(int pixelsWide, int pixelsHigh);
    ~Texture2D() override;

    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    Size getContentSizeInPixels() const { return {float(pixelsWide_), float(pixelsHigh_)}; }
    // Points: pixels over the director's content scale factor.
    Size getContentSize() const;

    // The file name it was made from (as asked for), or a made-up name.
    const std::string& getName() const { return name_; }
    const std::string& getPath() const { return path_; }
    // Distinct for every texture of the run; the recording renderer names textures by it.
    unsigned getSerial() const { return serial_; }

    // The pixels, or null when they cannot be made (logged once).
    const Image* image();
    // A render target's picture; null for other textures.
    Image* renderTargetImage() { return renderTarget_ ? image_.get() : nullptr; }
    bool isRenderTarget() const { return renderTarget_; }
    bool hasPixelsLoaded() const { return image_ != nullptr; }
    // The pixels as the software renderer composites them, premultiplied:
    // made from image() on first use and kept, so no draw converts them; a
    // render target's is its own picture. Null when there are no pixels.
    pixman_image* compositeImage();

    // Kept for whoever asks; the software renderer samples the nearest
    // texel and clamps to the edge whatever they say.
    void setTexParameters(const TexParams& params) { params_ = params; }
    const TexParams& getTexParameters() const { return params_; }
    void setAntiAliasTexParameters() { params_.minFilter = params_.magFilter = TexFilter::Linear; }
    void setAliasTexParameters() { params_.minFilter = params_.magFilter = TexFilter::Nearest; }
    bool isAntiAliased() const { return params_.magFilter == TexFilter::Linear; }
    // Textures hold straight alpha.
    bool hasPremultipliedAlpha() const { return false; }

private:
    Texture2D();

    int pixelsWide_ = 0, pixelsHigh_ = 0;
    std::string name_, path_;
    unsigned serial_;
    PixelSource source_;
    std::unique_ptr<Image> image_;
    pixman_image* composite_ = nullptr;
    std::vector<std::uint32_t> premultiplied_;
    bool failed_ = false;
    bool renderTarget_ = false;
    TexParams params_;
};

}  // namespace engine
