/*
 * Creates the kit's bar, ties two callbacks to its buttons and makes it the text view's input
 * accessory. Attach it before KVRInputPanel::show runs, since show reads the accessory at that
 * moment.
 */
#include "app/reviews/KVRKeyboardBar.h"

#include "app/kit/LvInputView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

std::shared_ptr<LvInputView> KVRKeyboardBar::attach(ui::TextView& textView, std::function<void()> onCancel,
                                                    std::function<void()> onComplete, int tag) {
    auto bar = LvInputView::creatInputView();
    if (!bar) return nullptr;
    if (auto title = bar->titlelabel.lock()) title->setText("");
    // The bar's parts are held weakly, so one that is gone is skipped and the others are still set
    // up.
    if (auto cancel = bar->cancelBtn.lock()) {
        cancel->setTag(tag);
        cancel->addAction(ui::ControlEvent::TouchUpInside, [onCancel](ui::Control&) {
            // Calling an empty std::function throws, so without a callback the button does
            // nothing.
            if (onCancel) onCancel();
        });
    }
    if (auto complete = bar->completeBtn.lock()) {
        complete->setTag(tag);
        complete->addAction(ui::ControlEvent::TouchUpInside, [onComplete](ui::Control&) {
            if (onComplete) onComplete();
        });
    }
    textView.setInputAccessoryView(bar);
    return bar;
}
