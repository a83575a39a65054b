// The chat's 35 emoji as the renderer draws them where a person sees them: the emoji panel's keys, the toolbar's
// text field and a sent text bubble. Each is a real colour glyph, not the box drawn for a character no font has:
// every emoji shows colours that text drawn in one colour over its background cannot (any blend of the two), and
// differs from the same place drawn with a character no font has.

#include "tests/chat/ChatRowsTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "app/chat/ConvertToCommonEmoticonsHelper.h"
#include "app/chat/DXFaceView.h"
#include "app/chat/DXMessageToolBar.h"
#include "app/chat/EMChatTextBubbleView.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/FacialView.h"
#include "app/chat/XHMessageTextView.h"
#include "platform/base/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace chattest {
namespace {

// A code point no font has (reserved, and an emoji by its properties, so the text model gives it an emoji's box).
constexpr const char* kMissing = "\U0001FAFF";

struct Rgb {
    double r, g, b;
};

// The pixels of a rectangle of the window, in points, at the screen's scale.
struct Crop {
    std::vector<Rgb> pixels;

    static Crop of(const base::Bitmap& bitmap, const ui::Rect& rect) {
        const double scale = ui::Screen::main().scale();
        // Rectangles of one size give crops of one size wherever they lie between pixels.
        const int left = static_cast<int>(std::lround(rect.minX() * scale));
        const int top = static_cast<int>(std::lround(rect.minY() * scale));
        const int width = static_cast<int>(rect.width() * scale);
        const int height = static_cast<int>(rect.height() * scale);
        Crop crop;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const std::uint32_t p = x >= 0 && y >= 0 && x < bitmap.width() && y < bitmap.height()
                                            ? bitmap.pixelAt(x, y)
                                            : 0;
                crop.pixels.push_back({static_cast<double>(p >> 24 & 0xff), static_cast<double>(p >> 16 & 0xff),
                                       static_cast<double>(p >> 8 & 0xff)});
            }
        }
        return crop;
    }
};

double distance(const Rgb& a, const Rgb& b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// How far a colour is from every blend of `from` and `to`.
double distanceFromBlends(const Rgb& p, const Rgb& from, const Rgb& to) {
    const Rgb d{to.r - from.r, to.g - from.g, to.b - from.b};
    const double length = d.r * d.r + d.g * d.g + d.b * d.b;
    double t = length > 0 ? ((p.r - from.r) * d.r + (p.g - from.g) * d.g + (p.b - from.b) * d.b) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, {from.r + t * d.r, from.g + t * d.g, from.b + t * d.b});
}

struct Verdict {
    int colourPixels = 0; // colours no one-colour text over this background has
    int changedPixels = 0; // pixels unlike the missing character's picture
};

// `drawn` against `missing`, the same place with the character no font has: its background is its most common
// colour, its text colour the one farthest from that.
Verdict judge(const Crop& drawn, const Crop& missing) {
    Verdict verdict;
    EXPECT_EQ(drawn.pixels.size(), missing.pixels.size()) << "crops of one size";
    if (missing.pixels.empty() || drawn.pixels.size() != missing.pixels.size()) return verdict;
    std::map<std::tuple<int, int, int>, int> counts;
    for (const auto& p : missing.pixels) ++counts[{static_cast<int>(p.r) / 8, static_cast<int>(p.g) / 8, static_cast<int>(p.b) / 8}];
    const auto common = std::max_element(counts.begin(), counts.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    Rgb background{};
    int backgroundCount = 0;
    for (const auto& p : missing.pixels) {
        if (std::tuple{static_cast<int>(p.r) / 8, static_cast<int>(p.g) / 8, static_cast<int>(p.b) / 8} != common) continue;
        background = {background.r + p.r, background.g + p.g, background.b + p.b};
        ++backgroundCount;
    }
    background = {background.r / backgroundCount, background.g / backgroundCount, background.b / backgroundCount};
    Rgb text = background;
    for (const auto& p : missing.pixels) {
        if (distance(p, background) > distance(text, background)) text = p;
    }
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
        if (distanceFromBlends(drawn.pixels[i], background, text) > 60) ++verdict.colourPixels;
        if (distance(drawn.pixels[i], missing.pixels[i]) > 60) ++verdict.changedPixels;
    }
    return verdict;
}

class EmojiRenderTest : public ChatRowsTest {
protected:
    void SetUp() override {
        ChatRowsTest::SetUp();
        signIn(); // as kMe, so that kMe's messages are the ones sent from here
    }
    static std::vector<std::string> emoji() {
        std::vector<std::string> all;
        for (const auto& [face, code] : ConvertToCommonEmoticonsHelper::emoticonTable()) all.emplace_back(face);
        return all;
    }
    static ui::Rect inWindow(const ui::View& view) { return view.convertRectTo(view.bounds(), nullptr); }

