#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/image-gen/Glyphs.h"
#include "tools/image-gen/Picture.h"
#include "tools/shop-server/DemoCatalogue.h"

namespace imagegen {

// The demo shop's pictures (launch advertisement, banners, activity icons, tiles, products, size charts), served by
// the developer shop server. They stand for pictures downloaded from the web, so they are drawn at one pixel per point,
// opaque like photos. Each colour of each product of the shop's catalogue gets its own picture, drawn from its
// record, so that it shows what its words say: sunglasses with tinted lenses (fading ones for 渐变) and optical
// frames with clear ones, the record's shape and rim, rims as heavy as the name or the material makes them (fine for
// 细框 and metal, thick for acetate, soft for silicone), and the colour its name names. The tiles of the themes and
// functions show a product their words describe, each drawn in the shape of the frame that shows it. Each size a
// product comes in has its chart, drawn to scale from its marking (lens width, bridge and temple).
class DemoPictures {
public:
    // What a product's picture shows.
    struct ProductLook {
        enum class Kind { Glasses, Cloth, Case };
        Kind kind = Kind::Glasses;
        glyph::FrameShape shape = glyph::FrameShape::Round;
        glyph::GlassesStyle style;
        Rgba frame; // the frame's colour, or the cloth's or case's
        Rgba lens;
    };
    // A tile of the themes or functions, on the Home or in their lists: its file, its size in pixels (the shape of
    // the frame that shows it), its words and the catalogue product it shows.
    struct Tile {
        const char* file;
        double width;
        double height;
        const char* title;
        const char* subtitle;
        const char* tint;
        std::int64_t productId;
    };
    static const std::vector<Tile>& tiles();

    // The picture of the service's greeting card in the chat, and its size in pixels: the shape of the card's
    // picture frame (40 × 70 points).
    static constexpr const char* kChatCardFile = "chat_card.png";
    static constexpr double kChatCardWidth = 120;
    static constexpr double kChatCardHeight = 210;

    // The words a size chart writes beside its measures: "镜片宽 57", "鼻梁 18", "镜腿 145".
    static std::vector<std::string> sizeChartWords(const DemoCatalogue::Marking& marking);

    // Every demo picture: the shop's own and one of each colour of each product of `catalogue` (named by
    // DemoCatalogue::pictureName). Nothing, with `error` naming the record, when a record's picture cannot be drawn.
    static std::optional<std::vector<Picture>> all(const DemoCatalogue& catalogue, std::string* error);

    // The look of one colour of a product, from its record: the kind of goods, "shape", the rim of its "frame_type"
    // (which a name that says 半框, 眉线 or 无框 must agree with), the rims' weight from the name (细框, 细边: fine;
    // 宽边: thick), else from "product_material" (metal fine, 板材 thick, 硅胶 soft), a double bridge for 双梁, the
    // lens of a pair of sunglasses from its lens's name ("glass_lenss": its tint, fading for 渐变), the colours from
    // the colour's name (a name such as 金框墨绿片 names the frame's and the lenses' colours). Nothing, with `error`
    // saying why, for a shape or a colour name the generator does not know or a name its frame type contradicts.
    static std::optional<ProductLook> lookOf(const DemoCatalogue::Product& product,
                                             const DemoCatalogue::Colour& colour, std::string* error = nullptr);
    // The colour a colour name stands for ("香槟金", "亮黑色", "墨绿"), by the longest colour word it holds; nothing
    // for a name that holds none.
    static std::optional<Rgba> colourNamed(std::string_view name);
    // Draws a product picture of that look over the whole canvas.
    static void drawProduct(Canvas& canvas, const ProductLook& look);
    // The centre of the left lens of a pair of glasses that drawProduct draws on a canvas of that size, and the
    // half width and half height of the box a lens with corners fits in (a round lens is as tall as it is wide).
    static Point leftLensCentre(double width, double height);
    static Point leftLensHalfSize(double width, double height);
};

} // namespace imagegen
