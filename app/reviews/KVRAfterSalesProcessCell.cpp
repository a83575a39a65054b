/*
 * Draws one progress step as a dot with wrapped text, and measures the row that text needs. The
 * static measurement lets a table ask for heights before a cell exists, while loading a step sizes
 * the label and the cell the same way. Both paths must keep using the same text, font size and
 * width, or the text would no longer fit its row.
 */
#include "app/reviews/KVRAfterSalesProcessCell.h"

#include <nlohmann/json.hpp>

#include "app/kit/TPCustomTool.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {
double processTextWidth() { return ui::Screen::main().size().width - 120; }
} // namespace

KVRAfterSalesProcessCell::KVRAfterSalesProcessCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto image = ui::Image::named("express_circle_red");
    // Without the image the dot takes no space and the text starts at 10 + 0 + 2 = 12.
    const ui::Size size = image ? image->size() : ui::Size{0, 0};
    dot = ui::ImageView::create({10, 2, size.width, size.height});
    dot->setImage(image);
    contentView()->addSubview(dot);
    titleLable = ui::Label::create({dot->frame().maxX() + 2, 0, processTextWidth(), 0});
    titleLable->setFont(ui::Font::systemFont(kFontSize));
    titleLable->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    titleLable->setNumberOfLines(0);
    titleLable->setTextAlignment(ui::TextAlignment::Left);
    titleLable->setAccessibilityIdentifier("titleLable");
    contentView()->addSubview(titleLable);
}

std::string KVRAfterSalesProcessCell::stepText(const base::Json& step) {
    return reviewreply::timeText(step, "time") + ":" + reviewreply::text(step, "desc");
}

double KVRAfterSalesProcessCell::getCellHWith(const base::Json& step) {
    return TPCustomTool::heightForString(stepText(step), kFontSize, static_cast<float>(processTextWidth())) + 10;
}

void KVRAfterSalesProcessCell::loadData(const base::Json& step) {
    const std::string text = stepText(step);
    titleLable->setText(text);
    const double height = TPCustomTool::heightForString(text, kFontSize, static_cast<float>(processTextWidth()));
    titleLable->setFrame({dot->frame().maxX() + 2, 0, processTextWidth(), height});
    // A reused cell may last have been shown empty, which hid the dot.
    dot->setHidden(false);
    auto frame = this->frame();
    frame.size.height = height + 10;
    setFrame(frame);
}

// Clears what a reused cell still shows; the frame keeps its size, since the row's height comes
// from the table's delegate.
void KVRAfterSalesProcessCell::loadEmpty() {
    titleLable->setText("");
    dot->setHidden(true);
}
