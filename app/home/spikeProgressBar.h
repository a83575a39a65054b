#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/View.h"

namespace ui {
class Label;
}

// The remaining-stock bar of a flash-sale row: an orange outline whose fill shows the share still left, with
// "剩余N件" reading white over the fill and orange beyond it.
class spikeProgressBar : public ui::View {
public:
    spikeProgressBar();
    static std::shared_ptr<spikeProgressBar> create();
    std::string typeName() const override { return "spikeProgressBar"; }

    // The fill's share of the bar: "surplus_count" / "count" held within 0 to 1; a count of 0 (or none) fills the
    // whole bar, as does any ratio that is not a number.
    static double fillRatio(const base::Json& item);
    // "剩余%d件" of "surplus_count", 0 when it is missing.
    static std::string surplusText(const base::Json& item);

    void setSpikeProgressData(const base::Json& item);
    const std::shared_ptr<ui::Label>& tittleLableRight() const { return tittleLableRight_; }
    const std::shared_ptr<ui::View>& progressBar() const { return progressBar_; }
    const std::shared_ptr<ui::Label>& tittleLableLeft() const { return tittleLableLeft_; }

private:
    void initUI();

    std::shared_ptr<ui::Label> tittleLableRight_;
    std::shared_ptr<ui::View> progressBar_;
    std::shared_ptr<ui::Label> tittleLableLeft_;
};
