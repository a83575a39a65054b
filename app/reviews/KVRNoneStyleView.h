#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The face of an empty review or after-sales list: white, "暂无数据" in grey across the middle and the picture
// "couponNone" centred above it (its bottom 25·s above the text, s = screen width / 320). It keeps that layout at
// whatever size its row gives it.
class KVRNoneStyleView : public ui::View {
public:
    static constexpr const char* kText = "暂无数据";
    static constexpr double kTextHeight = 44;

    explicit KVRNoneStyleView(const ui::Rect& frame = {});
    static std::shared_ptr<KVRNoneStyleView> create(const ui::Rect& frame);
    // The height of a face that fills the screen under the status bar and the top bar: screen height − 64.
    static double pageFaceHeight();
    std::string typeName() const override { return "KVRNoneStyleView"; }

    void layoutSubviews() override;

    std::shared_ptr<ui::Label> textLabel;
    std::shared_ptr<ui::ImageView> picture;
};
