/*
 * Shows the user's prescriptions as a table of cards and keeps one of them as the default. A
 * cached list is shown first, then each appearance requests a fresh one, and applyList settles the
 * default, replaces the list, writes the cache and redraws. Cards report back as delegates, and
 * recordOfCell turns a card into a current record before anything is changed. The default lives in
 * KVRDefaultOptometryStore, not in the list; the isDefault flags are worked out from it whenever a
 * card is drawn. Editing happens on a copy that replaceRecord writes back after a save.
 */
#include "app/product/OptometryListViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account/KVRDefaultOptometryStore.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/records/RecordReading.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTCacheUtil.h"
#include "app/product/AddOptometryListViewController.h"
#include "app/product/OptometryCell.h"
#include "platform/base/Dispatch.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

namespace {

// Gives 0 when the reply is not an object or has no code; the callers take only 1 as success.
std::int64_t optometryListReplyCode(const base::Json& reply) {
    const base::Json* code = reply.is_object() ? base::objectForKeyNotNull(reply, "code") : nullptr;
    return code ? base::integerValue(*code) : 0;
}

std::optional<std::string> optometryListReplyMessage(const base::Json& reply) {
    return reply.is_object() ? api::readText(reply, "message") : std::nullopt;
}

} // namespace

OptometryListViewController::OptometryListViewController() = default;
OptometryListViewController::~OptometryListViewController() = default;

std::filesystem::path OptometryListViewController::getTheDefaultOptometryPath() {
    return KVRDefaultOptometryStore::getTheDefaultOptometryPath();
}

std::shared_ptr<KVROptometry> OptometryListViewController::defaultOptometry() {
    return KVRDefaultOptometryStore::defaultOptometry();
}

// A null record is passed on as well; deleteCell uses that to drop the default.
bool OptometryListViewController::storeDefaultOptometry(const std::shared_ptr<KVROptometry>& optometry) {
    return KVRDefaultOptometryStore::storeDefaultOptometry(optometry);
}

void OptometryListViewController::registerUserData() {
    // The registrations are for the whole process, so opening the screen again must not add them
    // twice.
    static std::once_flag once;
    std::call_once(once, [] {
        AppDelegate::registerUserFile(kListCacheFileName);
        // Captures nothing, so it can run long after this screen is gone.
        AppDelegate::registerUserDataCleaner([] {
            base::PrivateFiles::remove(KVRDefaultOptometryStore::getTheDefaultOptometryPath());
        });
    });
}

// Reading has a side effect: with an empty store and exactly one record in the list, that record
// is stored as the default first. With no records, or two and more, the result can still be null.
std::shared_ptr<KVROptometry> OptometryListViewController::defaultOptometryOfList() {
    if (!defaultOptometry() && optometryList_.size() == 1) storeDefaultOptometryOfList(optometryList_.front());
    return defaultOptometry();
}

void OptometryListViewController::storeDefaultOptometryOfList(const std::shared_ptr<KVROptometry>& optometry) {
    storeDefaultOptometry(optometry);
}

void OptometryListViewController::viewDidLoad() {
    TTBaseTableViewController::viewDidLoad();
    closeOnUserChange(*this);
    registerUserData();
    setBackButton();
    // "新增": a grey title button followed by a flexible space.
    auto add = ui::Button::create(ui::ButtonType::Custom, {0, 0, 44, 44});
    add->setTitle(std::string("新增"));
    add->titleLabel()->setFont(ui::Font::systemFont(14));
    add->setTitleColor(ui::Color::fromRGB255(134, 134, 134));
    add->setAccessibilityIdentifier("addOptometryButton");
    // The screen holds the button through its navigation item, so a strong pointer in the action
    // would keep the screen alive for good.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    add->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<OptometryListViewController>(weakSelf.lock())) {
            self->openOptometryListViewController(nullptr);
        }
    });
    navigationItem()->setRightBarButtonItems(
        {ui::BarButtonItem::withCustomView(add), ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::FlexibleSpace, {})});
    setTitle(kTitle);
    auto table = tableView();
    table->setTableFooterView(ui::View::create());
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setShadowImage(
            ui::Image::solid(ui::Color::red(), {ui::Screen::main().size().width, 4}));
    }
    // Fills the table before the first reply arrives, and keeps it filled when the request fails.
    if (auto cached = TTCacheUtil::objectsFromFile<KVROptometry>(kListCacheFileName)) {
        std::vector<std::shared_ptr<KVROptometry>> records;
        for (auto& record : *cached) {
            // Null entries are dropped because the rest of the class uses the list's records
            // without checking them.
            if (record) records.push_back(std::move(record));
        }
        optometryList_ = std::move(records);
    }
}

