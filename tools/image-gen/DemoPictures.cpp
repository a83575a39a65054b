#include "tools/image-gen/DemoPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "tools/image-gen/Glyphs.h"
#include "tools/image-gen/RewardPictures.h"

namespace imagegen {

namespace {

using glyph::FrameShape;
using Look = DemoPictures::ProductLook;

// The glasses the shop's banners, tiles and small ads show (not a product of the catalogue).
struct Illustration {
    FrameShape shape;
    const char* frame;
    const char* lens;
    double lensAlpha;
};

constexpr std::array<Illustration, 8> kIllustrations = {{
    {FrameShape::Round, "#8a5a3c", "#ffffff", 0.6},
    {FrameShape::Square, "#3c3c3c", "#d9ecf7", 0.7},
    {FrameShape::CatEye, "#c62424", "#ffffff", 0.6},
    {FrameShape::Aviator, "#b8902f", "#2f4a3a", 0.85},
    {FrameShape::Square, "#2c3e70", "#cfe3ff", 0.7},
    {FrameShape::Square, "#969696", "#ffffff", 0.6},
    {FrameShape::Round, "#3aa0d8", "#ffffff", 0.6},
    {FrameShape::CatEye, "#1e1e1e", "#6b4a36", 0.85},
}};

Look illustrated(const Illustration& illustration) {
    Look look;
    look.shape = illustration.shape;
    look.frame = Rgba::hex(illustration.frame);
    look.lens = Rgba::hex(illustration.lens, illustration.lensAlpha);
    return look;
}

// The colour words of the shop's colour names; a name means the colour of the longest word it holds.
struct ColourWord {
    std::string_view word;
    const char* hex;
};
constexpr std::array<ColourWord, 31> kColourWords = {{
    {"香槟金", "#d8c28e"}, {"玫瑰金", "#d9a08c"}, {"粉金", "#e3b4a4"}, {"金", "#c9a33a"},
    {"银灰", "#9da2a8"},   {"银", "#c3c7cc"},     {"枪灰", "#5a5d63"}, {"枪", "#5a5d63"},
    {"亮黑", "#1b1b1b"},   {"黑", "#1b1b1b"},     {"玳瑁", "#7a4a2a"}, {"琥珀", "#b8742a"},
    {"酒红", "#7b1e2c"},   {"红", "#c0282d"},     {"海军蓝", "#22325c"}, {"天蓝", "#6cb4e4"},
    {"蓝", "#2f5fa8"},     {"墨绿", "#1f4a35"},   {"绿", "#2f7a45"},   {"透明粉", "#f2c4cf"},
    {"透明", "#d6dde4"},   {"浅灰", "#c8c8c8"},   {"灰", "#8a8a8a"},   {"棕", "#6b4226"},
    {"茶", "#7a4a22"},     {"粉", "#f0a8b8"},     {"紫", "#6b3f8f"},   {"白", "#f4f4f4"},
    {"黄", "#e0b83a"},     {"橙", "#e07a2a"},     {"经典", "#2b2b2b"},
}};

// The tint of a pair of sunglasses by its lens's name; a plain dark grey when the name names none.
Rgba sunLens(const std::string& lensName) {
    constexpr std::array<std::pair<std::string_view, const char*>, 6> kTints = {{
        {"偏光", "#2e3d36"}, {"渐变", "#6a4630"}, {"绿色", "#2d5a3c"},
        {"茶色", "#7a4a22"}, {"灰色", "#3c3c3c"}, {"防风", "#8a6420"},
    }};
    for (const auto& [word, hex] : kTints) {
        if (lensName.find(word) != std::string::npos) return Rgba::hex(hex, 0.9);
    }
    return Rgba::hex("#3a3a3a", 0.9);
}

// Clear lenses of optical frames: a faint sky blue over the background.
Rgba clearLens() { return Rgba::hex("#e8f3fb", 0.5); }

Rgba darker(const Rgba& colour, double factor) {
    return {colour.red * factor, colour.green * factor, colour.blue * factor, colour.alpha};
}

// The glasses of a product picture: centred a little above the middle, three quarters of the picture wide.
constexpr double kGlassesY = 0.47;
constexpr double kGlassesWidth = 0.74;

void drawGlasses(Canvas& c, const Look& look) {
    glyph::glasses(c, c.width() / 2, c.height() * kGlassesY, c.width() * kGlassesWidth, look.shape, look.frame,
                   look.lens, look.style);
}

// The words of a record that decide how heavy its rims are drawn: the name's first, then the material's.
constexpr std::array<std::pair<std::string_view, glyph::RimWeight>, 3> kNameWeights = {{
    {"细框", glyph::RimWeight::Thin}, {"细边", glyph::RimWeight::Thin}, {"宽边", glyph::RimWeight::Thick},
}};
constexpr std::array<std::pair<std::string_view, glyph::RimWeight>, 6> kMaterialWeights = {{
    {"金属", glyph::RimWeight::Thin}, {"纯钛", glyph::RimWeight::Thin}, {"钛钢", glyph::RimWeight::Thin},
    {"钛合金", glyph::RimWeight::Thin}, {"板材", glyph::RimWeight::Thick}, {"硅胶", glyph::RimWeight::Soft},
}};

glyph::RimWeight rimWeightOf(const DemoCatalogue::Product& product) {
    for (const auto& [word, weight] : kNameWeights) {
        if (product.name.find(word) != std::string::npos) return weight;
    }
    const std::string material = product.text("product_material");
    for (const auto& [word, weight] : kMaterialWeights) {
        if (material.find(word) != std::string::npos) return weight;
    }
    return glyph::RimWeight::Regular;
}

// The rim a name's words say (半框, 眉线: the upper half; 无框: none), if they say one.
std::optional<glyph::Rim> rimNamed(const std::string& name) {
    if (name.find("半框") != std::string::npos || name.find("眉线") != std::string::npos) return glyph::Rim::Half;
    if (name.find("无框") != std::string::npos) return glyph::Rim::None;
    return std::nullopt;
}

// A lens cloth lying slightly turned, one corner folded over.
void drawCloth(Canvas& c, const Rgba& colour) {
    const double w = c.width(), h = c.height();
    const double cx = w / 2, cy = h * 0.5, half = w * 0.28;
    const double turn = 0.18;
    auto corner = [&](double dx, double dy) {
        return Point{cx + dx * std::cos(turn) - dy * std::sin(turn), cy + dx * std::sin(turn) + dy * std::cos(turn)};
    };
    const Point a = corner(-half, -half), b = corner(half, -half), d = corner(half, half), e = corner(-half, half);
    c.polygon({a, b, d, e}, colour);
    const Point fold1 = corner(half * 0.2, half), fold2 = corner(half, half * 0.2);
    c.polygon({fold1, d, fold2}, darker(colour, 0.8));
    c.polyline({fold1, fold2}, 2, darker(colour, 0.7));
}

// A hard glasses case: a capsule with its seam and clasp.
void drawCase(Canvas& c, const Rgba& colour) {
    const double w = c.width(), h = c.height();
    const double x = w * 0.16, y = h * 0.34, cw = w * 0.68, ch = h * 0.3;
    c.roundedRect(x, y, cw, ch, ch / 2, colour);
    c.polyline({{x + ch * 0.2, y + ch * 0.45}, {x + cw - ch * 0.2, y + ch * 0.45}}, 2, darker(colour, 0.65));
    c.roundedRect(w / 2 - w * 0.04, y + ch * 0.36, w * 0.08, ch * 0.2, 3, darker(colour, 0.5));
}

struct Banner {
    const char* title;
    const char* subtitle;
    const char* top;
    const char* bottom;
    std::size_t product;
};

constexpr std::array<Banner, 3> kBanners = {{
    {"新品上市", "精选镜架 限时秒杀", "#d83a3a", "#a51d1d", 2},
    {"专业验光", "到店免费验光 配镜更安心", "#fd6262", "#d83a3a", 1},
    {"太阳镜季", "偏光墨镜 限时特价", "#3b4b63", "#1f2a3a", 3},
}};

// Where a banner's headline stands: in the middle, or low on the home banners, whose upper third lies under the home
// screen's floating search bar (y 22 to 62 of a carousel 187.5 points high).
enum class Headline { Middle, Low };

void drawBanner(Canvas& c, const Banner& banner, Headline headline) {
    const double w = c.width(), h = c.height();
    c.verticalGradient(0, 0, w, h, Rgba::hex(banner.top), Rgba::hex(banner.bottom));
    c.circle(w * 0.78, h * 0.5, h * 0.42, Rgba::grey(255, 0.14));
    const auto& product = kIllustrations[banner.product];
    glyph::glasses(c, w * 0.78, h * 0.5, h * 0.75, product.shape, Rgba::white(), Rgba::hex(product.lens, 0.35));
    const double title = headline == Headline::Low ? 0.56 : 0.38;
    c.text(banner.title, w * 0.3, h * title, h * 0.18, Rgba::white(), true);
    c.text(banner.subtitle, w * 0.3, h * (title + 0.24), h * 0.075, Rgba::grey(255, 0.9));
}

using GlyphDrawing = void (*)(Canvas&, double, double, double, const Rgba&);

void drawRoundIcon(Canvas& c, const char* fill, GlyphDrawing drawing) {
    const double s = c.width();
    c.fill(Rgba::white());
    c.circle(s / 2, s / 2, s / 2, Rgba::hex(fill));
    drawing(c, s * 0.24, s * 0.24, s * 0.52, Rgba::white());
}

void coupon(Canvas& c, double x, double y, double size, const Rgba& color) {
    c.strokeRoundedRect(x, y + size * 0.2, size, size * 0.6, size * 0.08, size * 0.09, color);
    c.text("¥", x + size / 2, y + size / 2, size * 0.42, color, true);
}

void gift(Canvas& c, double x, double y, double size, const Rgba& color) {
    c.strokeRoundedRect(x + size * 0.08, y + size * 0.36, size * 0.84, size * 0.56, size * 0.06, size * 0.09, color);
    c.rect(x + size * 0.455, y + size * 0.36, size * 0.09, size * 0.56, color);
    c.strokeCircle(x + size * 0.36, y + size * 0.24, size * 0.12, size * 0.08, color);
    c.strokeCircle(x + size * 0.64, y + size * 0.24, size * 0.12, size * 0.08, color);
}

void calendar(Canvas& c, double x, double y, double size, const Rgba& color) {
    c.strokeRoundedRect(x + size * 0.08, y + size * 0.14, size * 0.84, size * 0.78, size * 0.08, size * 0.09, color);
    c.rect(x + size * 0.08, y + size * 0.14, size * 0.84, size * 0.18, color);
    glyph::check(c, x + size * 0.24, y + size * 0.34, size * 0.52, size * 0.09, color);
}

// One line of text centred on (cx, cy) at `size`, made smaller where it would be wider than `widest`.
void fittedText(Canvas& c, std::string_view text, double cx, double cy, double size, double widest, const Rgba& colour,
                bool bold = false) {
    const double width = c.textWidth(text, size, bold);
    c.text(text, cx, cy, width > widest ? size * widest / width : size, colour, bold);
}

// A tile's words and glasses laid out for its shape: side by side on a wide tile, the words above the glasses on any
// other; the subtitle of a tall tile, or one too wide for its tile, goes on two lines, split at its space.
void drawTile(Canvas& c, const DemoPictures::Tile& tile, const Look& product) {
    const double w = c.width(), h = c.height();
    c.fill(Rgba::hex(tile.tint));
    const Rgba titleColour = Rgba::grey(40), subtitleColour = Rgba::grey(120);
    if (w > h * 1.5) {
        const double textX = w * 0.3, widest = w * 0.52;
        fittedText(c, tile.title, textX, h * 0.38, h * 0.2, widest, titleColour, true);
        fittedText(c, tile.subtitle, textX, h * 0.64, h * 0.11, widest, subtitleColour);
        glyph::glasses(c, w * 0.76, h * 0.54, std::min(w * 0.4, h * 1.1), product.shape, product.frame, product.lens,
                       product.style);
        return;
    }
    const double widest = w * 0.86;
    const double titleSize = std::min(w * 0.17, h * 0.1);
    fittedText(c, tile.title, w / 2, h * 0.16, titleSize, widest, titleColour, true);
    const std::string subtitle = tile.subtitle;
    const bool tall = h > w * 1.5;
    const double subtitleSize = titleSize * (tall ? 0.72 : 0.6);
    const auto space = subtitle.find(' ');
    double glassesY = h * 0.62;
    if ((tall || c.textWidth(subtitle, subtitleSize) > widest) && space != std::string::npos) {
        fittedText(c, subtitle.substr(0, space), w / 2, h * 0.16 + titleSize * 1.1, subtitleSize, widest, subtitleColour);
        fittedText(c, subtitle.substr(space + 1), w / 2, h * 0.16 + titleSize * 1.9, subtitleSize, widest, subtitleColour);
        glassesY = h * 0.66;
    } else {
        fittedText(c, subtitle, w / 2, h * 0.16 + titleSize * 1.2, subtitleSize, widest, subtitleColour);
    }
    glyph::glasses(c, w / 2, glassesY, std::min(w * (tall ? 0.86 : 0.74), h * 0.9), product.shape, product.frame,
                   product.lens, product.style);
}

// The service's picture on its greeting card in the chat: a tall card in the shop's red, glasses and its name.
void drawChatCard(Canvas& c) {
    const double w = c.width(), h = c.height();
    c.verticalGradient(0, 0, w, h, Rgba::hex("#d83a3a"), Rgba::hex("#a51d1d"));
    c.circle(w / 2, h * 0.34, w * 0.4, Rgba::grey(255, 0.16));
    glyph::glasses(c, w / 2, h * 0.34, w * 0.7, FrameShape::Round, Rgba::white(), Rgba::grey(255, 0.25));
    fittedText(c, "客服", w / 2, h * 0.66, w * 0.34, w * 0.84, Rgba::white(), true);
    fittedText(c, "Kelvora", w / 2, h * 0.84, w * 0.16, w * 0.84, Rgba::grey(255, 0.9), true);
}

void drawStrip(Canvas& c, const char* title, const char* subtitle, const char* fill) {
    const double w = c.width(), h = c.height();
    c.fill(Rgba::hex(fill));
    glyph::glasses(c, w * 0.15, h * 0.5, h * 1.1, FrameShape::Round, Rgba::white(), Rgba::grey(255, 0.2));
    c.text(title, w * 0.55, h * 0.38, h * 0.24, Rgba::white(), true);
    c.text(subtitle, w * 0.55, h * 0.7, h * 0.13, Rgba::grey(255, 0.9));
}

// The lens's coatings as bands over its base, each named.
void drawLensLayers(Canvas& c) {
    const double w = c.width(), h = c.height();
    c.fill(Rgba::white());
    struct Layer {
        const char* name;
        const char* color;
    };
    constexpr std::array<Layer, 5> kLayers = {{
        {"防水防油膜", "#cfe3ff"}, {"防反射膜", "#9fd3c7"}, {"防蓝光膜", "#7fa7e8"}, {"加硬膜", "#f3c98b"}, {"非球面基片", "#e8e8e8"},
    }};
    const double band = h * 0.14;
    for (std::size_t i = 0; i < kLayers.size(); ++i) {
        const double y = h * 0.12 + i * (band + h * 0.03);
        c.roundedRect(w * 0.06, y, w * 0.46, band, band * 0.3, Rgba::hex(kLayers[i].color));
        c.polyline({{w * 0.53, y + band / 2}, {w * 0.6, y + band / 2}}, 2, Rgba::grey(180));
        c.text(kLayers[i].name, w * 0.78, y + band / 2, band * 0.45, Rgba::grey(60), i == 2);
    }
}

// A frame of that marking to scale, with its measures: the front with the lens width under a lens and the bridge
// over the gap between the lenses, and a temple seen from the side with its length, each line as long as the
// measure it names.
void drawSizeChart(Canvas& c, const DemoCatalogue::Marking& marking) {
    const double w = c.width(), h = c.height();
    c.fill(Rgba::white());
    const auto lens = static_cast<double>(marking.lensWidth), bridge = static_cast<double>(marking.bridge),
               temple = static_cast<double>(marking.temple);
    // The frame's ends beside the lenses, and the space between the front and the temple, in mm.
    constexpr double kFrameEnd = 6, kBetween = 24;
    const double front = 2 * lens + bridge + 2 * kFrameEnd;
    const double scale = std::min(2.4, w * 0.9 / (front + kBetween + temple));
    const double left = (w - (front + kBetween + temple) * scale) / 2;
    const double lensHeight = lens * 0.72 * scale, middle = h * 0.5;
    const Rgba frame = Rgba::grey(60), glass = Rgba::hex("#d9ecf7", 0.7), measure = Rgba::hex("#dd2727");
    const Rgba words = Rgba::grey(60);
    const double line = std::max(3.0, scale * 1.6);
    const double leftLens = left + kFrameEnd * scale, rightLens = leftLens + (lens + bridge) * scale;
    for (const double x : {leftLens, rightLens}) {
        c.roundedRect(x, middle - lensHeight / 2, lens * scale, lensHeight, lensHeight * 0.3, glass);
        c.strokeRoundedRect(x, middle - lensHeight / 2, lens * scale, lensHeight, lensHeight * 0.3, line, frame);
    }
    const double bridgeLeft = leftLens + lens * scale, bridgeRight = rightLens;
    c.polyline({{bridgeLeft, middle - lensHeight * 0.2}, {(bridgeLeft + bridgeRight) / 2, middle - lensHeight * 0.3},
                {bridgeRight, middle - lensHeight * 0.2}},
               line, frame);
    c.polyline({{left, middle - lensHeight * 0.3}, {leftLens, middle - lensHeight * 0.3}}, line, frame);
    c.polyline({{rightLens + lens * scale, middle - lensHeight * 0.3}, {left + front * scale, middle - lensHeight * 0.3}},
               line, frame);
    // A measure: a line between two ticks, its words beyond it.
    const double tick = h * 0.05, wordsSize = h * 0.1;
    auto dimension = [&](double from, double to, double y, double wordsY, const std::string& text) {
        c.polyline({{from, y}, {to, y}}, 2, measure);
        c.polyline({{from, y - tick / 2}, {from, y + tick / 2}}, 2, measure);
        c.polyline({{to, y - tick / 2}, {to, y + tick / 2}}, 2, measure);
        c.text(text, (from + to) / 2, wordsY, wordsSize, words);
    };
    const auto texts = DemoPictures::sizeChartWords(marking);
    const double below = middle + lensHeight / 2 + h * 0.08, above = middle - lensHeight / 2 - h * 0.08;
    dimension(leftLens, leftLens + lens * scale, below, below + h * 0.1, texts[0]);
    dimension(bridgeLeft, bridgeRight, above, above - h * 0.1, texts[1]);
    // The temple from the side: straight from its hinge, bent down behind the ear.
    const double hinge = left + (front + kBetween) * scale, bend = hinge + temple * 0.82 * scale;
    const double templeY = middle - lensHeight * 0.1;
    c.polyline({{hinge, templeY}, {bend, templeY}, {hinge + temple * scale, templeY + temple * 0.2 * scale}}, line,
               frame);
    dimension(hinge, hinge + temple * scale, above, above - h * 0.1, texts[2]);
    c.text("单位 mm", w - h * 0.35, h * 0.9, h * 0.08, Rgba::grey(150));
}

// An eye chart of E's, smaller row by row.
void drawEyeTestChart(Canvas& c) {
    const double w = c.width(), h = c.height();
    c.fill(Rgba::grey(250));
    double y = h * 0.14;
    double size = h * 0.2;
    for (int row = 1; row <= 5; ++row) {
        const double step = size * 1.4;
        const double start = w / 2 - (row - 1) * step / 2;
        for (int i = 0; i < row; ++i) c.text("E", start + i * step, y, size, Rgba::grey(30), true);
        y += size * 1.15;
        size *= 0.72;
    }
}

Picture picture(std::string fileName, double w, double h, std::function<void(Canvas&)> draw) {
    return {std::move(fileName), w, h, 1, std::move(draw), true};
}

} // namespace

const std::vector<DemoPictures::Tile>& DemoPictures::tiles() {
    // Each theme's tile shows the product of its first story, each function's one of the goods its page lists. The
    // Home's rows lay four functions and three themes out in mosaics of a band 178 points high on a screen 320 wide
    // (HomeItemThemeCell): functions 137 wide at the left, then 183 wide above two of 91.5, each half the band high;
    // themes 160 wide, then two of 80. The theme list shows its tiles square, the function list 1.2 times as wide as
    // high. Each is drawn at twice those sizes.
    static const std::vector<Tile> kTiles = {
        {"home_function1.png", 274, 356, "近视配镜", "镜架+镜片 一站配齐", "#fdeaea", 10107},
        {"home_function2.png", 366, 178, "太阳眼镜", "防紫外线 偏光护眼", "#e8eef6", 10004},
        {"home_function3.png", 183, 178, "防蓝光镜", "电脑手机 久看不累", "#e9f4fb", 10005},
        {"home_function4.png", 183, 178, "儿童眼镜", "轻软安全 呵护成长", "#eaf6ee", 10007},
        {"home_theme1.png", 320, 356, "复古风潮", "玳瑁圆框 文艺之选", "#f6efe8", 10001},
        {"home_theme2.png", 160, 356, "商务精英", "纯钛半框 轻盈干练", "#eeeeee", 10006},
        {"home_theme3.png", 160, 356, "潮流街拍", "大框墨镜 气场全开", "#f8e9ec", 10008},
        {"function1.png", 360, 300, "近视配镜", "镜架+镜片 一站配齐", "#fdeaea", 10107},
        {"function2.png", 360, 300, "太阳眼镜", "防紫外线 偏光护眼", "#e8eef6", 10004},
        {"function3.png", 360, 300, "防蓝光镜", "电脑手机 久看不累", "#e9f4fb", 10005},
        {"function4.png", 360, 300, "儿童眼镜", "轻软安全 呵护成长", "#eaf6ee", 10007},
        {"theme1.png", 320, 320, "复古风潮", "玳瑁圆框 文艺之选", "#f6efe8", 10001},
        {"theme2.png", 320, 320, "商务精英", "纯钛半框 轻盈干练", "#eeeeee", 10006},
        {"theme3.png", 320, 320, "潮流街拍", "大框墨镜 气场全开", "#f8e9ec", 10008},
    };
    return kTiles;
}

std::vector<std::string> DemoPictures::sizeChartWords(const DemoCatalogue::Marking& marking) {
    return {"镜片宽 " + std::to_string(marking.lensWidth), "鼻梁 " + std::to_string(marking.bridge),
            "镜腿 " + std::to_string(marking.temple)};
}

std::optional<Rgba> DemoPictures::colourNamed(std::string_view name) {
    const ColourWord* best = nullptr;
    for (const auto& entry : kColourWords) {
        if (name.find(entry.word) != std::string_view::npos && (!best || entry.word.size() > best->word.size())) {
            best = &entry;
        }
    }
    if (!best) return std::nullopt;
    // A clear frame lets the background through a little.
    return Rgba::hex(best->hex, best->word.starts_with("透明") ? 0.85 : 1);
}

std::optional<DemoPictures::ProductLook> DemoPictures::lookOf(const DemoCatalogue::Product& product,
                                                             const DemoCatalogue::Colour& colour, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ProductLook> {
        if (error) *error = std::to_string(product.id) + " " + product.name + ": " + why;
        return std::nullopt;
    };
    ProductLook look;
    const std::string shape = product.text("shape");
    static constexpr std::array<std::pair<std::string_view, FrameShape>, 5> kShapes = {{
        {"round", FrameShape::Round}, {"square", FrameShape::Square}, {"cat-eye", FrameShape::CatEye},
        {"aviator", FrameShape::Aviator}, {"polygon", FrameShape::Polygon},
    }};
    if (product.accessory) {
        if (shape == "cloth") {
            look.kind = ProductLook::Kind::Cloth;
        } else if (shape == "case") {
            look.kind = ProductLook::Kind::Case;
        } else {
            return fail("no picture for an accessory of shape \"" + shape + "\"");
        }
    } else {
        const auto known = std::find_if(kShapes.begin(), kShapes.end(), [&shape](const auto& s) { return s.first == shape; });
        if (known == kShapes.end()) return fail("no picture for frames of shape \"" + shape + "\"");
        look.shape = known->second;
        const std::int64_t frameType = product.integer("frame_type");
        look.style.rim = frameType == 2 ? glyph::Rim::Half : frameType == 3 ? glyph::Rim::None : glyph::Rim::Full;
        if (const auto named = rimNamed(product.name); named && *named != look.style.rim) {
            return fail("its name's rim is not that of its frame_type " + std::to_string(frameType));
        }
        look.style.weight = rimWeightOf(product);
        look.style.doubleBridge = product.name.find("双梁") != std::string::npos;
    }
    // "金框墨绿片": the frame's colour before 框, the lenses' between 框 and 片.
    std::string_view frameName = colour.name;
    std::string_view lensName;
    const auto rimAt = frameName.find("框");
    const auto lensAt = rimAt == std::string_view::npos ? rimAt : frameName.find("片", rimAt);
    if (lensAt != std::string_view::npos) {
        const std::string_view whole = colour.name;
        frameName = whole.substr(0, rimAt);
        lensName = whole.substr(rimAt + std::string_view("框").size(), lensAt - rimAt - std::string_view("框").size());
    }
    const auto frame = colourNamed(frameName);
    if (!frame) return fail("no colour for \"" + colour.name + "\"");
    look.frame = *frame;
    if (look.kind != ProductLook::Kind::Glasses) return look;
    if (!lensName.empty()) {
        const auto lens = colourNamed(lensName);
        if (!lens) return fail("no colour for the lenses of \"" + colour.name + "\"");
        look.lens = lens->withAlpha(0.9);
    } else {
        look.lens = product.sunglasses ? sunLens(product.text("glass_lenss")) : clearLens();
    }
    if (product.sunglasses && product.text("glass_lenss").find("渐变") != std::string::npos) {
        look.style.tint = glyph::LensTint::Gradient;
    }
    return look;
}

void DemoPictures::drawProduct(Canvas& c, const ProductLook& look) {
    c.fill(Rgba::grey(247));
    c.ellipse(c.width() / 2, c.height() * 0.66, c.width() * 0.36, c.height() * 0.05, Rgba::grey(0, 0.05));
    switch (look.kind) {
    case ProductLook::Kind::Glasses: drawGlasses(c, look); break;
    case ProductLook::Kind::Cloth: drawCloth(c, look.frame); break;
    case ProductLook::Kind::Case: drawCase(c, look.frame); break;
    }
    c.text("Kelvora", c.width() / 2, c.height() * 0.9, c.width() * 0.045, Rgba::grey(190), true);
}

Point DemoPictures::leftLensCentre(double width, double height) {
    const double glasses = width * kGlassesWidth;
    // As glyph::glasses places it: a lens 0.4 of the glasses wide, 0.06 of them from the middle.
    return {width / 2 - glasses * 0.26, height * kGlassesY};
}

Point DemoPictures::leftLensHalfSize(double width, double) {
    const double glasses = width * kGlassesWidth;
    return {glasses * 0.2, glasses * 0.15};
}

std::optional<std::vector<Picture>> DemoPictures::all(const DemoCatalogue& catalogue, std::string* error) {
    std::vector<Picture> pictures;

    pictures.push_back(picture("launch_ad.png", 750, 1334, [](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.verticalGradient(0, 0, w, h, Rgba::hex("#d83a3a"), Rgba::hex("#8f1717"));
        c.circle(w / 2, h * 0.46, w * 0.36, Rgba::grey(255, 0.12));
        glyph::glasses(c, w / 2, h * 0.46, w * 0.6, FrameShape::Aviator, Rgba::white(), Rgba::grey(255, 0.25));
        c.text("Kelvora", w / 2, h * 0.2, w * 0.11, Rgba::white(), true);
        c.text("秋季新品 · 镜架包邮", w / 2, h * 0.72, w * 0.065, Rgba::white(), true);
        c.text("精选镜架 专业验光 30天无忧退货", w / 2, h * 0.78, w * 0.036, Rgba::grey(255, 0.85));
    }));

    for (const auto& product : catalogue.products()) {
        for (const auto& colour : product.colours) {
            const auto look = lookOf(product, colour, error);
            if (!look) return std::nullopt;
            pictures.push_back(picture(DemoCatalogue::pictureName(product.id, colour.id), 400, 400,
                                       [look = *look](Canvas& c) { drawProduct(c, look); }));
        }
    }
    for (std::size_t i = 0; i < kBanners.size(); ++i) {
        const auto& banner = kBanners[i];
        pictures.push_back(picture("banner" + std::to_string(i + 1) + ".png", 750, 360,
                                   [banner](Canvas& c) { drawBanner(c, banner, Headline::Low); }));
    }

    struct Activity {
        const char* fill;
        GlyphDrawing drawing;
    };
    const std::array<Activity, 4> activities = {{
        {"#f5a623", calendar}, {"#fd6262", coupon}, {"#4a90e2", glyph::share}, {"#c62424", gift}}};
    for (std::size_t i = 0; i < activities.size(); ++i) {
        const auto activity = activities[i];
        pictures.push_back(picture("activity" + std::to_string(i + 1) + ".png", 90, 90,
                                   [activity](Canvas& c) { drawRoundIcon(c, activity.fill, activity.drawing); }));
    }

    // The Home's 眼镜快报 row (adCell), 62 points high on a screen 320 wide: a square badge at its left and, beside it,
    // the news its page tells (pages/news.html) in a picture 252 wide. Drawn at twice those sizes.
    pictures.push_back(picture("ad_left.png", 124, 124, [](Canvas& c) {
        const double s = c.width();
        c.fill(Rgba::white());
        c.roundedRect(s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.14, glyph::shopRed());
        c.text("眼镜", s / 2, s * 0.36, s * 0.28, Rgba::white(), true);
        c.text("快报", s / 2, s * 0.68, s * 0.28, Rgba::white(), true);
    }));
    pictures.push_back(picture("ad_right.png", 504, 124, [](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.fill(Rgba::hex("#fff6f2"));
        struct News {
            const char* lead;
            const char* text;
        };
        const std::array<News, 2> news = {{{"新店开业", "南京西路体验店可预约验光"}, {"镜片升级", "1.60 超薄防蓝光镜片上线"}}};
        for (std::size_t i = 0; i < news.size(); ++i) {
            const double y = h * (i == 0 ? 0.3 : 0.7);
            const double tagWidth = h * 0.8, tagHeight = h * 0.28;
            c.strokeRoundedRect(h * 0.12, y - tagHeight / 2, tagWidth, tagHeight, tagHeight / 2, 2, glyph::shopRed());
            c.text(news[i].lead, h * 0.12 + tagWidth / 2, y, h * 0.14, glyph::shopRed(), true);
            // Left-aligned after its tag, made smaller where it would reach the glasses.
            const double left = h * 1.06, widest = w * 0.71 - left;
            const double size = std::min(h * 0.17, h * 0.17 * widest / c.textWidth(news[i].text, h * 0.17));
            c.text(news[i].text, left + c.textWidth(news[i].text, size) / 2, y, size, Rgba::grey(60));
        }
        const Look look = illustrated(kIllustrations[4]);
        glyph::glasses(c, w - h * 0.6, h * 0.5, h * 0.95, look.shape, look.frame, look.lens, look.style);
    }));

    for (const auto& tile : tiles()) {
        const auto* product = catalogue.product(tile.productId);
        if (!product || product->colours.empty()) {
            if (error) *error = std::string(tile.file) + ": no product " + std::to_string(tile.productId);
            return std::nullopt;
        }
        const auto look = lookOf(*product, product->colours.front(), error);
        if (!look) return std::nullopt;
        pictures.push_back(
            picture(tile.file, tile.width, tile.height, [tile, look = *look](Canvas& c) { drawTile(c, tile, look); }));
    }

    // The function pages' banners, 640 × 300 as the function detail shows them.
    constexpr std::array<Banner, 4> functionBanners = {{
        {"近视配镜", "镜架镜片 一站配齐", "#d83a3a", "#a51d1d", 1},
        {"太阳眼镜", "偏光护眼 畅享阳光", "#3b4b63", "#1f2a3a", 3},
        {"防蓝光镜", "久看屏幕 眼睛不累", "#2f7fc1", "#1d4f7a", 4},
        {"儿童眼镜", "轻软安全 呵护成长", "#3a9a5b", "#236b3c", 6},
    }};
    for (std::size_t i = 0; i < functionBanners.size(); ++i) {
        const auto& banner = functionBanners[i];
        pictures.push_back(picture("function_banner" + std::to_string(i + 1) + ".png", 640, 300,
                                   [banner](Canvas& c) { drawBanner(c, banner, Headline::Middle); }));
    }

    // The senders' avatars of the shop's messages: square, as the message centre rounds them into circles.
    pictures.push_back(picture("message_avatar_shop.png", 120, 120, [](Canvas& c) {
        c.fill(Rgba::white());
        c.circle(60, 60, 60, glyph::shopRed());
        glyph::glasses(c, 60, 62, 84, FrameShape::Round, Rgba::white(), Rgba::grey(255, 0.25));
    }));
    pictures.push_back(picture("message_avatar_parcel.png", 120, 120, [](Canvas& c) {
        c.fill(Rgba::white());
        c.circle(60, 60, 60, Rgba::hex("#f5a623"));
        c.strokeRoundedRect(32, 38, 56, 46, 4, 5, Rgba::white());
        c.polyline({{32, 54}, {88, 54}}, 5, Rgba::white());
        c.rect(56, 38, 8, 16, Rgba::white());
    }));
    pictures.push_back(picture("brand_story.png", 750, 143, [](Canvas& c) {
        drawStrip(c, "品牌故事", "匠心打磨 每一副好眼镜", "#3b4b63");
    }));
    pictures.push_back(picture("ad_footer.png", 750, 143, [](Canvas& c) {
        // What a new member gets is told on the page this strip opens, from the shop's own vouchers.
        drawStrip(c, "新人专享", "注册领新人券 首单更优惠", "#d83a3a");
    }));
    RewardPictures::addDemoPictures(pictures);
    // The web pages' pictures: the lens guide and product details, and the eye test.
    pictures.push_back(picture("web_lens_layers.png", 750, 420, drawLensLayers));
    // A chart of each size the catalogue's frames come in, once however many frames share it.
    std::vector<DemoCatalogue::Marking> charted;
    for (const auto& product : catalogue.products()) {
        for (const auto& marking : product.markings()) {
            if (std::find(charted.begin(), charted.end(), marking) != charted.end()) continue;
            charted.push_back(marking);
            pictures.push_back(picture(DemoCatalogue::sizeChartName(marking), 750, 300,
                                       [marking](Canvas& c) { drawSizeChart(c, marking); }));
        }
    }
    pictures.push_back(picture(kChatCardFile, kChatCardWidth, kChatCardHeight, drawChatCard));
    pictures.push_back(picture("web_eye_test.png", 750, 420, drawEyeTestChart));
    return pictures;
}

} // namespace imagegen
