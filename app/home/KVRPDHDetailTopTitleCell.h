#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Button;
}

// One function title in the function detail's title strip: a button that turns red when selected, with a red
// underline as wide as the title under it.
class KVRPDHDetailTopTitleCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRPDHDetailTopTitleCell";

    explicit KVRPDHDetailTopTitleCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "KVRPDHDetailTopTitleCell"; }

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    void setIndex(std::int64_t index) { index_ = index; }
    std::int64_t index() const { return index_; }
    void setStateSelected(bool selected);
    // Called with the cell's position when its button is tapped.
    std::function<void(std::int64_t)> block;

    std::shared_ptr<ui::Button> titleButton() const { return titleButton_.lock(); }
    std::shared_ptr<ui::View> line() const { return line_.lock(); }

    void layoutSubviews() override;

private:
    void initUI();
    void placeLine();

    std::string title_;
    std::int64_t index_ = 0;
    double lineWidth_ = 0;
    std::weak_ptr<ui::Button> titleButton_;
    std::weak_ptr<ui::View> line_;
};
