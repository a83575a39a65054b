#pragma once

#include "platform/base/Json.h"

namespace ui {
class Button;
}

// The owner of a HomeDropView hears through this how the panel was closed: by its clear button (tag 12), its
// confirm button (tag 13) or a tap on the dimmed area below it (tag 14), with the panel's four filter codes.
class HomeDropViewDelegate {
public:
    virtual ~HomeDropViewDelegate() = default;
    // Called once per close by one of those buttons, before the panel fades out. The dictionary is the panel's
    // own; keep a copy.
    virtual void getFilterResultDictionary(const base::Json& filterDict, const ui::Button& clickButton) = 0;
};
