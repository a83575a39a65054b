#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/AlertView.h"

// What is left of an app-update check: prepares the parameters of a version request, shows short messages and,
// as the delegate of an update alert, opens the download address `updateString` (which nothing sets yet).
class TTUpdateAppVersion : public ui::AlertViewDelegate {
public:
    static constexpr double kToastDuration = 1.0;
    // An alert with this tag opens the download address whatever button ended it.
    static constexpr int kForcedUpdateTag = 1;

    static std::shared_ptr<TTUpdateAppVersion> sharedInstance();

    // A centred toast on the application window for 1.0 second.
    void showToast(const std::string& text);
    // The version request's parameters: a copy of `parameters` (an empty object when it is not one) with
    // "version" (the bundle's short version, left out when the bundle has none) and "device_type" = "iPhone".
    // The request itself is not sent.
    base::Json updateApp(const std::string& path, const base::Json& parameters, bool isShowToast);

    // Opens `updateString` when the alert is tagged 1 or was not cancelled, if the application can open it.
    void didDismiss(ui::AlertView& alertView, int buttonIndex) override;
    // Left-aligns every label of the alert after the first (the title stays centred).
    void willPresentAlertView(ui::AlertView& alertView);

    std::string updateString;

private:
    TTUpdateAppVersion() = default;
};
