#pragma once

#include <memory>
#include <string>

#include "app/account/KVRShareMaster.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class Image;
class Label;
class ViewController;
} // namespace ui

// The in-app web page's white top bar: a back button, the page's title and a share button (the page keeps it
// hidden). Its share action sends the page's address to WeChat with the title as both title and description.
class KVRWebPageTopView : public ui::View, public KVRShareMasterDelegate {
public:
    static constexpr double kHeight = 64;
    static constexpr const char* kShareImage = "logo";

    // Use `create`, which also builds the bar (`initUI`).
    KVRWebPageTopView();
    static std::shared_ptr<KVRWebPageTopView> create();
    std::string typeName() const override { return "KVRWebPageTopView"; }

    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }
    const std::shared_ptr<ui::Button>& shareBtn() const { return shareBtn_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }

    // Opens a share sheet on `controller` for `url`.
    void loadShareMasterWithCurrentVC(const std::shared_ptr<ui::ViewController>& controller, const std::string& url);
    void circleBtnPress();
    void friendsBtnPress();
    // Hands the sheet the title, the picture and the address, then shares to WeChat Moments ("circle") or to a
    // friend ("friends"); another type only hands the values over.
    void getShareDataWithImage(const std::shared_ptr<ui::Image>& image, const std::string& type);
    // The sheet's outcome is not used.
    void shareResult(bool succeeded) override;

    const std::shared_ptr<KVRShareMaster>& shareMaster() const { return shareMaster_; }
    const std::string& urlString() const { return UrlString_; }

private:
    void initUI();

    std::shared_ptr<ui::Button> backBtn_;
    std::shared_ptr<ui::Button> shareBtn_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<KVRShareMaster> shareMaster_;
    std::string UrlString_;
};
