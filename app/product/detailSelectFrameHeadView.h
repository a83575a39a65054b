#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/Label.h"

// Section header of the frame sheet's grid: a caption, with a thin line along the top above "尺寸".
class detailSelectFrameHeadView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "detailHeader";

    explicit detailSelectFrameHeadView(const ui::Rect& frame = {}) : ui::CollectionReusableView(frame) {}
    std::string typeName() const override { return "detailSelectFrameHeadView"; }

    // Sets the caption and shows the top line only for "尺寸"; builds the parts on the first call.
    void setTittle(const std::string& title);

    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::View>& topLine() const { return topLine_; }

private:
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::View> topLine_;
};