void OptometryListViewController::viewWillAppear(bool animated) {
    TTBaseTableViewController::viewWillAppear(animated);
    // Runs on return from the editor too, which is how a newly added record gets into the list;
    // replaceRecord only updates records that are already there.
    loadData();
}

// Tells "no list" from "empty list": an empty array gives an empty vector, which clears the
// screen, while a missing or malformed "data" gives nothing and leaves the old list in place.
// Entries that are not objects are skipped.
std::optional<std::vector<std::shared_ptr<KVROptometry>>>
OptometryListViewController::recordsOfReply(const base::Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const base::Json* data = base::objectForKeyNotNull(reply, "data");
    if (!data || !data->is_array()) return std::nullopt;
    std::vector<std::shared_ptr<KVROptometry>> records;
    for (const auto& entry : *data) {
        if (entry.is_object()) records.push_back(KVROptometry::optometryWithDictionary(entry));
    }
    return records;
}

void OptometryListViewController::loadData() {
    // Numbers each load so that only the latest may act. If load 3 starts while load 2 is pending,
    // the reply to 2 finds the counter at 3 and is ignored.
    const std::uint64_t generation = ++listGeneration_;
    showLoadingView();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // Both callbacks go through this check; it gives null when the screen is gone or a newer load
    // has started. An outdated reply therefore does not hide the loading view of the newer one.
    auto self = [weakSelf, generation]() -> std::shared_ptr<OptometryListViewController> {
        auto screen = std::dynamic_pointer_cast<OptometryListViewController>(weakSelf.lock());
        return screen && screen->listGeneration_ == generation ? screen : nullptr;
    };
    APIClient::sharedClient().request(
        kListPath, base::Json::object(),
        [self](const net::HttpTask*, const base::Json& reply) {
            auto screen = self();
            if (!screen) return;
            screen->hideLoadingView();
            // A code other than 1 and a reply without a list both end up as nothing, so one branch
            // handles them.
            auto records = optometryListReplyCode(reply) == 1 ? recordsOfReply(reply) : std::nullopt;
            if (!records) {
                // A failure, or a success without a list, changes nothing.
                auto message = optometryListReplyMessage(reply);
                screen->showToash(message && !message->empty() ? message : std::optional<std::string>("加载失败，请稍后重试"));
                return;
            }
            screen->applyList(std::move(*records));
        },
        [self](const net::HttpTask*, const net::HttpError&) {
            auto screen = self();
            if (!screen) return;
            screen->hideLoadingView();
            screen->showNetworkNotAvailable();
        });
}

// Settles the default among the new records, then replaces the list. With a stored id of 7 and a
// reply of 5, 7, 9, record 7 stays the default; with 5, 9 the first record, 5, takes over. Of
// several records with the same id only the first is marked. An empty reply empties the list but
// leaves the store as it is.
void OptometryListViewController::applyList(std::vector<std::shared_ptr<KVROptometry>> records) {
    // Read before the new list replaces the old one: an empty store and an old list of one make that one the
    // default first.
    auto stored = defaultOptometryOfList();
    bool matched = false;
    for (const auto& record : records) {
        if (stored && !matched && record->optometryId == stored->optometryId) {
            record->isDefault = true;
            storeDefaultOptometry(record); // refreshes the stored copy with the server's values
            matched = true;
        }
    }
    // The stored default is missing from the reply or there was none, so the first record takes
    // its place.
    if (!matched && !records.empty()) {
        records.front()->isDefault = true;
        storeDefaultOptometry(records.front());
    }
    // The records are moved out here, so the default has to be settled before this line.
    optometryList_ = std::move(records);
    writeCache();
    tableView()->reloadData();
}

void OptometryListViewController::writeCache() const { TTCacheUtil::writeObjects(optometryList_, kListCacheFileName); }

