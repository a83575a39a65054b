#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/TTBaseViewController.h"
#include "app/kit/TTSettingGroup.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ui {
class Button;
class TableView;
} // namespace ui

// The settings screen (from the Mine tab's settings button): the contact and about pages, the size of the
// downloaded-picture cache with a row that cleans it, and one button that logs the member out, or leads a
// visitor to the login screen.
//
// Log-out asks the server for a guest ("user/detail" with the token "0"), makes that guest the current user (which
// drops the member's own files) and signs the chat client in with the guest's account. Until the server has
// answered with a guest, nothing changes: a refusal or a network failure leaves the member signed in and says so.
class KVRSettingViewController : public TTBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "KVRSettingViewController";
    static constexpr const char* kTitle = "设置";
    static constexpr const char* kCacheRowTitle = "清除缓存";
    static constexpr double kTableHeight = 214;
    static constexpr double kRowHeight = 44;
    static constexpr double kButtonGap = 90;
    // The cache is cleaned only from a whole mebibyte up.
    static constexpr std::uintmax_t kCleanThreshold = 0x100000;
    // The size shown again this long after cleaning started, whether or not it has finished.
    static constexpr double kCleanRefreshDelay = 2.0;

    std::string typeName() const override { return "KVRSettingViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Rebuilds the rows (the cache size is read again) and the button's title.
    void refreshView();
    bool hasBeenLogin() const;
    void logoutAction();
    void logoutActionfromNetwork();
    void clearCacheAction();

    // "%luM": the image cache's disk size in whole mebibytes, rounded down.
    static std::string cacheSizeText(std::uintmax_t bytes);

    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    std::vector<TTSettingGroup> dataList;
    std::weak_ptr<ui::TableView> tableView;
    std::weak_ptr<ui::Button> logoutButton;

private:
    void initUI();
    void addGroup0();
    void addGroup1();
    void updateButtonTitle();

    bool loggingOut_ = false;
};
