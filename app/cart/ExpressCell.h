#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One entry of the parcel timeline: the dot with its connectors, the entry's text and its time.
class ExpressCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ExpressCell";
    static constexpr double kHeight = 76;
    ExpressCell();
    std::string typeName() const override { return "ExpressCell"; }

    // {"info", "time"}; the position is not used.
    void setCellWithDict(const base::Json& entry, int row);

    std::shared_ptr<ui::Label> timeLabel;
    std::shared_ptr<ui::Label> contentLabel;
    std::shared_ptr<ui::ImageView> redCircle;
    std::shared_ptr<ui::View> shortLine;
    std::shared_ptr<ui::View> longLine;
};