int OptometryListViewController::numberOfRows(ui::TableView&, int) {
    const auto n = static_cast<int>(optometryList_.size());
    // Cards and gaps alternate without a gap at the end: 3 records give 5 rows, with cards at 0, 2
    // and 4. An empty list still has one row for the notice.
    return n == 0 ? 1 : 2 * n - 1;
}

std::optional<double> OptometryListViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // Has to be tested first, since the notice sits in row 0 and would otherwise get the height of
    // a card.
    if (optometryList_.empty()) return kEmptyRowHeight;
    return indexPath.row % 2 == 0 ? OptometryCell::kHeight : kGapHeight;
}

// Row 4 is record 2. Odd rows are gaps and give null, as do negative rows and rows past the end,
// so callers need only one check.
std::shared_ptr<KVROptometry> OptometryListViewController::recordAtRow(int row) const {
    if (row < 0 || row % 2 != 0) return nullptr;
    const auto index = static_cast<std::size_t>(row / 2);
    return index < optometryList_.size() ? optometryList_[index] : nullptr;
}

// Returns one of three kinds of cell: the notice for an empty list, a clear gap for rows without a
// record, or a filled card. Everything that depends on the record is set on each call, because
// cells are reused.
std::shared_ptr<ui::TableViewCell> OptometryListViewController::cellForRow(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    if (optometryList_.empty()) {
        auto cell = table.dequeueReusableCell(kEmptyCellIdentifier);
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kEmptyCellIdentifier);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            // The label is added only when the cell is created; a reused notice cell already has
            // it.
            auto label = ui::Label::create({0, 160, ui::Screen::main().size().width, 30});
            label->setText("暂无验光单，点击右上角新增");
            label->setTextAlignment(ui::TextAlignment::Center);
            label->setFont(ui::Font::systemFont(14));
            label->setTextColor(ui::Color::fromRGB255(134, 134, 134));
            cell->contentView()->addSubview(label);
            cell->setAccessibilityIdentifier(kEmptyCellIdentifier);
        }
        cell->setUserInteractionEnabled(false);
        // Scrolling stays off while the notice shows; the card branch below turns it on again.
        table.setScrollEnabled(false);
        return cell;
    }
    auto record = recordAtRow(indexPath.row);
    if (!record) {
        auto gap = table.dequeueReusableCell("OptometryGapCell");
        if (!gap) gap = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "OptometryGapCell");
        gap->setBackgroundColor(ui::Color::clear());
        gap->setUserInteractionEnabled(false);
        gap->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return gap;
    }
    auto cell = std::dynamic_pointer_cast<OptometryCell>(table.dequeueReusableCell(OptometryCell::kReuseIdentifier));
    if (!cell) cell = OptometryCell::create();
    if (!table.isScrollEnabled()) table.setScrollEnabled(true);
    auto stored = defaultOptometryOfList();
    // Worked out by id at each draw, so after a change of default a reload of the table is enough
    // to move the marker, and flags left on other records do no harm.
    record->isDefault = stored && stored->optometryId == record->optometryId;
    cell->setOptometry(record);
    cell->setHideDeleteButton(hideDeleteButton_);
    // The base class hands out a pointer to a plain view controller, so it is cast to this class
    // before it can serve as the delegate.
    if (auto self = std::dynamic_pointer_cast<OptometryListViewController>(weak_from_this().lock())) {
        cell->setDelegate(std::weak_ptr<OptometryCellDelegate>(self));
    }
    return cell;
}

void OptometryListViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    auto record = recordAtRow(indexPath.row);
    // Gaps and the notice have no record, and without a selection callback the list is only for
    // managing, so a tap does nothing more.
    if (!record || !optometrySelectBlock_) return;
    // A local copy keeps the callback alive while it runs, even if it replaces or clears the
    // member.
    auto block = optometrySelectBlock_;
    // The receiver gets its own copy, so its changes do not reach the list.
    block(std::make_shared<KVROptometry>(*record));
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

std::shared_ptr<KVROptometry> OptometryListViewController::recordOfCell(OptometryCell& cell) const {
    // The card's own record, when it is still in the list (a reload may have replaced the list since).
    const auto& held = cell.optometry();
    if (!held) return nullptr;
    // Compares pointers, not ids. applyList brings in new objects, so a card still showing a
    // record from before finds no match and its action is dropped.
    auto found = std::find(optometryList_.begin(), optometryList_.end(), held);
    return found == optometryList_.end() ? nullptr : *found;
}

