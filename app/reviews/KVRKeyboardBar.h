#pragma once

#include <functional>
#include <memory>

namespace ui {
class TextView;
}

class LvInputView;

// The forms' keyboard bar: the kit's LvInputView with an empty title above a text view's keyboard, its cancel and
// complete buttons calling the form back.
struct KVRKeyboardBar {
    // Nothing when the bar's nib is not registered; the keyboard then has no bar.
    static std::shared_ptr<LvInputView> attach(ui::TextView& textView, std::function<void()> onCancel,
                                               std::function<void()> onComplete, int tag = 0);
};