    // An emoji is a colour glyph: at least `minimum` pixels (about a sixth of what a glyph covers at its size, at
    // scale 2) in colours one-colour text cannot show, and as many unlike the missing character's picture.
    static void expectColourGlyph(const std::string& face, const Crop& drawn, const Crop& missing, int minimum) {
        const Verdict verdict = judge(drawn, missing);
        EXPECT_GE(verdict.colourPixels, minimum) << face << " is not drawn in colour";
        EXPECT_GE(verdict.changedPixels, minimum) << face << " looks like the box of a missing character";
    }
    // The missing character itself has no colour (the check above would pass anything otherwise).
    static void expectMonochrome(const Crop& missing) {
        EXPECT_EQ(judge(missing, missing).colourPixels, 0) << "the missing character's box is one colour";
    }

    static void keep(const base::Bitmap& bitmap, const char* name) {
        if (const char* out = std::getenv("KELVORA_RENDER_OUT")) {
            std::filesystem::create_directories(out);
            render::writePng(bitmap, std::filesystem::path(out) / name);
        }
    }
};

TEST_F(EmojiRenderTest, EveryEmojiOfThePanelIsDrawnInColour) {
    auto window = ui::Window::create({0, 0, 375, 220});
    window->setBackgroundColor(ui::Color::white());
    auto panel = DXFaceView::initWithFrame({0, 0, 375, 220});
    window->addSubview(panel);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    const auto faces = emoji();
    std::vector<std::shared_ptr<ui::Button>> keys;
    for (const auto& view : panel->facialView()->subviews()) {
        auto key = std::dynamic_pointer_cast<ui::Button>(view);
        if (key && key != panel->facialView()->sendKey() && key->tag() >= 0 && key->tag() < static_cast<int>(faces.size())) {
            keys.push_back(key);
        }
    }
    ASSERT_EQ(keys.size(), faces.size());
    const base::Bitmap drawn = render::renderToBitmap(*window);
    keep(drawn, "emoji-panel.png");

    // The first key drawn again with the missing character stands for every key: they have one size and font.
    keys.front()->setTitle(kMissing);
    const base::Bitmap withMissing = render::renderToBitmap(*window);
    const Crop missing = Crop::of(withMissing, inWindow(*keys.front()));
    expectMonochrome(missing);
    for (const auto& key : keys) {
        const Crop face = Crop::of(drawn, inWindow(*key));
        expectColourGlyph(faces.at(static_cast<std::size_t>(key->tag())), face, missing, 500);
    }
    window->setHidden(true);
}

TEST_F(EmojiRenderTest, EveryEmojiTypedIntoTheTextFieldIsDrawnInColour) {
    auto window = ui::Window::create({0, 0, 375, DXMessageToolBar::kDefaultHeight});
    window->setBackgroundColor(ui::Color::white());
    auto toolbar = DXMessageToolBar::initWithFrame({0, 0, 375, DXMessageToolBar::kDefaultHeight});
    window->addSubview(toolbar);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto field = toolbar->inputTextView();
    ASSERT_TRUE(field);
    auto draw = [&](const std::string& text) {
        field->setText(text);
        window->layoutIfNeeded();
        return Crop::of(render::renderToBitmap(*window), inWindow(*field).insetBy(1, 1));
    };
    const Crop missing = draw(kMissing);
    expectMonochrome(missing);
    for (const auto& face : emoji()) expectColourGlyph(face, draw(face), missing, 150);
    field->setText("你好" + emoji().front() + emoji().back());
    keep(render::renderToBitmap(*window), "emoji-field.png");
    window->setHidden(true);
}

TEST_F(EmojiRenderTest, EveryEmojiSentInABubbleIsDrawnInColour) {
    auto draw = [&](const std::string& sentText, const char* keptAs = nullptr) {
        const auto made = model(text(kMe, sentText));
        const double height = EMChatViewCell::tableView(nullptr, {}, *made);
        auto window = ui::Window::create({0, 0, 375, height});
        window->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
        auto cell = EMChatViewCell::create(made, EMChatViewCell::cellIdentifierForMessageModel(*made));
        cell->setFrame(window->bounds());
        cell->setBackgroundColor(ui::Color::clear());
        cell->setMessageModel(made);
        window->addSubview(cell);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        auto bubble = std::dynamic_pointer_cast<EMChatTextBubbleView>(cell->bubbleView());
        EXPECT_TRUE(bubble);
        EXPECT_TRUE(made->isSender) << "a sent bubble";
        const base::Bitmap bitmap = render::renderToBitmap(*window);
        if (keptAs) keep(bitmap, keptAs);
        Crop crop = bubble ? Crop::of(bitmap, inWindow(*bubble->textLabel())) : Crop{};
        window->setHidden(true);
        return crop;
    };
    const Crop missing = draw(kMissing);
    expectMonochrome(missing);
    // Sent as the toolbar sends them: the codes, shown again as the emoji.
    for (const auto& [face, code] : ConvertToCommonEmoticonsHelper::emoticonTable()) {
        expectColourGlyph(std::string(face), draw(std::string(code)), missing, 120);
    }
    std::string all;
    for (const auto& [face, code] : ConvertToCommonEmoticonsHelper::emoticonTable()) all += code;
    draw(all, "emoji-bubble.png");
}

} // namespace
} // namespace chattest