void OptometryListViewController::defauleChanged(OptometryCell& cell) {
    auto record = recordOfCell(cell);
    if (!record) return;
    // The former default keeps its flag for the moment; the reload corrects it, as cellForRow
    // compares each drawn record with the stored id.
    record->isDefault = true;
    storeDefaultOptometry(record);
    tableView()->reloadData();
}

void OptometryListViewController::editCell(OptometryCell& cell) {
    auto record = recordOfCell(cell);
    if (record) openOptometryListViewController(record);
}

// Removes the record only after the server has confirmed; until then, and after a failure, the
// list, cache and default stay as they are.
void OptometryListViewController::deleteCell(OptometryCell& cell) {
    auto record = recordOfCell(cell);
    if (!record) return;
    // The callback keeps the id instead of the record, because a reload may replace the list while
    // the request is running.
    const std::int64_t deletedId = record->optometryId;
    showLoadingView();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    APIClient::sharedClient().request(
        kDeletePath, base::Json{{"optometry_id", deletedId}},
        [weakSelf, deletedId](const net::HttpTask*, const base::Json& reply) {
            auto self = std::dynamic_pointer_cast<OptometryListViewController>(weakSelf.lock());
            if (!self) return;
            self->hideLoadingView();
            if (optometryListReplyCode(reply) != 1) {
                self->showToash(optometryListReplyMessage(reply));
                return;
            }
            // Read directly from the store, since defaultOptometryOfList could turn a lone record
            // into the default on the way.
            auto stored = defaultOptometry();
            auto& list = self->optometryList_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [deletedId](const auto& r) { return r->optometryId == deletedId; }),
                       list.end());
            // With the store empty, a single remaining record becomes the default when its card is
            // next drawn. With two or more, no card is marked until applyList next picks the
            // first.
            if (stored && stored->optometryId == deletedId) storeDefaultOptometry(nullptr);
            self->writeCache();
            self->tableView()->reloadData();
            self->showToash(std::string("删除成功"));
        },
        [weakSelf](const net::HttpTask*, const net::HttpError&) {
            auto self = std::dynamic_pointer_cast<OptometryListViewController>(weakSelf.lock());
            if (!self) return;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

// Copies the saved values into the existing object instead of swapping the pointer, so cards that
// hold it still match in recordOfCell.
void OptometryListViewController::replaceRecord(const KVROptometry& saved) {
    for (auto& record : optometryList_) {
        // An id of 0 is never matched, so a saved record without an id cannot overwrite list
        // entries that also have 0.
        if (record->optometryId == saved.optometryId && saved.optometryId != 0) {
            // The flag belongs to the list, so the one on the saved copy must not replace it.
            const bool isDefault = record->isDefault;
            *record = saved;
            record->isDefault = isDefault;
        }
    }
    tableView()->reloadData();
}

// Opens the editor for the given record, or for a new one when the pointer is null.
void OptometryListViewController::openOptometryListViewController(const std::shared_ptr<KVROptometry>& optometry) {
    auto editor = std::dynamic_pointer_cast<AddOptometryListViewController>(
        ui::Storyboard::named(kStoryboardName)->instantiate(AddOptometryListViewController::kIdentifier));
    // Covers a storyboard that gives no controller of the expected type.
    if (!editor) editor = std::make_shared<AddOptometryListViewController>();
    if (optometry) {
        // The editor works on a copy; the list's record changes only once the save succeeded.
        editor->optometry = std::make_shared<KVROptometry>(*optometry);
        editor->isEditState = true;
        editor->imageUrl = optometry->optometryImage.value_or("");
    } else {
        editor->isEditState = false;
    }
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // Holds the list weakly, since the editor may still report a save after this screen has gone.
    editor->savedBlock = [weakSelf](const KVROptometry& saved) {
        if (auto self = std::dynamic_pointer_cast<OptometryListViewController>(weakSelf.lock())) {
            self->replaceRecord(saved);
        }
    };
    if (auto navigation = navigationController()) navigation->pushViewController(editor, true);
}
