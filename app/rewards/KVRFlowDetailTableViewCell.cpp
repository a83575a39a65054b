/*
 * Builds and fills one row of the traffic history. create makes the five labels,
 * setFlowDetailModel writes a movement into them, and layoutSubviews spreads them over the width.
 * The widths come from layoutColumns, a static function that the title row calls too, so a change
 * there moves both. Rows are reused, so filling one has to overwrite what the previous movement
 * left.
 */
#include "app/rewards/KVRFlowDetailTableViewCell.h"

#include <vector>

#include "app/api/records/KVRFlowDetailModel.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace {

const ui::Color kFlowDetailIncome = ui::Color::fromRGB255(217, 31, 46);

std::shared_ptr<ui::Label> flowDetailColumn(const std::string& identifier, double fontSize) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

KVRFlowDetailTableViewCell::KVRFlowDetailTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<KVRFlowDetailTableViewCell> KVRFlowDetailTableViewCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KVRFlowDetailTableViewCell>(reuseIdentifier);
    cell->flowTimeLabel = flowDetailColumn("flowTimeLabel", 11);
    // The date with its time is long for its share of the width, so it may wrap onto a second
    // line.
    cell->flowTimeLabel->setNumberOfLines(2);
    cell->flowTypeLabel = flowDetailColumn("flowTypeLabel", 13);
    cell->flowActionLabel = flowDetailColumn("flowActionLabel", 12);
    cell->flowActionLabel->setNumberOfLines(2);
    cell->flowCountLabel = flowDetailColumn("flowCountLabel", 13);
    cell->flowTotalCountLabel = flowDetailColumn("flowTotalCountLabel", 13);
    for (const auto& label : {cell->flowTimeLabel, cell->flowTypeLabel, cell->flowActionLabel, cell->flowCountLabel,
                              cell->flowTotalCountLabel}) {
        cell->contentView()->addSubview(label);
    }
    return cell;
}

void KVRFlowDetailTableViewCell::setFlowDetailModel(const std::shared_ptr<KVRFlowDetailModel>& model) {
    // Stored even when null, so flowDetailModel() then returns null while the labels keep their
    // last texts.
    flowDetailModel_ = model;
    if (!model) return;
    // The division turns milliseconds into seconds: 1700000000000 becomes 1700000000.
    flowTimeLabel->setText(base::formatDate(model->flowTime / 1000, "yyyy-MM-dd HH:mm:ss"));
    switch (model->flowType) {
    case 1:
        flowTypeLabel->setText("支出");
        // Each of the two known types sets the colour as well as the text, since a reused row may
        // still have the other one's colour.
        flowCountLabel->setTextColor(ui::Color::black());
        flowCountLabel->setText("-" + std::to_string(model->flowCount));
        break;
    case 0:
        flowTypeLabel->setText("收入");
        flowCountLabel->setTextColor(kFlowDetailIncome);
        // to_string writes a sign only for negative values, so the plus is added by hand: 30 reads
        // "+30", 0 reads "+0" and -5 stays "-5".
        flowCountLabel->setText((model->flowCount >= 0 ? "+" : "") + std::to_string(model->flowCount));
        break;
    default:
        // A reused row must not keep another movement's type and count.
        flowTypeLabel->setText("");
        flowCountLabel->setText("");
        break;
    }
    flowActionLabel->setText(model->flowAction.value_or(""));
    flowTotalCountLabel->setText(std::to_string(model->flowTotalCount));
}

void KVRFlowDetailTableViewCell::layoutColumns(const std::vector<std::shared_ptr<ui::Label>>& columns, double width,
                                               double height) {
    // The last column takes what the others leave: 1 - 0.3 - 0.1 - 0.31 - 0.145 = 0.145. A width
    // of 400 gives columns of 120, 40, 124, 58 and 58.
    const double shares[] = {kTimeWidth, kTypeWidth, kActionWidth, kCountWidth,
                             1 - kTimeWidth - kTypeWidth - kActionWidth - kCountWidth};
    double left = 0;
    // Stops at the shorter of the list and the five shares, so extra labels keep their frames and
    // a short list is fine.
    for (std::size_t i = 0; i < columns.size() && i < 5; ++i) {
        const double columnWidth = width * shares[i];
        // A null label still uses up its width, so the columns after it stay in place.
        if (columns[i]) columns[i]->setFrame({left, 0, columnWidth, height});
        left += columnWidth;
    }
}

void KVRFlowDetailTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    layoutColumns({flowTimeLabel, flowTypeLabel, flowActionLabel, flowCountLabel, flowTotalCountLabel}, bounds.width(),
                  bounds.height());
}
