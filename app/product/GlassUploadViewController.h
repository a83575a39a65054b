#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTHiddenNavigationBar.h"

// Photographs a paper prescription or picks a photo of one, uploads it ("/optometry/image/upload") and hands the
// picture's address to the opener, then closes a second later. Draws its own title bar.
class GlassUploadViewController : public ui::ViewController, public media::ImagePickerDelegate,
                                  public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Glass";
    static constexpr const char* kIdentifier = "GlassUploadViewController";
    static constexpr double kCloseDelay = 1.0;

    using UploadBlock = std::function<void(const std::string& imageUrl)>;

    std::string typeName() const override { return "GlassUploadViewController"; }
    void glassUploadImageBlock(UploadBlock block) { glassUploadBlock_ = std::move(block); }
    const std::string& imageUrlString() const { return imageUrlString_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void backButtonClicked();
    // "相机", "相册选取", "取消".
    void cameraButtonClicked();
    void p_openCamera();
    void p_openAlbum();
    void didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) override;
    void p_upLoadImage(const std::shared_ptr<const ui::Image>& image);
    void back();

    const std::shared_ptr<media::ImagePicker>& picker();

private:
    UploadBlock glassUploadBlock_;
    std::string imageUrlString_;
    std::shared_ptr<media::ImagePicker> picker_;
    bool uploading_ = false;
    TTHiddenNavigationBar hiddenBar_;
};
