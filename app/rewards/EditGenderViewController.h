#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ui {
class TableView;
}

// Changes the signed-in user's gender (storyboard "Mine"): three rows, the current one marked; a tap on another
// sends it at once.
class EditGenderViewController : public TTBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "EditGenderViewController";
    static constexpr const char* kTitle = "修改性别";
    static constexpr const char* kSuccessText = "修改成功";
    // Row i stands for the gender code i + 1.
    static constexpr std::array<const char*, 3> genderArray = {"男", "女", "保密"};
    static constexpr double kRowHeight = 45;

    std::string typeName() const override { return "EditGenderViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Sends the gender code (decimal text).
    void updateGener(const std::string& code);

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    std::weak_ptr<ui::TableView> tableView;

private:
    bool saving_ = false;
};
