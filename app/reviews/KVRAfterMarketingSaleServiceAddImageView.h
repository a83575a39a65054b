#pragma once

#include <memory>
#include <string>

#include "app/reviews/KVRPhotoGridView.h"

// The after-sales application's photo area: "添加照片", three square tiles for up to three photos and the hint
// "最多可上传三张照片".
class KVRAfterMarketingSaleServiceAddImageView : public KVRPhotoGridView {
public:
    static constexpr std::size_t kSlotCount = 3;
    static constexpr const char* kHint = "最多可上传三张照片";

    KVRAfterMarketingSaleServiceAddImageView();
    static std::shared_ptr<KVRAfterMarketingSaleServiceAddImageView> create();
    std::string typeName() const override { return "KVRAfterMarketingSaleServiceAddImageView"; }

    // The side of a tile: (W − 60) / 3.
    static double tileSide();
};
