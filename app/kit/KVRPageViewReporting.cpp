#include "app/kit/KVRPageViewReporting.h"

#include "platform/sdk/analytics/Analytics.h"
#include "platform/ui/ViewController.h"

void KVRPageViewReporting::begin(std::optional<std::string>& pageTrackingID, const ui::ViewController& screen) {
    if (!pageTrackingID) pageTrackingID = screen.typeName();
    sdk::analytics::Analytics::beginLogPageView(*pageTrackingID);
}

void KVRPageViewReporting::end(const std::optional<std::string>& pageTrackingID, const ui::ViewController& screen) {
    // A screen that disappears without having appeared still ends a page under its class name.
    sdk::analytics::Analytics::endLogPageView(pageTrackingID ? *pageTrackingID : screen.typeName());
}
