#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/api/records/KVRNewUserEnjoyProduct.h"
#include "app/kit/KVRHomeRouteTarget.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/base/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

// The products one new-user activity offers, one row each; a tap opens the glasses product page. Storyboard
// "KVRNewUserStoryboard", identifier "KVRnewUserExclusiveViewController"; openers give it the activity id
// (`setActivityId`, or the route value "setActivityId") and push it. It shows the navigation bar with a back
// button, also when pushed from the Home stack, whose bar is hidden.
class KVRnewUserExclusiveViewController : public TTBaseViewController,
                                          public KVRHomeRouteTarget,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
public:
    static constexpr const char* kStoryboardName = "KVRNewUserStoryboard";
    static constexpr const char* kIdentifier = "KVRnewUserExclusiveViewController";
    static constexpr const char* kTitle = "新人专享";
    static constexpr const char* kPath = "version_three/new_user";

    std::string typeName() const override { return "KVRnewUserExclusiveViewController"; }

    void setActivityId(std::int64_t activityId) { activityId_ = activityId; }
    std::int64_t activityId() const { return activityId_; }
    void setHomeRouteValue(const std::string& setter, const std::string& value) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setUpKVRNewUserData();
    void setBackBarButtonItem();

    // The offers of the good reply, in server order (object entries only).
    const std::vector<std::shared_ptr<KVRNewUserEnjoyProduct>>& products() const { return products_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // The offers of a reply's data: its "products" list's objects; none for anything else.
    static std::vector<std::shared_ptr<KVRNewUserEnjoyProduct>> productsOfData(const base::Json& data);

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::int64_t activityId_ = 0;
    std::vector<std::shared_ptr<KVRNewUserEnjoyProduct>> products_;
    std::shared_ptr<ui::TableView> tableView_;
};
