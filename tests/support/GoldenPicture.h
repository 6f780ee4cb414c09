#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Image.h"
#include "engine/testing/Harness.h"

namespace testsupport {

// How far a frame may stray from its golden picture and still match: a pixel
// differs when one of its channels is off by more than `channel`, and the
// frame matches while at most `pixels` pixels differ. Room for the renderer's
// rounding, not for a missing label.
struct PictureTolerance {
    int channel = 8;
    int pixels = 32;
};

// A picture test's check: the frame against "<golden>/<name>.png", kept in
// the source tree beside the test. The frame is always written to
// "<output>/<name>.png" for a person to look at; on a mismatch a difference
// picture "<output>/<name>.diff.png" (differing pixels red over the golden
// picture greyed) goes beside it.
//
// With VOSK_UPDATE_GOLDEN=1 in the environment a missing or mismatching golden
// picture is rewritten from the frame instead (scripts/update-golden), after a
// deliberate change of art or layout.
class GoldenPicture {
public:
    GoldenPicture(std::string goldenDir, std::string outputDir);

    // Paints the running scene as it stands (Harness::snapshotImage) and
    // checks it.
    ::testing::AssertionResult check(engine::testing::Harness& harness, const std::string& name,
                                     PictureTolerance tolerance = {}) const;
    ::testing::AssertionResult check(const engine::Image& frame, const std::string& name,
                                     PictureTolerance tolerance = {}) const;

    struct Difference {
        bool sameSize = false;
        int pixels = 0;   // beyond the channel tolerance
        int largest = 0;  // the largest channel difference seen
    };
    // Compares two pictures; `marks`, when given, becomes the difference
    // picture (the expected size).
    static Difference compare(const engine::Image& expected, const engine::Image& actual, int channelTolerance,
                              engine::Image* marks = nullptr);

    static bool updating();

private:
    std::string goldenDir_;
    std::string outputDir_;
};

}  // namespace testsupport
