#pragma once

#include <memory>
#include <string>

#include "app/reviews/KVRPhotoGridView.h"

// The review form's photo grid: six square slots, three to a row, for up to six photos.
class KVRAddCommentImageView : public KVRPhotoGridView {
public:
    static constexpr std::size_t kSlotCount = 6;

    KVRAddCommentImageView();
    static std::shared_ptr<KVRAddCommentImageView> create();
    std::string typeName() const override { return "KVRAddCommentImageView"; }

    // The side of a slot: (W − 60) / 3.
    static double slotSide();
};
