#pragma once

#include "app/shell/TTSettingItem.h"

// A row holding an editable text.
class TTSettingTextFieldItem : public TTSettingItem {
public:
    std::optional<std::string> text;
};
