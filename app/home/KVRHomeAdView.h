#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"

namespace base {
class Timer;
}
namespace ui {
class TableView;
}

// Told which advertisement row was tapped, with its "detail_url".
class KVRHomeAdViewDelegate {
public:
    virtual ~KVRHomeAdViewDelegate() = default;
    virtual void AdViewDidSelectDelegate(const std::optional<std::string>& detailUrl) = 0;
};

// The header's advertisement ticker: one row at a time, moving on to the next every 3 seconds and from the last
// back to the first.
class KVRHomeAdView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kTickSeconds = 3.0;

    KVRHomeAdView();
    ~KVRHomeAdView() override;
    static std::shared_ptr<KVRHomeAdView> create();
    std::string typeName() const override { return "KVRHomeAdView"; }

    // R = W / 320 x 62, the row height.
    static double rowHeight();

    // The objects of the array (other elements left out); anything else empties the ticker. The row shown is
    // kept when it still exists, else the ticker goes back to the first row.
    void loadData(const base::Json* ads);
    const std::vector<base::Json>& dataArr() const { return dataArr_; }
    long long index() const { return index_; }
    void timerFireMethod();
    void setSelectDelegate(std::weak_ptr<KVRHomeAdViewDelegate> delegate) { selectDelegate_ = std::move(delegate); }
    const std::shared_ptr<ui::TableView>& adtableView() const { return adtableView_; }

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void initUI();

    std::shared_ptr<ui::TableView> adtableView_;
    std::vector<base::Json> dataArr_;
    long long index_ = 0;
    std::weak_ptr<KVRHomeAdViewDelegate> selectDelegate_;
    std::shared_ptr<base::Timer> timer_;
};
