#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"

namespace ui {
class Button;
class Image;
} // namespace ui

// A button's picture from a URL: the placeholder shows at once, the downloaded picture (net::ImageLoader, memory
// and disk cache) replaces it when it arrives. A newer call for the same button drops the older download; an
// empty or failing URL leaves the placeholder.
struct UIButtonWebCache {
    static void setImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url,
                                std::shared_ptr<ui::Image> placeholder,
                                ui::ControlState state = ui::ControlState::Normal);
};
