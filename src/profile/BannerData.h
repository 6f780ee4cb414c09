#pragma once

#include <array>

// A company banner: eight values, values[0] being value 1. The server sends
// them under the keys 102 to 109 (match list) or 'f' to 'm' (banner reply).
struct BannerData {
    std::array<int, 8> values{};

    // Values 1 to 7 above 0; value 8 is not looked at.
    bool isBannerDataValid() const {
        for (int i = 0; i < 7; ++i)
            if (values[static_cast<std::size_t>(i)] <= 0) return false;
        return true;
    }
    bool operator==(const BannerData&) const = default;
};
