#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace base {
class Timer;
}

namespace ui {

class Image;
class ImageView;
class PageControl;
class ScrollView;

// A row of pictures loaded from URLs, one page each, swiped sideways, with page dots over its bottom edge.
// Pages show the placeholder until their picture arrives; no URL at all shows one placeholder page. Only the
// pages in view (and their neighbours) hold image views, however long the list. It can move on by itself every
// `autoScrollTimeInterval` seconds (wrapping to the first page) and reports taps with the page's index. An address
// whose reply was no picture keeps the placeholder and is not fetched again while the program runs.
class ImageCarouselView : public View {
public:
    static constexpr double kDefaultAutoScrollInterval = 2.0;
    static constexpr double kPageControlHeight = 30;

    explicit ImageCarouselView(const Rect& frame = {});
    ~ImageCarouselView() override;
    static std::shared_ptr<ImageCarouselView> create(const Rect& frame = {});
    std::string typeName() const override { return "ImageCarouselView"; }

    // Replaces the pictures and returns to the first page.
    void setImageURLs(std::vector<std::string> urls);
    const std::vector<std::string>& imageURLs() const { return urls_; }
    void setPlaceholderImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& placeholderImage() const { return placeholder_; }

    // Page dots: centred at the bottom (or at its right end), hidden for fewer than two pictures.
    enum class PageDotAlignment { Center, Right };
    const std::shared_ptr<PageControl>& pageControl() const { return pageControl_; }
    PageDotAlignment pageDotAlignment() const { return dotAlignment_; }
    void setPageDotAlignment(PageDotAlignment alignment);
    void setCurrentPageDotColor(const Color& color);
    void setPageDotColor(const Color& color);
    Size pageDotSize() const { return dotSize_; }
    void setPageDotSize(Size size);

    // Automatic scrolling (off at first); it only moves while there are two or more pictures.
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool autoScroll);
    double autoScrollTimeInterval() const { return autoScrollInterval_; }
    // Non-positive or non-finite values are ignored.
    void setAutoScrollTimeInterval(double seconds);

    // Called with the index of a tapped picture (never for the placeholder page of an empty list).
    void setTapHandler(std::function<void(int index)> handler) { tapHandler_ = std::move(handler); }

    int currentIndex() const { return currentIndex_; }
    // Clamped to the pictures there are.
    void scrollToIndex(int index, bool animated);

    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    // The image view of a page that is laid out now; nullptr for pages out of view.
    std::shared_ptr<ImageView> imageViewAtIndex(int index) const;

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;

private:
    int pageCount() const;
    void layoutPages();
    // Gives a page its picture (or the placeholder) by its index.
    void fillPage(ImageView& page, int index);
    void pageRegionChanged();
    void handleTap(Point locationInScrollView);
    void restartTimer();
    void stopTimer();
    void advancePage();

    std::vector<std::string> urls_;
    std::shared_ptr<Image> placeholder_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<PageControl> pageControl_;
    std::map<int, std::shared_ptr<ImageView>> pages_;
    Size dotSize_;
    PageDotAlignment dotAlignment_ = PageDotAlignment::Center;
    bool autoScroll_ = false;
    double autoScrollInterval_ = kDefaultAutoScrollInterval;
    std::shared_ptr<base::Timer> timer_;
    std::function<void(int)> tapHandler_;
    int currentIndex_ = 0;
    bool layingOut_ = false;
};

} // namespace ui
