/*
 * Arranges three to five picture tiles and their thin dividers under a title bar. The five tiles
 * and three lines are created once, hidden, and each accepted load shows, hides and repositions
 * them instead of making new ones. shown_ links the parts: loadData sets it, the choice of mosaic
 * depends on it, and clickCategory checks taps against it. Sizes scale from a 320-point-wide
 * layout, while the title bar and the gap stay fixed.
 */
#include "app/home/HomeItemThemeCell.h"

#include "app/home/HomeItemTittleView.h"
#include "app/home/HomeReplyValues.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// The top edge of the tiles. It has to agree with HomeItemTittleView::kHeight and with the 40 in
// rowHeight, or the tiles would overlap the bar or run out of the row.
constexpr double kThemeTitleHeight = 40;

double themeScreenWidth() { return ui::Screen::main().size().width; }
double themeBandHeight() { return 178 * themeScreenWidth() / 320.0; }

} // namespace

HomeItemThemeCell::HomeItemThemeCell() : ui::TableViewCell(ui::TableViewCellStyle::Default) {}

std::shared_ptr<HomeItemThemeCell> HomeItemThemeCell::create() {
    auto cell = std::make_shared<HomeItemThemeCell>();
    // A separate step because the tap handlers need shared_from_this, which doesn't work during
    // construction.
    cell->initUI();
    return cell;
}

// At a width of 320 this is 178 + 40 + 5 = 223; at 640 it is 356 + 40 + 5 = 401.
double HomeItemThemeCell::rowHeight() { return themeBandHeight() + 40 + 5; }

void HomeItemThemeCell::initUI() {
    const double W = themeScreenWidth();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setFrame({0, 0, W, rowHeight()});
    setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    contentView()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    tittleView_ = HomeItemTittleView::create();
    contentView()->addSubview(tittleView_);
    std::weak_ptr<HomeItemThemeCell> weak = std::static_pointer_cast<HomeItemThemeCell>(shared_from_this());
    for (int i = 0; i < kTileCount; ++i) {
        auto tile = ui::ImageView::create(ui::Rect{});
        tile->setUserInteractionEnabled(true);
        tile->setHidden(true);
        tile->setAccessibilityIdentifier("imageV" + std::to_string(i));
        // Each handler captures its index by value, and the cell weakly, as the cell owns the
        // tiles that hold the handlers.
        tile->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, i](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->clickCategory(i);
        }));
        tiles_[static_cast<std::size_t>(i)] = tile;
        contentView()->addSubview(tile);
    }
    // The lines are added after the tiles so that they lie on top; their frames overlap the tile
    // edges.
    for (auto& line : lines_) {
        line = ui::View::create(ui::Rect{});
        line->setBackgroundColor(ui::Color::fromRGB255(208, 209, 210));
        line->setHidden(true);
        contentView()->addSubview(line);
    }
}

void HomeItemThemeCell::loadData(const base::Json* items) {
    if (!items || !items->is_array()) return;
    const int count = static_cast<int>(items->size());
    // Two items give 0, four give 4 and seven give 5. An empty array therefore clears the row,
    // unlike a value that isn't an array, which returned above.
    shown_ = count < 3 ? 0 : std::min(count, kTileCount);
    for (int i = 0; i < kTileCount; ++i) {
        auto& tile = tiles_[static_cast<std::size_t>(i)];
        tile->setHidden(i >= shown_);
        if (i >= shown_) continue;
        const auto& item = (*items)[static_cast<std::size_t>(i)];
        const auto url = homereply::text(homereply::member(&item, "image_url"));
        tile->setImageWithURL(url.value_or(""), ui::Image::named("placeholder"));
    }
    // Has to come before the mosaic is applied: applyThree hides the third line again, and a later
    // load of four or five needs it back.
    for (auto& line : lines_) line->setHidden(shown_ == 0);
    if (shown_ == 3) applyThree();
    if (shown_ == 4) applyFour();
    if (shown_ == 5) applyFive();
}

// One half-width tile and two quarter-width ones, all of full height. At a width of 320 they start
// at 0, 160 and 240, and two dividers are enough.
void HomeItemThemeCell::applyThree() {
    const double W = themeScreenWidth(), T = kThemeTitleHeight, U = themeBandHeight();
    tiles_[0]->setFrame({0, T, W / 2, U});
    tiles_[1]->setFrame({W / 2, T, W / 4, U});
    tiles_[2]->setFrame({3 * W / 4, T, W / 4, U});
    lines_[0]->setFrame({W / 2, T, 0.5, U});
    lines_[1]->setFrame({3 * W / 4, T, 0.5, U});
    lines_[2]->setHidden(true);
}

void HomeItemThemeCell::applyFour() {
    const double W = themeScreenWidth(), T = kThemeTitleHeight, U = themeBandHeight();
    // At a width of 320 the left tile takes 137 and leaves 183: one wide tile above, and two of
    // 91.5 below it.
    const double A = 137 * W / 320.0;
    tiles_[0]->setFrame({0, T, A, U});
    tiles_[1]->setFrame({A, T, W - A, U / 2});
    tiles_[2]->setFrame({A, T + U / 2, (W - A) / 2, U / 2});
    tiles_[3]->setFrame({A + (W - A) / 2, T + U / 2, (W - A) / 2, U / 2});
    lines_[0]->setFrame({A, T, 0.5, U});
    lines_[1]->setFrame({A, T + U / 2, W - A, 0.5});
    lines_[2]->setFrame({A + (W - A) / 2 - 0.5, T + U / 2, 0.5, U / 2});
}

void HomeItemThemeCell::applyFive() {
    const double W = themeScreenWidth(), T = kThemeTitleHeight, U = themeBandHeight();
    // Three equal columns: the first is one tall tile, the other two are split in half. The
    // horizontal line starts at the second column and so doesn't cross the tall tile.
    const double C = W / 3;
    tiles_[0]->setFrame({0, T, C, U});
    tiles_[1]->setFrame({C, T, C, U / 2});
    tiles_[2]->setFrame({2 * C, T, C, U / 2});
    tiles_[3]->setFrame({C, T + U / 2, C, U / 2});
    tiles_[4]->setFrame({2 * C, T + U / 2, C, U / 2});
    lines_[0]->setFrame({C, T, 0.5, U});
    lines_[1]->setFrame({C, T + U / 2 - 0.5, 2 * C, 0.5});
    lines_[2]->setFrame({2 * C - 0.5, T, 0.5, U});
}

void HomeItemThemeCell::clickCategory(int tile) {
    // The method is public, so the index is checked here too; with no tiles shown, every index is
    // refused.
    if (tile < 0 || tile >= shown_) return;
    if (auto delegate = selectDelegate_.lock()) delegate->homeItemThemeDidSelectDelegateWithItemTheme(*this, tile);
}
