#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

// The "周边商品" screen: every accessory product in one list, loaded once when the view loads. A row opens the
// accessory product page for that product. The screen draws the plain top bar and hides the navigation bar.
class KVREasyNavBar;

class KVRMerchandiseListViewController : public KVRPageTrackingViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "周边商品";
    static constexpr const char* kListPath = "/version_three/merchandise/list";

    // Makes the accessory product page for a product id text. The page registers it when it is built; without
    // one a row tap opens nothing.
    using ProductPageFactory = std::function<std::shared_ptr<ui::ViewController>(const std::string& proID)>;
    static void setProductPageFactory(ProductPageFactory factory);

    KVRMerchandiseListViewController();
    ~KVRMerchandiseListViewController() override;
    std::string typeName() const override { return "KVRMerchandiseListViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Pops the screen.
    void backBtnPress();
    // The one request for the list; shows the loading overlay until the reply.
    void loadMerchandiseListData();

    // The goods shown, in reply order (an empty list until a reply arrives).
    const base::Json& dataArr() const { return *dataArr_; }
    const std::shared_ptr<ui::TableView>& merchandiseTableView() const { return merchandiseTableView_; }
    const std::shared_ptr<KVREasyNavBar>& navBar() const { return navBar_; }
    const std::shared_ptr<ui::Button>& backBtn() const;

    // The product id text of a goods dictionary: a number's decimal text, a text unchanged; nothing when missing.
    static std::optional<std::string> productIdText(const base::Json& goods);

    // --- Table data source and delegate.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void initUI();

    std::unique_ptr<base::Json> dataArr_;
    std::shared_ptr<KVREasyNavBar> navBar_;
    std::shared_ptr<ui::TableView> merchandiseTableView_;
    TTHiddenNavigationBar hiddenBar_;
};
