#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRHomeRouteTarget.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ui {
class Button;
class TableView;
} // namespace ui
class KVREasyNavBar;

// The flash-sale list ("掌上秒杀"): loads the current flash sales once and shows them as rows; a row or its button
// opens the product page. Given a product id, the first row of that product is brought to the top after loading.
class KVRSpikeListViewController : public KVRPageTrackingViewController,
                                   public KVRHomeRouteTarget,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Home_Dec";
    static constexpr const char* kIdentifier = "KVRSpikeListViewController";
    static constexpr const char* kTitle = "掌上秒杀";
    static constexpr const char* kNetworkFailureText = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailureText = "加载失败，请稍后重试";

    std::string typeName() const override { return "KVRSpikeListViewController"; }

    // The product id whose row is brought to the top: a number or a text of digits, kept as its decimal text;
    // anything else is no id.
    void setMainSpikeProId(const base::Json& productId);
    const std::optional<std::string>& spikerId() const { return spikerId_; }
    // "setMainSpikeProId" with the id's text.
    void setHomeRouteValue(const std::string& setter, const std::string& value) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backBtnPress();

    // The flash-sale items (objects only) in the server's order; nothing until the first usable reply.
    const std::optional<std::vector<base::Json>>& dataArr() const { return dataArr_; }
    const std::shared_ptr<ui::TableView>& spikeTableView() const { return spikeTableView_; }
    bool hasAnswer() const { return answered_; }

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void initUI();
    void loadSpikeData();
    void applyReply(const std::optional<base::Json>& data, bool transportFailure);
    void openProductAt(std::size_t row);

    std::optional<std::string> spikerId_;
    std::shared_ptr<KVREasyNavBar> navBar_;
    std::shared_ptr<ui::TableView> spikeTableView_;
    std::optional<std::vector<base::Json>> dataArr_;
    bool answered_ = false;
    TTHiddenNavigationBar hiddenBar_;
};
