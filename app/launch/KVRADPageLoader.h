#pragma once

#include <functional>
#include <memory>

#include "platform/base/Json.h"

namespace ui {
class Window;
}

// Fetches the current launch advertisement ("version_three/ad") and keeps its picture in "KVRADPage.plist" for
// the next start. Started once at every launch.
class KVRADPageLoader {
public:
    static constexpr const char* kPath = "version_three/ad";

    // A failed request leaves the cached picture as it is; a reply replaces it with the downloaded picture, or
    // with none when the reply names no picture or the download fails. While the picture downloads, an empty
    // picture view sits on `window` (when there is one). `finished` (optional) runs when the work is done,
    // whichever way it ended.
    static void loadADPage(const std::shared_ptr<ui::Window>& window, std::function<void()> finished = {});
    // The reply's part of that work: reads the picture's address from any reply, downloads it and keeps it.
    static void pictureForReply(const base::Json& reply, const std::shared_ptr<ui::Window>& window,
                                std::function<void()> finished);
};
