#pragma once

#include <vector>

#include "tools/image-gen/Picture.h"

namespace imagegen {

// The pictures of the chat's input toolbar and its panels: the voice, keyboard, emoji and more buttons, the
// hold-to-talk backgrounds and the bar's own background (stretched between their caps), the more panel's photo,
// location and camera buttons, the emoji panel's delete key, the twenty frames of the recording overlay's level
// meter, and the location screen's back arrow.
struct ToolbarPictures {
    static void addAppPictures(std::vector<Picture>& pictures);
};

} // namespace imagegen
