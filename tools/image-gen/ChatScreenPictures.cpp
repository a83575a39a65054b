#include "tools/image-gen/ChatScreenPictures.h"

#include "tools/image-gen/AppPictures.h"
#include "tools/image-gen/Glyphs.h"

namespace imagegen {

namespace {

const Rgba kBarIcon = Rgba::grey(80);

// A waste bin: lid, handle and a body with three ribs.
void drawBin(Canvas& c, const Rgba& color) {
    c.rect(5, 6, 14, 2, color);
    c.rect(9.5, 3.5, 5, 2.5, color);
    c.polygon({{6.5, 9}, {17.5, 9}, {16.3, 21}, {7.7, 21}}, color);
    const Rgba rib = Rgba::white();
    for (double x : {9.7, 12.0, 14.3}) c.polyline({{x, 11}, {x, 19}}, 1, rib);
}

void drawHead(Canvas& c) {
    c.roundedRect(0, 0, c.width(), c.height(), 4, Rgba::grey(222));
    glyph::person(c, c.width() * 0.15, c.height() * 0.15, c.width() * 0.7, Rgba::white());
}

} // namespace

void ChatScreenPictures::addScreenPictures(std::vector<Picture>& pictures) {
    pictures.push_back({AppPictures::fileNameFor("back.png"), 12, 21, 2,
                        [](Canvas& c) { glyph::chevronLeft(c, 1, 1, 10, 19, 2.2, kBarIcon); }});
    pictures.push_back({AppPictures::fileNameFor("delete"), 24, 24, 2, [](Canvas& c) { drawBin(c, kBarIcon); }});
    pictures.push_back({AppPictures::fileNameFor("message_empty_icon"), 90, 70, 2, [](Canvas& c) {
                            // An open envelope.
                            const Rgba edge = Rgba::grey(200);
                            c.roundedRect(8, 22, 74, 44, 4, Rgba::grey(236));
                            c.polyline({{8, 26}, {45, 50}, {82, 26}}, 2, edge);
                            c.polygon({{14, 22}, {45, 4}, {76, 22}}, Rgba::grey(226));
                            c.strokeRoundedRect(8, 22, 74, 44, 4, 2, edge);
                        }});
    pictures.push_back({AppPictures::fileNameFor("chatListCellHeadHasMessage.png"), 40, 40, 2, [](Canvas& c) {
                            drawHead(c);
                            c.circle(34, 6, 5.5, Rgba::white());
                            c.circle(34, 6, 4.5, glyph::shopRed());
                        }});
}

} // namespace imagegen
