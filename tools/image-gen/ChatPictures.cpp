#include "tools/image-gen/ChatPictures.h"

#include <cairo.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tools/image-gen/AppPictures.h"
#include "tools/image-gen/Glyphs.h"

namespace imagegen {

namespace {

const Rgba kSenderBubble = Rgba::hex("#c8efa6");
const Rgba kSenderBubbleEdge = Rgba::hex("#a9d987");
const Rgba kReceiverBubble = Rgba::white();
const Rgba kReceiverBubbleEdge = Rgba::grey(214);

// A speech bubble filling the canvas but for its tail: a rounded body and a small triangle at the body's side,
// 14 points from the top (inside the top cap, so stretching never moves it).
void drawBubble(Canvas& c, bool tailOnRight, const Rgba& fill, const Rgba& edge) {
    constexpr double kTail = 5, kRadius = 5, kTailTop = 13, kTailHeight = 10;
    const double w = c.width(), h = c.height();
    const double left = tailOnRight ? 0 : kTail;
    const double bodyWidth = w - kTail;
    const double tipX = tailOnRight ? w : 0;
    const double baseX = tailOnRight ? w - kTail : kTail;
    // Edge first, one point larger all round, then the fill.
    c.roundedRect(left, 0, bodyWidth, h, kRadius, edge);
    c.polygon({{baseX, kTailTop - 0.8}, {tipX, kTailTop + kTailHeight / 2}, {baseX, kTailTop + kTailHeight + 0.8}},
              edge);
    c.roundedRect(left + 0.5, 0.5, bodyWidth - 1, h - 1, kRadius - 0.5, fill);
    const double inset = tailOnRight ? -0.8 : 0.8;
    c.polygon({{baseX + inset * 0.8, kTailTop}, {tipX + inset, kTailTop + kTailHeight / 2},
               {baseX + inset * 0.8, kTailTop + kTailHeight}},
              fill);
}

// A speaker with up to three sound waves; `facesRight` turns it for received voices.
void drawSpeaker(Canvas& c, int waves, bool facesRight, const Rgba& color) {
    const double s = c.width();
    const double cy = s / 2;
    const double cx = facesRight ? s * 0.28 : s * 0.72;
    c.circle(cx, cy, s * 0.08, color);
    cairo_t* cr = c.context();
    for (int i = 1; i <= waves; ++i) {
        const double radius = s * (0.14 + 0.14 * i);
        cairo_new_path(cr);
        const double start = facesRight ? -std::numbers::pi / 4 : std::numbers::pi * 3 / 4;
        cairo_arc(cr, cx, cy, radius, start, start + std::numbers::pi / 2);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_set_line_width(cr, s * 0.08);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

void drawHead(Canvas& c, const Rgba& background, const Rgba& figure) {
    c.roundedRect(0, 0, c.width(), c.height(), 4, background);
    glyph::person(c, c.width() * 0.15, c.height() * 0.15, c.width() * 0.7, figure);
}

void addBubbles(std::vector<Picture>& pictures) {
    // Own messages stretch after a left cap of 5 and a top cap of 35; received ones after 35 and 35. Each leaves
    // one point to stretch and keeps its rounded corners and tail in the caps.
    pictures.push_back({AppPictures::fileNameFor("chat_sender_bg"), 20, 41, 2,
                        [](Canvas& c) { drawBubble(c, true, kSenderBubble, kSenderBubbleEdge); }});
    pictures.push_back({AppPictures::fileNameFor("chat_receiver_bg"), 41, 41, 2,
                        [](Canvas& c) { drawBubble(c, false, kReceiverBubble, kReceiverBubbleEdge); }});
}

void addStatusAndHeads(std::vector<Picture>& pictures) {
    pictures.push_back({AppPictures::fileNameFor("messageSendFail.png"), 20, 20, 2, [](Canvas& c) {
                            c.circle(10, 10, 9, glyph::shopLightRed());
                            c.polyline({{10, 5}, {10, 11.5}}, 2.2, Rgba::white());
                            c.circle(10, 14.8, 1.3, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("chatListCellHead"), 40, 40, 2,
                        [](Canvas& c) { drawHead(c, Rgba::grey(222), Rgba::white()); }});
    pictures.push_back({AppPictures::fileNameFor("people"), 40, 40, 2,
                        [](Canvas& c) { drawHead(c, Rgba::hex("#5b9bd5"), Rgba::white()); }});
    pictures.push_back({AppPictures::fileNameFor("customer"), 40, 40, 2, [](Canvas& c) {
                            drawHead(c, glyph::shopLightRed(), Rgba::white());
                            // A headset: the service desk.
                            cairo_t* cr = c.context();
                            cairo_new_path(cr);
                            cairo_arc(cr, 20, 15, 11, std::numbers::pi, 2 * std::numbers::pi);
                            cairo_set_source_rgba(cr, 1, 1, 1, 1);
                            cairo_set_line_width(cr, 2);
                            cairo_stroke(cr);
                            c.roundedRect(7, 13, 4, 8, 1.5, Rgba::white());
                            c.roundedRect(29, 13, 4, 8, 1.5, Rgba::white());
                        }});
}

void addMediaPictures(std::vector<Picture>& pictures) {
    pictures.push_back({AppPictures::fileNameFor("imageDownloadFail.png"), 60, 60, 2, [](Canvas& c) {
                            c.fill(Rgba::grey(236));
                            c.strokeRoundedRect(14, 16, 32, 26, 3, 2, Rgba::grey(170));
                            c.polygon({{17, 39}, {27, 27}, {33, 34}, {37, 30}, {43, 39}}, Rgba::grey(170));
                            c.circle(38, 22, 2.5, Rgba::grey(170));
                            c.polyline({{16, 46}, {44, 14}}, 2, glyph::shopLightRed());
                        }});
    pictures.push_back({AppPictures::fileNameFor("chat_video_play.png"), 50, 50, 2, [](Canvas& c) {
                            c.circle(25, 25, 23, Rgba::grey(0, 0.45));
                            c.strokeCircle(25, 25, 23, 2, Rgba::white());
                            c.polygon({{20, 15}, {36, 25}, {20, 35}}, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("chat_location_preview"), 95, 95, 2, [](Canvas& c) {
                            c.roundedRect(0, 0, 95, 95, 6, Rgba::hex("#eef2e6"));
                            // Blocks and streets of a town map, a river and the pin.
                            c.rect(0, 30, 95, 7, Rgba::white());
                            c.rect(52, 0, 7, 95, Rgba::white());
                            c.rect(0, 64, 95, 5, Rgba::white());
                            c.polygon({{0, 78}, {95, 52}, {95, 58}, {0, 85}}, Rgba::hex("#bcdcf5"));
                            c.rect(12, 8, 30, 16, Rgba::hex("#dfe6d2"));
                            c.rect(66, 40, 22, 18, Rgba::hex("#dfe6d2"));
                            c.circle(47, 30, 9, glyph::shopRed());
                            c.polygon({{39.5, 34}, {47, 48}, {54.5, 34}}, glyph::shopRed());
                            c.circle(47, 30, 3.5, Rgba::white());
                            // A dark band at the foot, where the bubble writes the address in white.
                            cairo_t* cr = c.context();
                            cairo_save(cr);
                            cairo_rectangle(cr, 0, 60, 95, 35);
                            cairo_clip(cr);
                            c.roundedRect(0, 0, 95, 95, 6, Rgba::grey(0, 0.5));
                            cairo_restore(cr);
                        }});
}

void addVoiceFrames(std::vector<Picture>& pictures) {
    const Rgba senderColor = Rgba::hex("#4a7d2c");
    const Rgba receiverColor = Rgba::grey(110);
    for (int waves = 0; waves < 4; ++waves) {
        const std::string number = "00" + std::to_string(waves);
        pictures.push_back({AppPictures::fileNameFor("chat_sender_audio_playing_" + number), 25, 25, 2,
                            [=](Canvas& c) { drawSpeaker(c, waves, false, senderColor); }});
        pictures.push_back({AppPictures::fileNameFor("chat_receiver_audio_playing" + number), 25, 25, 2,
                            [=](Canvas& c) { drawSpeaker(c, waves, true, receiverColor); }});
    }
    pictures.push_back({AppPictures::fileNameFor("chat_sender_audio_playing_full"), 25, 25, 2,
                        [=](Canvas& c) { drawSpeaker(c, 3, false, senderColor); }});
    pictures.push_back({AppPictures::fileNameFor("chat_receiver_audio_playing_full"), 25, 25, 2,
                        [=](Canvas& c) { drawSpeaker(c, 3, true, receiverColor); }});
}

} // namespace

void ChatPictures::addRowPictures(std::vector<Picture>& pictures) {
    addBubbles(pictures);
    addStatusAndHeads(pictures);
    addMediaPictures(pictures);
    addVoiceFrames(pictures);
}

} // namespace imagegen
