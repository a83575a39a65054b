/*
 * Queues pictures as a name, a size and a drawing function; nothing is drawn here, since each
 * `draw` runs later, on a canvas made for it by PictureWriter. The app's pictures get their file
 * names from AppPictures::fileNameFor, while the demo shop's carry theirs in a table next to a
 * fill colour and an icon function. Both methods only append to the list they are given.
 */
#include "tools/image-gen/RewardPictures.h"

#include <array>

#include "tools/image-gen/AppPictures.h"
#include "tools/image-gen/Glyphs.h"

namespace imagegen {

namespace {

// A share thumbnail: the shop's red with a pair of glasses and a word.
void drawRewardThumbnail(Canvas& c, const char* word) {
    // Every measure is a share of the width: at 100 points the glasses go at (50, 42) and the word
    // at (50, 78) with size 16.
    const double s = c.width();
    c.fill(glyph::shopRed());
    glyph::glasses(c, s / 2, s * 0.42, s * 0.72, glyph::FrameShape::Round, Rgba::white(), Rgba::grey(255, 0.25));
    c.text(word, s / 2, s * 0.78, s * 0.16, Rgba::white(), true);
}

// The phone of the bind-a-phone task.
void rewardPhone(Canvas& c, double x, double y, double size, const Rgba& color) {
    // Takes the same parameters as the glyph functions, so that it fits the task table's Drawing
    // pointer.
    c.strokeRoundedRect(x + size * 0.24, y + size * 0.04, size * 0.52, size * 0.92, size * 0.1, size * 0.09, color);
    c.circle(x + size / 2, y + size * 0.8, size * 0.06, color);
}

} // namespace

void RewardPictures::addAppPictures(std::vector<Picture>& pictures) {
    pictures.push_back({AppPictures::fileNameFor("mineFlow_alreadySignedIn"), 18, 18, 2, [](Canvas& c) {
                            c.circle(9, 9, 9, glyph::shopRed());
                            glyph::check(c, 4, 4.5, 10, 1.8, Rgba::white());
                        }});
    pictures.push_back({AppPictures::fileNameFor("share_flow"), 100, 100, 2,
                        [](Canvas& c) { drawRewardThumbnail(c, "送流量"); }, true});
    pictures.push_back({AppPictures::fileNameFor("inviteCodelogo"), 100, 100, 2,
                        [](Canvas& c) { drawRewardThumbnail(c, "邀请码"); }, true});
}

void RewardPictures::addDemoPictures(std::vector<Picture>& pictures) {
    using Drawing = void (*)(Canvas&, double, double, double, const Rgba&);
    struct Task {
        const char* file;
        const char* fill;
        Drawing drawing;
    };
    // Drawing is a plain function pointer, so a lambda in this table cannot capture. The check
    // mark needs one because glyph::check also takes a line width.
    const std::array<Task, 7> tasks = {{
        {"flow_task_sign.png", "#f5a623",
         [](Canvas& c, double x, double y, double s, const Rgba& colour) {
             glyph::check(c, x + s * 0.1, y + s * 0.15, s * 0.8, s * 0.12, colour);
         }},
        {"flow_task_phone.png", "#4a90e2", rewardPhone},
        {"flow_task_code.png", "#7ed321", glyph::bubble},
        {"flow_task_invite.png", "#fd6262", glyph::person},
        {"flow_task_order.png", "#bd10e0", glyph::bag},
        {"flow_task_moments.png", "#1aad19", glyph::share},
        {"flow_task_orders.png", "#9b9b9b", glyph::clock},
    }};
    for (const auto& task : tasks) {
        // The drawing function runs after `tasks` is gone, so it keeps its own copy of the entry;
        // the pointers inside lead to literals and functions, which last.
        const Task each = task;
        pictures.push_back({each.file, 56, 56, 1,
                            [each](Canvas& c) {
                                c.fill(Rgba::white());
                                // The disc touches all four edges and leaves white corners, so the
                                // fill before it is what makes the picture opaque. The icon's box
                                // runs from 14 to 42, centred in the 56 points.
                                c.circle(28, 28, 28, Rgba::hex(each.fill));
                                each.drawing(c, 14, 14, 28, Rgba::white());
                            },
                            true});
    }
}

} // namespace imagegen
