#pragma once

namespace servotrim {

// A text colour of a window, 0..255 per component.
struct Rgb {
    int red;
    int green;
    int blue;
};

} // namespace servotrim
