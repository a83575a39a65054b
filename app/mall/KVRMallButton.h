#pragma once

#include <string>

#include "platform/ui/Button.h"

// An option button of the old mall filter: grey background when not selected, white with a gold border when
// selected; its title turns gold when selected.
class KVRMallButton : public ui::Button {
public:
    KVRMallButton();
    std::string typeName() const override { return "KVRMallButton"; }
    void setSelected(bool selected) override;
    void drawWithSelect(bool selected);
};
