#pragma once

#include <vector>

#include "tools/image-gen/Picture.h"

namespace imagegen {

// The pictures of the chat screen's bar and of the message centre: the chat's back and clear buttons, the empty
// message list, and the conversation head with its unread mark.
struct ChatScreenPictures {
    static void addScreenPictures(std::vector<Picture>& pictures);
};

} // namespace imagegen
