#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/account/KVRAddressTableViewCell.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRAddress;

namespace ui {
class TableView;
}

class ManageAddressViewControllerDelegate {
public:
    virtual ~ManageAddressViewControllerDelegate() = default;
    virtual void manageAddressViewControllerDidSelectAddress(const std::shared_ptr<KVRAddress>& address) {
        (void)address;
    }
};

// The address book (storyboard "Address", identifier "ManageAddressViewController"): cached rows first, then the
// server's list on every appearance. Manage mode sets the default, edits, deletes and adds; pick mode hands the
// tapped address back and pops.
class ManageAddressViewController : public TTBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public KVRAddressTableViewCellDelegate,
                                    public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Address";
    static constexpr const char* kIdentifier = "ManageAddressViewController";
    static constexpr const char* kEditorIdentifier = "EditAddressViewController";
    static constexpr const char* kTitle = "管理收货地址";
    static constexpr const char* kDeletePath = "address/delete";
    static constexpr int kActionPick = 0;
    static constexpr int kActionManage = 1;
    static constexpr double kSpacerHeight = 10;

    std::string typeName() const override { return "ManageAddressViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

    void loadAddress();
    void addAddressAction();
    // Asks first; only "确定" deletes.
    void confirmDeleteAddress(std::int64_t addressID);
    void deleteAddressWithAddressID(std::int64_t addressID);
    void setDefault(const std::shared_ptr<KVRAddress>& address);

    // With n addresses: 2n − 1 rows (addresses on even rows, spacers between), none for n = 0.
    static int rowCountForAddressCount(std::int64_t count);

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void addressTableViewCell(KVRAddressTableViewCell& cell, int command) override;

    int action = kActionPick;
    std::function<void(std::shared_ptr<KVRAddress>)> addressBlock;
    std::weak_ptr<ManageAddressViewControllerDelegate> delegate;
    std::vector<std::shared_ptr<KVRAddress>> addressArray;
    std::int64_t defaultAddressID = 0;
    std::int64_t deleteAddressID = 0;

    std::shared_ptr<ui::TableView> addressTableView;
    std::shared_ptr<ui::View> addressNonView;
    std::shared_ptr<ui::Button> addAddressButton;

private:
    void showEmptyViewIfNeeded();
    void writeCache();
    // Keeps the default among the addresses listed: a default no longer listed gives way to the first address,
    // or to none.
    void reconcileDefault();
    void pushEditor(int editorAction, const std::shared_ptr<KVRAddress>& address);
    std::uint64_t listTag_ = 0;
};
