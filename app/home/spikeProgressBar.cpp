/*
 * Shows stock as a fill whose text changes colour at the fill's edge. Two labels with the same
 * text and frame lie on top of each other: an orange one on the bar and a white one inside the
 * fill, which clips it. setSpikeProgressData narrows the fill and sets both texts; it needs the
 * views that create() builds, as the constructor sets only the frame.
 */
#include "app/home/spikeProgressBar.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/ValueReading.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

double spikeBarScale() { return ui::Screen::main().size().width / 320; }

const ui::Color& spikeBarOrange() {
    static const ui::Color orange = ui::Color::fromRGB255(254, 120, 75);
    return orange;
}

// An item that is no object, or a key for which the lookup returns nothing, counts as 0.
std::int64_t spikeCount(const base::Json& item, const char* key) {
    const base::Json* value = item.is_object() ? base::objectForKeyNotNull(item, key) : nullptr;
    return value ? base::integerValue(*value) : 0;
}

// Both labels get their frame and font here; a difference between them would make the two colours
// of the text stop lining up.
std::shared_ptr<ui::Label> spikeBarLabel(double k, const ui::Color& color, const char* identifier) {
    auto label = ui::Label::create({0, 0, 72 * k, 15 * k});
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::systemFont(10));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(color);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

spikeProgressBar::spikeProgressBar()
    : ui::View({0, 0, 75 * spikeBarScale(), 15 * spikeBarScale()}) {}

std::shared_ptr<spikeProgressBar> spikeProgressBar::create() {
    auto bar = std::make_shared<spikeProgressBar>();
    bar->initUI();
    return bar;
}

void spikeProgressBar::initUI() {
    const double k = spikeBarScale();
    setCornerRadius(7.5 * k);
    setBorderWidth(1);
    setBorderColor(spikeBarOrange());
    setClipsToBounds(true);
    setAccessibilityIdentifier("progressBar");
    tittleLableRight_ = spikeBarLabel(k, spikeBarOrange(), "tittleLableRight");
    addSubview(tittleLableRight_);
    progressBar_ = ui::View::create({0, 0, 75 * k, 15 * k});
    progressBar_->setBackgroundColor(spikeBarOrange());
    progressBar_->setClipsToBounds(true);
    progressBar_->setCornerRadius(7.5 * k);
    progressBar_->setAccessibilityIdentifier("progressFill");
    // Added after the orange label so that the fill covers it.
    addSubview(progressBar_);
    tittleLableLeft_ = spikeBarLabel(k, ui::Color::white(), "tittleLableLeft");
    progressBar_->addSubview(tittleLableLeft_);
}

double spikeProgressBar::fillRatio(const base::Json& item) {
    const auto surplus = static_cast<double>(spikeCount(item, "surplus_count"));
    const auto count = static_cast<double>(spikeCount(item, "count"));
    // Division in double lets a count of 0 through: 0 / 0 is not a number and 5 / 0 is infinite,
    // and both become 1. The first needs its own test, since it would pass the comparisons and
    // reach the frame as a width.
    const double ratio = surplus / count;
    if (std::isnan(ratio) || ratio > 1) return 1;
    return ratio < 0 ? 0 : ratio;
}

std::string spikeProgressBar::surplusText(const base::Json& item) {
    return "剩余" + std::to_string(spikeCount(item, "surplus_count")) + "件";
}

void spikeProgressBar::setSpikeProgressData(const base::Json& item) {
    const double k = spikeBarScale();
    // With 3 left of 12 the ratio is 0.25 and the fill is 18.75 points wide at a scale of 1. The
    // white label keeps its full width and is cut by the fill.
    progressBar_->setFrame({0, 0, 75 * k * fillRatio(item), 15 * k});
    const std::string text = surplusText(item);
    tittleLableRight_->setText(text);
    tittleLableLeft_->setText(text);
}
