#pragma once

#include <string>

#include "platform/ui/Button.h"

// The selectable button of a brand tile: white, gold with a white title when selected.
class KVRMallCollectionButton : public ui::Button {
public:
    KVRMallCollectionButton();
    std::string typeName() const override { return "KVRMallCollectionButton"; }
    void setSelected(bool selected) override;
    void drawWithSelect(bool selected);
};
