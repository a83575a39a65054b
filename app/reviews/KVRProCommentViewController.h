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

class CommentHeadView;

// All reviews of one product ("/comment/list"): the title "<name>(<count>)", the rating header and one row per
// review. The order list opens it after a quick review; it loads again on every appearance.
class KVRProCommentViewController : public KVRTopBarViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    static constexpr double kSectionHeaderHeight = 5;

    std::string typeName() const override { return "KVRProCommentViewController"; }

    void setProId(std::optional<std::string> proId) { proId_ = std::move(proId); }
    const std::optional<std::string>& proId() const { return proId_; }

    std::shared_ptr<CommentHeadView> headView;
    std::shared_ptr<ui::TableView> commentList;
    // The last reply's data and its reviews (objects only).
    base::Json data = base::Json::object();
    base::Json commentArr = base::Json::array();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void getCommentData();
    // Shows `data`: the title, the rating and the reviews.
    void laodData();

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, int section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::optional<std::string> proId_;
    std::uint64_t loadTag_ = 0;
};
