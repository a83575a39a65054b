#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"

class KVRDTopView;

// The base of the review and after-sales screens: built in code under their own top bar (at y = 20, below the
// status bar) in place of the navigation bar, which stays hidden on every appearance.
class KVRTopBarViewController : public KVRPageTrackingViewController {
public:
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kTopBarHeight = 44;
    static constexpr const char* kNetworkErrorText = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";

    std::shared_ptr<KVRDTopView> topView;

    std::optional<bool> prefersNavigationBarHidden() const override { return true; }
    void viewWillAppear(bool animated) override;
    // A screen that leaves ends its editing, which takes its keyboard bar away.
    void viewWillDisappear(bool animated) override;
    // The back button: pops the screen (animated).
    virtual void backBtnPress();

protected:
    // The top bar at y = 20 with the title; its back button calls backBtnPress, its history button is hidden.
    void addTopView(const std::string& title);
    // The two failure texts of a call that brought no data: a transport error, or anything else.
    void showLoadFailure(bool transportError);
};
