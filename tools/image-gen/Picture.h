#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "tools/image-gen/Canvas.h"

namespace imagegen {

// One picture to draw: its file name, its size in points and the pixels per point it is drawn at.
struct Picture {
    enum class Format { Png, Jpeg };

    std::string fileName;
    double width = 0;
    double height = 0;
    double scale = 2;
    std::function<void(Canvas&)> draw;
    // Covers every pixel, so the file needs no alpha channel.
    bool opaque = false;
    // JPEG only for files that are opened by their full file name (opaque pictures).
    Format format = Format::Png;

    int pixelWidth() const { return static_cast<int>(std::ceil(width * scale)); }
    int pixelHeight() const { return static_cast<int>(std::ceil(height * scale)); }
};

} // namespace imagegen
