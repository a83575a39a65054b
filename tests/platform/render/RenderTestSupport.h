/*
 * Common ground for tests that draw a window and then judge its pixels. The fixture resets the
 * process-wide UI state before and after each test, so one test's animations, queued work or clock
 * do not reach the next. A test builds views, renders them to a bitmap, and probes it by point or
 * counts matching pixels in an area. Both ways convert between points and pixels with the main
 * screen's current scale, so the bitmap must have been rendered at that scale.
 */
#pragma once

#include "platform/base/Bitmap.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextDrawing.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace rendertest {

// One pixel as 0-255 channels.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;

    // Red sits in the top byte and alpha in the lowest: 0xff0000ff gives r 255, g 0, b 0, a 255.
    static Rgba of(std::uint32_t packed) {
        return {static_cast<int>(packed >> 24 & 0xff), static_cast<int>(packed >> 16 & 0xff),
                static_cast<int>(packed >> 8 & 0xff), static_cast<int>(packed & 0xff)};
    }
    static Rgba of(const ui::Color& c) { return {c.red255(), c.green255(), c.blue255(), c.alpha255()}; }
    // The limit is inclusive and applies to each channel separately, alpha too: with 6, a red of
    // 249 matches 255 and 248 does not.
    bool near(const Rgba& o, int tolerance = 6) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance &&
               std::abs(a - o.a) <= tolerance;
    }
    friend std::ostream& operator<<(std::ostream& out, const Rgba& p) {
        return out << "rgba(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
    }
};

// Every test gets a manual clock, an empty run loop, a fresh application and the default screen (scale 2).
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        ui::ViewAnimations::resetForTesting();
        ui::Screen::main().resetForTesting();
        clock = std::make_shared<base::ManualClock>();
        base::Clock::setCurrent(clock);
        ui::Application::shared().resetForTesting();
    }
    void TearDown() override {
        // The first responder is global, so one left by a test would otherwise still be current in
        // the next.
        if (auto* responder = ui::Responder::currentFirstResponder()) responder->forceResignFirstResponder();
        ui::Application::shared().resetForTesting();
        base::RunLoop::main().resetForTesting();
        ui::ViewAnimations::resetForTesting();
        base::Clock::setCurrent(nullptr);
    }

    static double scale() { return ui::Screen::main().scale(); }

    // The pixel under a point given in points.
    static Rgba at(const base::Bitmap& bitmap, double x, double y) {
        // Rounding down picks the pixel that holds the point: at scale 2, x = 48.5 reads column
        // 97.
        return Rgba::of(bitmap.pixelAt(static_cast<int>(std::floor(x * scale())), static_cast<int>(std::floor(y * scale()))));
    }

    // Pixels inside (or, with `outside`, outside) a rectangle in points that satisfy `test`.
    static int count(const base::Bitmap& bitmap, const ui::Rect& rect, const std::function<bool(const Rgba&)>& test,
                     bool outside = false) {
        int found = 0;
        const double s = scale();
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                // Testing pixel centres keeps whole-point edges unambiguous: at scale 2, columns
                // 39 and 40 lie at 19.75 and 20.25, either side of an edge at 20.
                const ui::Point p{(x + 0.5) / s, (y + 0.5) / s};
                if (rect.contains(p) == outside) continue;
                if (test(Rgba::of(bitmap.pixelAt(x, y)))) ++found;
            }
        }
        return found;
    }

    // A window of `size` points with a white background, not shown on the application's screen.
    static std::shared_ptr<ui::Window> whiteWindow(ui::Size size = {100, 100}) {
        auto window = ui::Window::create({{0, 0}, size});
        window->setBackgroundColor(ui::Color::white());
        return window;
    }

    // Clear pixels need the alpha test, since their zero channels would pass as dark. One channel
    // below 200 is enough, so pure red counts as ink.
    static bool isInk(const Rgba& p) { return p.a > 0 && (p.r < 200 || p.g < 200 || p.b < 200); }

    std::shared_ptr<base::ManualClock> clock;
};

// GTEST_SKIP returns from the enclosing function, so this must stand in the test body itself;
// inside a helper it would end only the helper.
#define SKIP_WITHOUT_CJK_FONT()                                                                                     \
    do {                                                                                                            \
        if (!render::TextDrawing::hasPreferredFamily()) {                                                          \
            GTEST_SKIP() << "font \"" << render::TextDrawing::kPreferredFamily                                      \
                         << "\" is not installed (Debian package fonts-wqy-microhei); glyph checks skipped";       \
        }                                                                                                           \
    } while (false)

} // namespace rendertest
