#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
}

// The try-on menu: an invisible full-screen layer on the window that catches touches, with a panel hanging from
// the try-on control's bottom edge. A menu button reports its tag (0 try on all, 1 choose products); a tap
// outside the panel reports 2. Either closes the menu.
class KVRDropDownTryView : public ui::View {
public:
    static constexpr int kTryAllTag = 0;
    static constexpr int kChooseTag = 1;
    static constexpr int kCancelled = 2;

    KVRDropDownTryView();
    static std::shared_ptr<KVRDropDownTryView> view();
    std::string typeName() const override { return "KVRDropDownTryView"; }

    std::function<void(int)> block;
    // Puts the menu on the application window under the anchor's bottom edge.
    void showFromView(const ui::View& anchor);
    void buttonClicked(const ui::Button& button);
    // A tap at `point` in the panel's coordinates.
    void tappedCancel(ui::Point pointInPanel);
    void dismiss();

    std::shared_ptr<ui::View> popView() const { return popView_; }

private:
    void awakeFromNib();

    std::shared_ptr<ui::View> popView_;
};
