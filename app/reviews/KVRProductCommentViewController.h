#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/reviews/KVRTopBarViewController.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

// The reviews written for one item of one order ("查看评价", "/comment/order_comment_list"), each with its photos;
// the review centre opens it from its reviewed items. It loads again on every appearance.
class KVRProductCommentViewController : public KVRTopBarViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "查看评价";
    static constexpr const char* kReuseIdentifier = "commentDetailCell";

    std::string typeName() const override { return "KVRProductCommentViewController"; }

    // The review centre's order item (only its "product_id" and "order_no" are read).
    void setProId(const base::Json& item) { proId = item; }
    base::Json proId = base::Json::object();

    std::shared_ptr<ui::TableView> commentList;
    base::Json commentArr = base::Json::array();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadComments();

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::uint64_t loadTag_ = 0;
};
