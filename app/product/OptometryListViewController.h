#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseTableViewController.h"
#include "app/product/OptometryCellDelegate.h"
#include "platform/base/Json.h"

class KVROptometry;

// The user's prescriptions as cards, one per record, with add, edit, delete and set-default. Manage mode (the
// user centre) shows every control; select mode (the glasses page: setHideDeleteButton(true) and a select block)
// hides delete, and a tap on a card hands a copy of its record back and pops the list.
//
// The class also fronts the app-wide default prescription store (KVRDefaultOptometryStore), and keeps the list
// in a cache file; both are one user's data and go when the user changes.
class OptometryListViewController : public TTBaseTableViewController, public OptometryCellDelegate,
                                    public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "OptometryList";
    static constexpr const char* kIdentifier = "OptometryListViewController";
    static constexpr const char* kListCacheFileName = "kelvora_optometry_list_cache.plist";
    static constexpr const char* kTitle = "验光单管理";
    static constexpr const char* kEmptyCellIdentifier = "OptometryEmptyCell";
    static constexpr const char* kListPath = "optometry/list_new";
    static constexpr const char* kDeletePath = "optometry/delete";
    static constexpr double kEmptyRowHeight = 667;
    static constexpr double kGapHeight = 10;

    using SelectBlock = std::function<void(std::shared_ptr<KVROptometry> optometry)>;

    OptometryListViewController();
    ~OptometryListViewController() override;
    std::string typeName() const override { return "OptometryListViewController"; }

    // --- The default prescription store (class level).
    static std::filesystem::path getTheDefaultOptometryPath();
    static std::shared_ptr<KVROptometry> defaultOptometry();
    static bool storeDefaultOptometry(const std::shared_ptr<KVROptometry>& optometry);
    // Registers the list cache and the default prescription with the user-change hook; once per process.
    static void registerUserData();

    // --- Instance conveniences: the stored default, after making the only record the default when none is
    // stored; and storing through the class.
    std::shared_ptr<KVROptometry> defaultOptometryOfList();
    void storeDefaultOptometryOfList(const std::shared_ptr<KVROptometry>& optometry);

    // --- Modes.
    bool hideDeleteButton() const { return hideDeleteButton_; }
    void setHideDeleteButton(bool hide) { hideDeleteButton_ = hide; }
    void selectOptometryBlock(SelectBlock block) { optometrySelectBlock_ = std::move(block); }

    const std::vector<std::shared_ptr<KVROptometry>>& optometryList() const { return optometryList_; }

    // Pushes the editor: for a copy of the record (edit), or for a new one (nullptr).
    void openOptometryListViewController(const std::shared_ptr<KVROptometry>& optometry);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Asks for the list; an answer to an earlier ask is ignored.
    void loadData() override;

    // --- Table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Cards.
    void defauleChanged(OptometryCell& cell) override;
    void editCell(OptometryCell& cell) override;
    void deleteCell(OptometryCell& cell) override;

    // The list's record at a table row (cards sit on even rows); nothing for gaps and rows out of range.
    std::shared_ptr<KVROptometry> recordAtRow(int row) const;
    // Records of a reply's "data": entries that are objects, in order; nothing when "data" is not an array.
    static std::optional<std::vector<std::shared_ptr<KVROptometry>>> recordsOfReply(const base::Json& reply);

private:
    void applyList(std::vector<std::shared_ptr<KVROptometry>> records);
    void writeCache() const;
    std::shared_ptr<KVROptometry> recordOfCell(OptometryCell& cell) const;
    void replaceRecord(const KVROptometry& saved);

    std::vector<std::shared_ptr<KVROptometry>> optometryList_;
    bool hideDeleteButton_ = false;
    SelectBlock optometrySelectBlock_;
    std::uint64_t listGeneration_ = 0;
};
