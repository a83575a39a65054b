/*
 * Supports an app-update check around one shared instance: it completes the request parameters,
 * adjusts the update alert before it appears and, once the alert is dismissed, opens the address
 * held in updateString. That address has to be set before the alert ends, because an empty one
 * opens nothing.
 */
#include "app/kit/TTUpdateAppVersion.h"

#include <nlohmann/json.hpp>

#include "app/kit/NSBundleExtentions.h"
#include "app/kit/UIViewControllerToast.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

std::shared_ptr<TTUpdateAppVersion> TTUpdateAppVersion::sharedInstance() {
    static const std::shared_ptr<TTUpdateAppVersion> instance(new TTUpdateAppVersion());
    return instance;
}

void TTUpdateAppVersion::showToast(const std::string& text) {
    UIViewControllerToast::showToast(text, static_cast<float>(kToastDuration));
}

base::Json TTUpdateAppVersion::updateApp(const std::string&, const base::Json& parameters, bool) {
    // Setting a string key on a JSON array, number or string would throw, so anything but an
    // object is replaced by an empty one.
    base::Json prepared = parameters.is_object() ? parameters : base::Json::object();
    if (auto version = NSBundleExtentions::bundleVersion()) prepared["version"] = *version;
    prepared["device_type"] = "iPhone";
    return prepared;
}

void TTUpdateAppVersion::didDismiss(ui::AlertView& alertView, int buttonIndex) {
    // Cancel ends the matter for an ordinary alert, but with tag 1 the first test is false and
    // even Cancel goes on to the address.
    if (alertView.tag() != kForcedUpdateTag && buttonIndex == alertView.cancelButtonIndex()) return;
    auto& application = ui::Application::shared();
    if (!updateString.empty() && application.canOpenURL(updateString)) application.openURL(updateString);
}

void TTUpdateAppVersion::willPresentAlertView(ui::AlertView& alertView) {
    // Counts labels, not subviews, so an image placed before the title does not shift which label
    // is left alone.
    bool first = true;
    for (const auto& subview : alertView.subviews()) {
        auto label = std::dynamic_pointer_cast<ui::Label>(subview);
        if (!label) continue;
        if (!first) label->setTextAlignment(ui::TextAlignment::Left);
        first = false;
    }
}
