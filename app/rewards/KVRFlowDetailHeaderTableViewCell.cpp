/*
 * Builds the title row of the traffic history and lays it out. create adds one centred label per
 * column to the content view, and layoutSubviews collects those labels again and hands them to the
 * row cell's layoutColumns, so titles and values share one set of widths.
 */
#include "app/rewards/KVRFlowDetailHeaderTableViewCell.h"

#include <vector>

#include "app/rewards/KVRFlowDetailTableViewCell.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

KVRFlowDetailHeaderTableViewCell::KVRFlowDetailHeaderTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<KVRFlowDetailHeaderTableViewCell> KVRFlowDetailHeaderTableViewCell::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<KVRFlowDetailHeaderTableViewCell>(reuseIdentifier);
    header->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    header->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The order is that of the column shares in layoutColumns; a title moved here would stand
    // above another column's values.
    for (const char* title : {"时间", "类型", "说明", "流量(M)", "余额(M)"}) {
        auto label = ui::Label::create();
        label->setText(title);
        label->setFont(ui::Font::systemFont(13));
        label->setTextColor(ui::Color::fromRGB255(134, 134, 134));
        label->setTextAlignment(ui::TextAlignment::Center);
        header->contentView()->addSubview(label);
    }
    return header;
}

void KVRFlowDetailHeaderTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    std::vector<std::shared_ptr<ui::Label>> columns;
    // No pointers to the labels are kept, so they are found by type in the order they were added.
    // Any other kind of subview is skipped and takes no column.
    for (const auto& view : contentView()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) columns.push_back(label);
    }
    const ui::Rect bounds = contentView()->bounds();
    KVRFlowDetailTableViewCell::layoutColumns(columns, bounds.width(), bounds.height());
}
