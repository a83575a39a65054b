#pragma once

#include <string>

#include "platform/ui/Button.h"

// An option button of the old mall filter: white with a grey border, gold with a white title when selected.
class KVRMallFilterButton : public ui::Button {
public:
    KVRMallFilterButton();
    std::string typeName() const override { return "KVRMallFilterButton"; }
    void setSelected(bool selected) override;
    void drawWithSelect(bool selected);
};
