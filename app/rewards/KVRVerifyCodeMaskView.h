#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
class TextField;
} // namespace ui

// The image-captcha popup of the extraction and invitation screens: a dimming layer over the screen (the screen's
// `maskView`) holding the card `verifyCodeView` with the captcha picture `verifyCodeButton` (a tap asks for a new
// one), the field `verifyCodeTextField` for its characters and the confirm button `sureButton`. It starts fully
// transparent and takes no touches until it is opened.
class KVRVerifyCodeMaskView : public ui::View {
public:
    static constexpr double kOpenSeconds = 0.3;
    static constexpr double kCloseSeconds = 0.1;

    explicit KVRVerifyCodeMaskView(const ui::Rect& frame);
    static std::shared_ptr<KVRVerifyCodeMaskView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRVerifyCodeMaskView"; }

    // What the screen runs for a tap on the picture and on the confirm button.
    void setRefreshAction(std::function<void()> action) { refreshAction_ = std::move(action); }
    void setSureAction(std::function<void()> action) { sureAction_ = std::move(action); }

    // The field takes the keyboard, a new picture is asked for and the layer fades in.
    void open();
    // The field gives the keyboard up and is emptied; the layer fades out.
    void close();
    bool isOpen() const { return open_; }

    // Asks the shop for a captcha picture and shows it on `verifyCodeButton` (no picture when the download
    // failed); the answer to an earlier request that a newer one replaced is dropped.
    void fetchVerifyCodeImage();

    void layoutSubviews() override;

    std::shared_ptr<ui::View> verifyCodeView;
    std::shared_ptr<ui::TextField> verifyCodeTextField;
    std::shared_ptr<ui::Button> verifyCodeButton;
    std::shared_ptr<ui::Button> sureButton;

private:
    void build();

    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> hintLabel_;
    std::function<void()> refreshAction_;
    std::function<void()> sureAction_;
    std::uint64_t imageRequest_ = 0;
    bool open_ = false;
};
