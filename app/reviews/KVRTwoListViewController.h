#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/reviews/KVRTopBarViewController.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace ui {
class ScrollView;
}

class KVRWaitCommentTopBar;

// The two-list screens (the review centre, the after-sales centre): under the top bar a two-tab bar whose titles
// carry the lists' counts, over two full-width lists side by side in a scroll view that pages sideways. A tab
// jumps to its page at once; a page that comes to rest marks its tab.
class KVRTwoListViewController : public KVRTopBarViewController, public ui::ScrollViewDelegate {
public:
    std::shared_ptr<KVRWaitCommentTopBar> commentBar;

    // A tab title with its count ("商品评价(%zu)").
    static std::string countTitle(const char* format, std::size_t count);

    void leftTabPress();
    void rightTabPress();
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

protected:
    // The scroll view holding the two pages.
    virtual std::shared_ptr<ui::ScrollView> pageScroller() const = 0;
    // The tab bar under the top bar, its titles showing no count yet, the left tab marked.
    void addTabBar(const char* leftFormat, const char* rightFormat);
    // The frame the pages fill: the rest of the screen under the tab bar.
    ui::Rect pagesFrame() const;
};
