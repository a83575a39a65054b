#pragma once

#include <functional>
#include <string>

#include "platform/ui/Button.h"

// The invisible button that covers the try-on view; it reports its highlight changes.
class KVRPDHDetailTryButton : public ui::Button {
public:
    explicit KVRPDHDetailTryButton(const ui::Rect& frame = {}) : ui::Button(ui::ButtonType::Custom, frame) {}
    std::string typeName() const override { return "KVRPDHDetailTryButton"; }

    void setHighlighted(bool highlighted) override;
    std::function<void(bool)> block;
};
