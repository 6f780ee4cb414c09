/*
 * Compares a rendered frame with a stored golden PNG and reports the result as a gtest assertion.
 * check() saves the frame, loads the golden picture and lets compare() count the differing pixels
 * and paint them into a marks image. A match within tolerance ends there; otherwise update mode
 * stores the frame as the new golden picture, and a normal run fails with the paths needed to look
 * into it.
 */
#include "GoldenPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace testsupport {

GoldenPicture::GoldenPicture(std::string goldenDir, std::string outputDir)
    : goldenDir_(std::move(goldenDir)), outputDir_(std::move(outputDir)) {}

// Only the exact value "1" turns updating on; unset, empty or "true" leaves it off.
bool GoldenPicture::updating() {
    const char* value = std::getenv("VOSK_UPDATE_GOLDEN");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

GoldenPicture::Difference GoldenPicture::compare(const engine::Image& expected, const engine::Image& actual,
                                                 int channelTolerance, engine::Image* marks) {
    Difference d;
    d.sameSize = expected.width == actual.width && expected.height == actual.height;
    if (marks) *marks = engine::Image(expected.width, expected.height, {0, 0, 0, 255});
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const engine::Color4B e = expected.pixel(x, y);
            const engine::Color4B a = actual.pixel(x, y);
            // The worst of the four channels stands for the pixel, so a pixel off in several
            // channels still counts once.
            const int largest =
                std::max({std::abs(e.r - a.r), std::abs(e.g - a.g), std::abs(e.b - a.b), std::abs(e.a - a.a)});
            d.largest = std::max(d.largest, largest);
            // The tolerance itself still passes: with a tolerance of 2, a channel off by 2 is
            // equal and one off by 3 differs.
            const bool differs = largest > channelTolerance;
            if (differs) ++d.pixels;
            if (!marks) continue;
            if (differs) {
                marks->setPixel(x, y, {255, 0, 0, 255});
            } else {
                // The golden picture faint, so the red marks can be placed.
                const auto grey = static_cast<std::uint8_t>(160 + (e.r + e.g + e.b) / 12);
                marks->setPixel(x, y, {grey, grey, grey, 255});
            }
        }
    }
    return d;
}

::testing::AssertionResult GoldenPicture::check(engine::testing::Harness& harness, const std::string& name,
                                                PictureTolerance tolerance) const {
    return check(harness.snapshotImage(), name, tolerance);
}

::testing::AssertionResult GoldenPicture::check(const engine::Image& frame, const std::string& name,
                                                PictureTolerance tolerance) const {
    namespace fs = std::filesystem;
    // Folder and removal errors are dropped here because a folder that cannot be used shows up
    // when writePng fails, with its reason in `why`.
    std::error_code ignored;
    fs::create_directories(outputDir_, ignored);
    const std::string actualPath = outputDir_ + "/" + name + ".png";
    const std::string diffPath = outputDir_ + "/" + name + ".diff.png";
    const std::string goldenPath = goldenDir_ + "/" + name + ".png";
    // Removed before comparing, so a passing run does not leave an earlier failure's difference
    // picture behind.
    fs::remove(diffPath, ignored);

    std::string why;
    // Written before any verdict, so the frame is there to look at after a pass as well as a
    // failure.
    if (!frame.writePng(actualPath, &why))
        return ::testing::AssertionFailure() << "cannot write " << actualPath << ": " << why;

    engine::Image golden;
    // A golden picture that fails to load is not yet a failure: update mode may still create it,
    // and otherwise `why` goes into the message below.
    const bool haveGolden = engine::Image::loadPng(goldenPath, golden, &why);
    Difference d;
    engine::Image marks;
    if (haveGolden) {
        d = compare(golden, frame, tolerance.channel, &marks);
        // This comes before the update branch, so updating leaves a golden picture alone while the
        // frame is within tolerance, and small rendering noise does not rewrite it.
        if (d.sameSize && d.pixels <= tolerance.pixels) return ::testing::AssertionSuccess();
    }

    if (updating()) {
        fs::create_directories(goldenDir_, ignored);
        if (!frame.writePng(goldenPath, &why))
            return ::testing::AssertionFailure() << "cannot write the golden picture " << goldenPath << ": " << why;
        return ::testing::AssertionSuccess();
    }
    if (!haveGolden)
        return ::testing::AssertionFailure() << "no golden picture " << goldenPath << " (" << why << "); the frame is "
                                             << actualPath << ", scripts/update-golden makes it the golden one";
    // Differing sizes fail whatever the pixel count, and no difference picture is written for
    // them.
    if (!d.sameSize)
        return ::testing::AssertionFailure()
               << name << " is " << frame.width << "x" << frame.height << ", its golden picture " << golden.width << "x"
               << golden.height << ": " << actualPath << " against " << goldenPath
               << " (after a deliberate change, scripts/update-golden)";
    // Reached only with a golden picture of the same size and more differing pixels than allowed,
    // so the marks line up with the frame.
    marks.writePng(diffPath);
    return ::testing::AssertionFailure() << name << ": " << d.pixels << " pixels differ from " << goldenPath
                                         << " by more than " << tolerance.channel << " a channel (at most "
                                         << tolerance.pixels << " may; the largest difference is " << d.largest
                                         << "); the frame is " << actualPath << ", the differences " << diffPath
                                         << " (after a deliberate change, scripts/update-golden)";
}

}  // namespace testsupport
