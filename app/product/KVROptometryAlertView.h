#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRPopupCardView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

// The prescription name popup: a dimmed overlay on the key window with a white card holding the caller's text
// field, a line and up to two buttons with icons. It does not judge the text; the caller's blocks do.
class KVROptometryAlertView : public KVRPopupCardView {
public:
    // Nothing when both titles are missing. The buttons are placed from the field's frame as it is now.
    static std::shared_ptr<KVROptometryAlertView> create(std::shared_ptr<ui::TextField> textField,
                                                         std::optional<std::string> leftButtonTitle,
                                                         std::optional<std::string> rightButtonTitle);
    KVROptometryAlertView();
    std::string typeName() const override { return "KVROptometryAlertView"; }

    void show();

    // Button width for a screen width: (SW − 80) / 2 − 17; icon x: 40 on screens taller than 568, else 20.
    static double buttonWidth(double screenWidth) { return (screenWidth - 80) / 2 - 17; }
    static double iconX(double screenHeight) { return screenHeight > 568 ? 40 : 20; }

    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<ui::ImageView>& lineView() const { return lineView_; }

private:
    void build();

    std::shared_ptr<ui::TextField> textField_;
    std::optional<std::string> leftButtonTitle_, rightButtonTitle_;
    std::shared_ptr<ui::ImageView> lineView_;
};
