/*
 * Sizes a scroll view for two pages and adds both views to it. The frame must be final before the
 * call, because the sizes are taken from it once.
 */
#include "app/reviews/KVRPagedLists.h"

#include "platform/ui/ScrollView.h"

void KVRPagedLists::arrange(ui::ScrollView& pages, const std::shared_ptr<ui::View>& left,
                            const std::shared_ptr<ui::View>& right) {
    const ui::Rect frame = pages.frame();
    // A 320-wide frame gives 640 of content, with pages at x 0 and 320, one per paging stop.
    pages.setContentSize({2 * frame.width(), frame.height()});
    pages.setPagingEnabled(true);
    pages.setBounces(false);
    pages.setShowsHorizontalScrollIndicator(false);
    pages.setShowsVerticalScrollIndicator(false);
    pages.setBackgroundColor(ui::Color::white());
    left->setFrame({0, 0, frame.width(), frame.height()});
    right->setFrame({frame.width(), 0, frame.width(), frame.height()});
    pages.addSubview(left);
    pages.addSubview(right);
}
