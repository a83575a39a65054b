/*
 * Builds the list of filed applications and passes the three buttons of each row on to one
 * delegate, together with that row's application.
 */
#include "app/reviews/KVRAfterMarketRightView.h"

std::shared_ptr<KVRAfterMarketRightView> KVRAfterMarketRightView::create(const ui::Rect& frame) {
    auto list = std::make_shared<KVRAfterMarketRightView>(frame);
    list->setAccessibilityIdentifier("rightView");
    // Needs the shared pointer, which does not exist inside the constructor, so lists have to be
    // made through create.
    becomeOwnSource(list);
    return list;
}

std::shared_ptr<ui::TableViewCell> KVRAfterMarketRightView::makeCell() {
    auto cell = AfterMarketAllProgressCell::create();
    using Action = void (KVRAfterMarketRightViewDelegate::*)(const base::Json&);
    // Turns a delegate method into a tap handler, so the three buttons differ only in the method
    // named. The delegate is looked up at the tap; without one the tap does nothing.
    auto report = [](Action action) {
        return [action](KVREntryListView& list, const base::Json& application) {
            if (auto delegate = static_cast<KVRAfterMarketRightView&>(list).toDelegate.lock()) {
                ((*delegate).*action)(application);
            }
        };
    };
    wireButton(cell->serviceBtn, cell, report(&KVRAfterMarketRightViewDelegate::toService));
    wireButton(cell->progressBtn, cell, report(&KVRAfterMarketRightViewDelegate::toProcess));
    wireButton(cell->uploadTrackingNoBtn, cell, report(&KVRAfterMarketRightViewDelegate::toUploadTrackingNo));
    return cell;
}
