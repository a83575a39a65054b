#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"

namespace ui {
class Button;
class ImageView;
}

// The first-launch guide: three full-screen pictures side by side, paged horizontally, with a button on the
// last page that ends the guide.
class KVRGuidanceView : public ui::ScrollView {
public:
    static constexpr const char* kGoButtonImageName = "openBtn.png";

    std::string typeName() const override { return "KVRGuidanceView"; }

    // The one guide of the process, built on the first call.
    static std::shared_ptr<KVRGuidanceView> shareGuidanceView();
    // Forgets the guide so the next call builds a new one (each test starts a new process's worth of state).
    static void resetForTesting();

    // The picture names and the go button's top for a screen size.
    static std::vector<std::string> pageImageNames(double screenWidth, double screenHeight);
    static double goButtonTop(double screenWidth, double screenHeight);
    // Starts decoding the first page's picture in the background, before the guide is built: it is the whole
    // screen of a first launch, and the slowest part of it. The page then shows the same (cached) picture.
    static void preparePictures(double screenWidth, double screenHeight);

    void show();
    void dismess();
    bool isShow() const;

    std::shared_ptr<ui::Button> goBtn;
    // The names of the pictures the pages asked for, in page order.
    const std::vector<std::string>& pageNames() const { return pageNames_; }

protected:
    // Decodes the pictures of the pages that have come into sight.
    void visibleRegionDidChange() override;

private:
    void build();

    std::vector<std::string> pageNames_;
    // Each page's picture view; its picture is decoded only once the page first comes into sight, so a launch
    // decodes the first page alone.
    std::vector<std::shared_ptr<ui::ImageView>> pages_;
    std::vector<bool> pageLoaded_;
};
