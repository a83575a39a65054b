#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/TTRefreshTableFooterView.h"
#include "app/kit/TTWindowLoadingOverlay.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/TableViewController.h"

class KVRMessageButton;

namespace ui {
class Button;
}

// The base of table screens: the navigation-bar buttons, page views and loading overlay of the plain base screen,
// plus a load hook, a refresh hook wired to the refresh control the screen brings, and a load-more footer shown
// while `hasMore` is set and triggered by dragging near the end of the table.
class TTBaseTableViewController : public ui::TableViewController,
                                  public ui::ProgressHudDelegate,
                                  public TTMoreDataLoader {
public:
    static constexpr const char* kNetworkNotAvailableText = "网络连接失败，请检查网络稍后重试";
    // How close to the end (points) a drag must end to load more.
    static constexpr double kLoadMoreDistance = 30;
    static constexpr double kDecelerationCheckDelay = 0.5;

    explicit TTBaseTableViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain);

    bool loading = false;
    bool hasMore = false;
    std::int64_t lastId = 0;
    std::optional<std::string> pageTrackingID;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // --- Paging hooks.
    // Subclasses start their request here.
    virtual void loadData() {}
    void refreshData();
    // Loads the next page when there is one.
    void loadMore() override;
    // Loads more when the drag ended within kLoadMoreDistance of the end and no load is running.
    void loadMore(ui::ScrollView& scrollView);
    // The end of every load: clears `loading`, reloads, resets footer and refresh control, shows the footer.
    void doneLoadingData();
    void showLoadMore();
    double tableViewHeight();
    // Distance from the bottom of the visible area to the end of the content (negative beyond it).
    float endOfTableView(ui::ScrollView& scrollView);
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    const std::shared_ptr<TTRefreshTableFooterView>& footerView() const { return footerView_; }

    // --- Navigation-bar buttons, overlay and toasts, as on the plain base screen.
    void setBackButton();
    virtual void backAction();
    void setLeftButton(const std::string& title);
    // Always 44 × 44, grey title.
    std::shared_ptr<ui::Button> setRightButton(std::function<void()> action, const std::string& title);
    std::shared_ptr<ui::Button> setRightIconButton(std::function<void()> action, const std::string& iconName);
    // The message-centre button (KVRMessageButton) on the right; a tap runs goMessageCenterAction.
    std::shared_ptr<KVRMessageButton> setRightMessageButton();
    // Opens the message centre from this screen.
    virtual void goMessageCenterAction();
    void showLoadingView();
    void showLoadingViewWithMessage(const std::optional<std::string>& message);
    void hideLoadingView();
    void hudWasHidden(ui::ProgressHud& hud) override;
    const std::shared_ptr<ui::ProgressHud>& HUD() const { return overlay_.hud(); }
    void showToash(const std::optional<std::string>& text);
    void showNetworkNotAvailable();

private:
    std::shared_ptr<TTRefreshTableFooterView> footerView_;
    TTWindowLoadingOverlay overlay_;
};
