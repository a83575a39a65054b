#pragma once

#include "app/mall/HomeDropView.h"
#include "platform/base/Json.h"

namespace ui {
class Button;
} // namespace ui

// The drop-down filter of the older home screens: the codes chosen in the panel, the codes the next product request
// sends (read from the chosen ones when a load starts), and whether the panel is open.
struct HomeFilterState {
    base::Json filterDict = HomeDropView::zeroFilterDictionary();
    unsigned long long gender = 0;
    unsigned long long type = 0;
    unsigned long long frame = 0;
    unsigned long long material = 0;
    bool panelOpen = false;

    // Opens the panel on the chosen codes, or closes it when it is open.
    void togglePanel(HomeDropView& panel);
    // The panel's answer: the panel is closed and its codes are kept (0 for a group it left out). False when it was
    // closed by a tap outside: the codes then wait for the next load; true when the list is to load again, with the
    // codes already read.
    bool takeAnswer(const base::Json& answer, const ui::Button& clickButton);
    // Reads the codes the next request sends from the chosen ones.
    void readCodes();
    // Some group has a code other than "all".
    bool isFiltering() const { return gender != 0 || type != 0 || frame != 0 || material != 0; }
};
