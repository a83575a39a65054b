#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRDetailCommentViewScrollDelegate.h"
#include "app/product/KVRDetailScrollViewDelegate.h"
#include "app/product/KVRDetailViewScrollDelegate.h"
#include "app/product/KVRDetailWebViewScrollDelegate.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

class KVRDetailView;
class KVRDetailWebView;
class KVRDetailCommentView;

// The body of the glasses product page: three panels side by side in a horizontally paging scroll view (product
// table, detail web page, reviews). A sideways swipe or a pull past a panel's bottom or top edge changes the
// panel; the page hears which panel is now shown, 0, 1 or 2, through `delegates`.
class KVRDetailScrollView : public ui::ScrollView,
                            public ui::ScrollViewDelegate,
                            public KVRDetailViewScrollDelegate,
                            public KVRDetailWebViewScrollDelegate,
                            public KVRDetailCommentViewScrollDelegate {
public:
    // The key and length of the slide animations of a vertical panel change.
    static constexpr const char* kAnimationKey = "groupAnnimation";
    static constexpr double kAnimationDuration = static_cast<double>(0.3f);

    // W × (H − 113), paging, no bounces, no horizontal indicator. Use `create`, which builds the panels.
    KVRDetailScrollView();
    static std::shared_ptr<KVRDetailScrollView> create();
    std::string typeName() const override { return "KVRDetailScrollView"; }

    const std::shared_ptr<KVRDetailView>& detailView() const { return detailView_; }
    const std::shared_ptr<KVRDetailWebView>& webView() const { return webView_; }
    const std::shared_ptr<KVRDetailCommentView>& commentView() const { return commentView_; }

    void setDelegates(std::weak_ptr<KVRDetailScrollViewDelegate> delegate) { delegates_ = std::move(delegate); }
    std::shared_ptr<KVRDetailScrollViewDelegate> delegates() const { return delegates_.lock(); }

    // The panel a drag released at horizontal offset `x` shows (W the screen width).
    static std::int64_t panelAfterDrag(double x, double screenWidth);
    // The panel the container rests on at `x`, only for exact page positions.
    static std::optional<std::int64_t> panelAtRest(double x, double screenWidth);

    // --- Own scrolling: reports sideways moves.
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // --- Edge pulls of the panels: jump to the neighbouring panel, report it and play the slide.
    void detailViewDragingFromBottomToTop() override;
    void webViewDragingFromBottomToTop() override;
    void webViewDragingFromTopToBottom() override;
    void commentViewDragingFromTopToBottom() override;

    // The next panel rises from below while the outgoing one leaves upwards.
    void addAnimationTopView(ui::View& outgoing, ui::View& incoming);
    // The previous panel comes down from above while the outgoing one leaves downwards.
    void addAnimationBottomView(ui::View& outgoing, ui::View& incoming);

protected:
    // Places the panels at x 0, W and 2W, adds them and wires every back reference to `self`.
    void initUI(const std::shared_ptr<KVRDetailScrollView>& self, std::shared_ptr<KVRDetailView> detailView,
                std::shared_ptr<KVRDetailWebView> webView, std::shared_ptr<KVRDetailCommentView> commentView);

private:
    void switchToPanel(std::int64_t index);
    void report(std::int64_t index);

    std::shared_ptr<KVRDetailView> detailView_;
    std::shared_ptr<KVRDetailWebView> webView_;
    std::shared_ptr<KVRDetailCommentView> commentView_;
    std::weak_ptr<KVRDetailScrollViewDelegate> delegates_;
};
