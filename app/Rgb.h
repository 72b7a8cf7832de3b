// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace servotrim {

// A text colour of a window, 0..255 per component.
struct Rgb {
    int red;
    int green;
    int blue;

    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The page texts' colours.
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 150, 0};

} // namespace servotrim
