#include "tools/image-gen/DemoPictures.h"

#include <array>
#include <string>

#include "tools/image-gen/Glyphs.h"
#include "tools/image-gen/RewardPictures.h"

namespace imagegen {

namespace {

using glyph::FrameShape;


struct Product {
    FrameShape shape;
    const char* frame;
    const char* lens;
    double lensAlpha;
};

// product1.png … product8.png, in the order of the demo catalogue's products.
constexpr std::array<Product, 8> kProducts = {{
    {FrameShape::Round, "#8a5a3c", "#ffffff", 0.6},
    {FrameShape::Square, "#3c3c3c", "#d9ecf7", 0.7},
    {FrameShape::CatEye, "#c62424", "#ffffff", 0.6},
    {FrameShape::Aviator, "#b8902f", "#2f4a3a", 0.85},
    {FrameShape::Square, "#2c3e70", "#cfe3ff", 0.7},
    {FrameShape::Square, "#969696", "#ffffff", 0.6},
    {FrameShape::Round, "#3aa0d8", "#ffffff", 0.6},
    {FrameShape::CatEye, "#1e1e1e", "#6b4a36", 0.85},
}};

void drawProduct(Canvas& c, const Product& product) {
    c.fill(Rgba::grey(247));
    c.ellipse(c.width() / 2, c.height() * 0.66, c.width() * 0.36, c.height() * 0.05, Rgba::grey(0, 0.05));
    glyph::glasses(c, c.width() / 2, c.height() * 0.47, c.width() * 0.74, product.shape, Rgba::hex(product.frame),
                   Rgba::hex(product.lens, product.lensAlpha));
    c.text("Kelvora", c.width() / 2, c.height() * 0.9, c.width() * 0.045, Rgba::grey(190), true);
}

struct Banner {
    const char* title;
    const char* subtitle;
    const char* top;
    const char* bottom;
    std::size_t product;
};

constexpr std::array<Banner, 3> kBanners = {{
    {"新品上市", "全场镜架 8 折起", "#d83a3a", "#a51d1d", 2},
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
    const auto& product = kProducts[banner.product];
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

void drawTile(Canvas& c, const char* title, const char* subtitle, const char* tint, const Product& product) {
    const double w = c.width(), h = c.height();
    c.fill(Rgba::hex(tint));
    glyph::glasses(c, w / 2, h * 0.62, w * 0.62, product.shape, Rgba::hex(product.frame),
                   Rgba::hex(product.lens, product.lensAlpha));
    c.text(title, w / 2, h * 0.2, h * 0.11, Rgba::grey(40), true);
    c.text(subtitle, w / 2, h * 0.33, h * 0.065, Rgba::grey(120));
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

// A frame with its measures: lens width, bridge and temple.
void drawSizeChart(Canvas& c) {
    const double w = c.width(), h = c.height();
    c.fill(Rgba::white());
    glyph::glasses(c, w * 0.5, h * 0.42, w * 0.62, FrameShape::Square, Rgba::grey(60), Rgba::hex("#d9ecf7", 0.7));
    const Rgba measure = Rgba::hex("#dd2727");
    c.polyline({{w * 0.2, h * 0.78}, {w * 0.43, h * 0.78}}, 2, measure);
    c.polyline({{w * 0.45, h * 0.2}, {w * 0.55, h * 0.2}}, 2, measure);
    c.text("镜片宽 50", w * 0.31, h * 0.9, h * 0.07, Rgba::grey(60));
    c.text("鼻梁 18", w * 0.5, h * 0.1, h * 0.07, Rgba::grey(60));
    c.text("镜腿 145", w * 0.8, h * 0.9, h * 0.07, Rgba::grey(60));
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

std::vector<Picture> DemoPictures::all() {
    std::vector<Picture> pictures;

    pictures.push_back(picture("launch_ad.png", 750, 1334, [](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.verticalGradient(0, 0, w, h, Rgba::hex("#d83a3a"), Rgba::hex("#8f1717"));
        c.circle(w / 2, h * 0.46, w * 0.36, Rgba::grey(255, 0.12));
        glyph::glasses(c, w / 2, h * 0.46, w * 0.6, FrameShape::Aviator, Rgba::white(), Rgba::grey(255, 0.25));
        c.text("Kelvora", w / 2, h * 0.2, w * 0.11, Rgba::white(), true);
        c.text("秋季新品 · 全场包邮", w / 2, h * 0.72, w * 0.065, Rgba::white(), true);
        c.text("精选镜架 专业验光 七天无忧退换", w / 2, h * 0.78, w * 0.036, Rgba::grey(255, 0.85));
    }));

    for (std::size_t i = 0; i < kProducts.size(); ++i) {
        const auto& product = kProducts[i];
        pictures.push_back(picture("product" + std::to_string(i + 1) + ".png", 400, 400,
                                   [product](Canvas& c) { drawProduct(c, product); }));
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

    pictures.push_back(picture("ad_left.png", 120, 44, [](Canvas& c) {
        c.fill(Rgba::white());
        c.roundedRect(0, 0, 120, 44, 8, glyph::shopRed());
        c.text("眼镜快报", 60, 22, 20, Rgba::white(), true);
    }));
    pictures.push_back(picture("ad_right.png", 160, 88, [](Canvas& c) { drawProduct(c, kProducts[4]); }));

    struct Tile {
        const char* file;
        const char* title;
        const char* subtitle;
        const char* tint;
        std::size_t product;
    };
    const std::array<Tile, 7> tiles = {{
        {"function1.png", "近视配镜", "镜架+镜片 一站配齐", "#fdeaea", 1},
        {"function2.png", "太阳眼镜", "防紫外线 偏光护眼", "#e8eef6", 3},
        {"function3.png", "防蓝光镜", "电脑手机 久看不累", "#e9f4fb", 4},
        {"function4.png", "儿童眼镜", "轻软安全 呵护成长", "#eaf6ee", 6},
        {"theme1.png", "复古风潮", "玳瑁圆框 文艺之选", "#f6efe8", 0},
        {"theme2.png", "商务精英", "纯钛半框 轻盈干练", "#eeeeee", 5},
        {"theme3.png", "潮流街拍", "大框墨镜 气场全开", "#f8e9ec", 7},
    }};
    for (const auto& tile : tiles) {
        pictures.push_back(picture(tile.file, 320, 240, [tile](Canvas& c) {
            drawTile(c, tile.title, tile.subtitle, tile.tint, kProducts[tile.product]);
        }));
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
        drawStrip(c, "新人专享", "注册即领 50 元配镜礼包", "#d83a3a");
    }));
    RewardPictures::addDemoPictures(pictures);
    // The web pages' pictures: the lens guide and product details, and the eye test.
    pictures.push_back(picture("web_lens_layers.png", 750, 420, drawLensLayers));
    pictures.push_back(picture("web_size_chart.png", 750, 300, drawSizeChart));
    pictures.push_back(picture("web_eye_test.png", 750, 420, drawEyeTestChart));
    return pictures;
}

} // namespace imagegen
