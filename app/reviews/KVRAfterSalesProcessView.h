#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"

// The progress popup of an after-sales application ("进度详情"): over a dark veil a white card listing the steps
// the shop reported, in its order. A tap above or below the card closes it; the centre shows it again.
class KVRAfterSalesProcessView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "进度详情";

    KVRAfterSalesProcessView();
    // A popup that starts visible (its owner hides it).
    static std::shared_ptr<KVRAfterSalesProcessView> create();
    std::string typeName() const override { return "KVRAfterSalesProcessView"; }

    // Keeps the steps (dictionaries only) and reloads.
    void reloadDataArr(const base::Json& steps);

    // Nothing until the first reply.
    std::optional<base::Json> dataArr;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<ui::View> topArea;
    std::shared_ptr<ui::View> bottomArea;

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void build();
};
