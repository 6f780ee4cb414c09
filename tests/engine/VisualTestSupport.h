#pragma once

// Shared by the tests of the visual node kinds and resources: the tests'
// own asset pack and a harness that searches it.

#include <string>

#include "engine/testing/Harness.h"

namespace visualtest {

// tests/engine/assets/, with a trailing '/'. The pictures there are made by
// assets/tools/placeholders.py from its placeholders.txt.
inline std::string assetsDir() { return VOSK_ENGINE_TEST_ASSETS; }

inline engine::testing::HarnessOptions withAssets(engine::testing::HarnessOptions options = {}) {
    options.assetRoots = {assetsDir()};
    return options;
}

}  // namespace visualtest
