#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
}

class HomeItemBrandStoryCell;

// Told when the picture of a brand-story or advertisement row is tapped, with the row's "detail_url".
class HomeItemBrandStoryDelegate {
public:
    virtual ~HomeItemBrandStoryDelegate() = default;
    virtual void homeItemBrandStoryDelegateWithItemTheme(HomeItemBrandStoryCell& cell,
                                                         const std::optional<std::string>& detailUrl) = 0;
};

// A feed row that is one full-width picture; the feed uses it for the brand story and for the advertisement row.
class HomeItemBrandStoryCell : public ui::TableViewCell {
public:
    HomeItemBrandStoryCell();
    static std::shared_ptr<HomeItemBrandStoryCell> create();
    std::string typeName() const override { return "HomeItemBrandStoryCell"; }

    // W x 61k picture plus a 5-point gap (k = W / 320).
    static double rowHeight();

    // The row's object: its "image_url" is shown, its "detail_url" reported on a tap. Anything but an object
    // counts as an empty one.
    void loadData(const base::Json& dict);
    const base::Json& dataDict() const { return dataDict_; }
    void clickCategory();

    const std::shared_ptr<ui::ImageView>& bsImageView() const { return bsImageView_; }
    void setBrandStoryDelegate(std::weak_ptr<HomeItemBrandStoryDelegate> delegate) {
        brandStoryDelegate_ = std::move(delegate);
    }

private:
    void initUI();

    base::Json dataDict_ = base::Json::object();
    std::shared_ptr<ui::ImageView> bsImageView_;
    std::weak_ptr<HomeItemBrandStoryDelegate> brandStoryDelegate_;
};
