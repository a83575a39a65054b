#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
}

class HomeItemThemeCell;
class HomeItemTittleView;

// Told which tile of a function or theme row was tapped; the sending row tells the two rows apart.
class HomeItemThemeDelegate {
public:
    virtual ~HomeItemThemeDelegate() = default;
    virtual void homeItemThemeDidSelectDelegateWithItemTheme(HomeItemThemeCell& cell, int index) = 0;
};

// The picture-tile row of the feed, used for the function list ("特色市场") and the theme list ("特别推荐"): a title
// bar over three, four or five tiles in a fixed mosaic chosen by the item count. Only the tiles of the current
// items are shown (more than five items show the first five), so a tile of an earlier, longer list is never
// visible or tappable; fewer than three items show no tiles.
class HomeItemThemeCell : public ui::TableViewCell {
public:
    static constexpr int kTileCount = 5;

    HomeItemThemeCell();
    static std::shared_ptr<HomeItemThemeCell> create();
    std::string typeName() const override { return "HomeItemThemeCell"; }

    // Title bar 40, tile band 178k, gap 5 (k = W / 320).
    static double rowHeight();

    // The items in display order; only their "image_url" is read. Anything but an array leaves the row as it was.
    void loadData(const base::Json* items);
    // How many tiles the last load shows.
    int shownTileCount() const { return shown_; }
    void clickCategory(int tile);

    const std::shared_ptr<HomeItemTittleView>& tittleView() const { return tittleView_; }
    void setTittleView(std::shared_ptr<HomeItemTittleView> view) { tittleView_ = std::move(view); }
    void setSelectDelegate(std::weak_ptr<HomeItemThemeDelegate> delegate) { selectDelegate_ = std::move(delegate); }
    const std::shared_ptr<ui::ImageView>& imageV(int index) const { return tiles_.at(static_cast<std::size_t>(index)); }
    const std::shared_ptr<ui::View>& imageVLine(int index) const { return lines_.at(static_cast<std::size_t>(index - 1)); }

private:
    void initUI();
    void applyThree();
    void applyFour();
    void applyFive();

    std::shared_ptr<HomeItemTittleView> tittleView_;
    std::weak_ptr<HomeItemThemeDelegate> selectDelegate_;
    std::array<std::shared_ptr<ui::ImageView>, kTileCount> tiles_;
    std::array<std::shared_ptr<ui::View>, 3> lines_;
    int shown_ = 0;
};
