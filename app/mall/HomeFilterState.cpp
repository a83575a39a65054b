/*
 * Carries filter codes from the panel to the product request in two steps: an answer fills
 * filterDict first, and readCodes then copies it into the four numbers that requests send.
 */
#include "app/mall/HomeFilterState.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Button.h"

void HomeFilterState::togglePanel(HomeDropView& panel) {
    if (panelOpen) {
        panel.hide();
    } else {
        panel.showWithFilterDict(filterDict);
    }
    panelOpen = !panelOpen;
}

bool HomeFilterState::takeAnswer(const base::Json& answer, const ui::Button& clickButton) {
    panelOpen = false;
    filterDict = HomeDropView::zeroFilterDictionary();
    for (const char* key : HomeDropView::groupKeys()) filterDict[key] = HomeDropView::codeOf(answer, key);
    // Tested after storing, so a tap outside changes filterDict but leaves the four numbers, and
    // isFiltering(), as they were.
    if (clickButton.tag() == HomeDropView::kMaskTag) return false;
    readCodes();
    return true;
}

void HomeFilterState::readCodes() {
    gender = HomeDropView::codeOf(filterDict, HomeDropView::kGenderKey);
    type = HomeDropView::codeOf(filterDict, HomeDropView::kTypeKey);
    frame = HomeDropView::codeOf(filterDict, HomeDropView::kFrameKey);
    material = HomeDropView::codeOf(filterDict, HomeDropView::kMaterialKey);
}
