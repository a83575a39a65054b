#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A step of an application's progress: a red dot and "<time>:<text>", wrapped in the row.
class KVRAfterSalesProcessCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "AfterMarketAllProgress";
    static constexpr double kFontSize = 13;

    KVRAfterSalesProcessCell();
    std::string typeName() const override { return "KVRAfterSalesProcessCell"; }

    // "yyyy-MM-dd HH:mm:ss:<desc>" of a step.
    static std::string stepText(const base::Json& step);
    // The text's height at 13 points within W − 120, plus 10.
    static double getCellHWith(const base::Json& step);

    void loadData(const base::Json& step);
    // The row without a step (an empty or missing list).
    void loadEmpty();

    std::shared_ptr<ui::ImageView> dot;
    std::shared_ptr<ui::Label> titleLable;
};
