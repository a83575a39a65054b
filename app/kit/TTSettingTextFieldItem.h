#pragma once

#include "app/kit/TTSettingItem.h"

// A row holding an editable text.
class TTSettingTextFieldItem : public TTSettingItem {
public:
    std::optional<std::string> text;
};
