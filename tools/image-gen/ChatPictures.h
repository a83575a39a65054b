#pragma once

#include <vector>

#include "tools/image-gen/Picture.h"

namespace imagegen {

// The pictures of the chat's rows: bubble backgrounds (stretched between their caps), head images, the delivery
// failure mark, the voice animation frames, the video play button, the location preview and the picture shown when
// a picture cannot be had.
struct ChatPictures {
    static void addRowPictures(std::vector<Picture>& pictures);
};

} // namespace imagegen
