#pragma once

#include <memory>
#include <string>

#include "platform/ui/TabBarController.h"

class KVRADPageView;
class KVRGuidanceView;

// The app's main screen: four tabs (Home, Mall, Cart, Mine), each a navigation stack, with a launch page over
// them at every start: the first-launch guide until it has been left once, the advertisement after that.
// Made by the main storyboard ("Main", identifier "KVRTabBarController").
class KVRTabBarController : public ui::TabBarController {
public:
    static constexpr const char* kStoryboardName = "Main";
    static constexpr const char* kIdentifier = "KVRTabBarController";
    // User-defaults key: "1" once the guide has been left.
    static constexpr const char* kFirstLaunchKey = "firstLaunch";
    static constexpr const char* kSelectedTitleColor = "#c62424";
    static constexpr int kTabCount = 4;

    std::string typeName() const override { return "KVRTabBarController"; }

    // The storyboard's factory: a tab bar controller with four placeholder tabs, before awakeFromNib.
    static std::shared_ptr<KVRTabBarController> makeFromStoryboard();

    // Replaces the first four tabs with the app's roots and styles the bar.
    void awakeFromNib() override;
    void viewDidLoad() override;

    // Shows the advertisement when the guide has been left before, else the guide.
    void addGuidanceView();
    // Before the main screen is built: on a first launch, the guide's first picture starts decoding.
    static void prepareLaunchPage();
    void initUIGuidanceView();
    // Leaves the guide and remembers it.
    void goBtnPress();

    // The launch page shown at this start (the other stays empty).
    const std::shared_ptr<KVRADPageView>& pageView() const { return pageView_; }
    const std::shared_ptr<KVRGuidanceView>& guidView() const { return guidView_; }

private:
    void setTabBarUI();

    std::shared_ptr<KVRADPageView> pageView_;
    std::shared_ptr<KVRGuidanceView> guidView_;
};
