/*
 * Runs the keyword search screen, with a text field, a grid of hot words and a table of past
 * searches. All three inputs record a non-empty word in the history and then meet in one exit
 * method. If an opener was set, that exit closes the screen and pushes a results screen on the
 * opener's navigation stack; otherwise it posts the keyword as a notification and closes. The
 * history is read from storage at once, while the hot words arrive later through a tagged request.
 * The table reads a reversed copy of the history, which is rebuilt on refresh.
 */
#include "app/mall/SearchViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/api/KvrApi.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/mall/KVRSearchHistory.h"
#include "app/mall/SearchHistoryTableViewCell.h"
#include "app/mall/SearchHotCell.h"
#include "app/mall/SearchResultViewController.h"
#include "app/mall/SearchScreenHelpers.h"
#include "platform/base/Dispatch.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMetrics.h"

namespace {

constexpr double kSearchTopBarHeight = 64;
constexpr double kSearchHotRowHeight = 30;

} // namespace

// The opener is stored before presenting because its presence selects the exit: with it, results
// are pushed; without it, the keyword is posted. A null opener presents nothing and gives false.
bool SearchViewController::presentFrom(const std::shared_ptr<ui::ViewController>& opener) {
    if (!opener) return false;
    auto search = std::make_shared<SearchViewController>();
    search->setCurrentVC(opener);
    return opener->presentViewController(search, true);
}

void SearchViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    // shared_from_this needs the controller to be owned by a shared_ptr already, as it is when
    // presentFrom creates it.
    auto self = std::static_pointer_cast<SearchViewController>(shared_from_this());
    std::weak_ptr<SearchViewController> weakSelf = self;

    textField_ = searchscreen::makeSearchField("搜索商品", self);
    // The screen owns the button and the button owns this closure, so a strong pointer here would
    // keep the screen alive for good.
    cancelButton_ = searchscreen::makeCancelButton([weakSelf] {
        if (auto strong = weakSelf.lock()) strong->backButtonClicked();
    });

    hotTitleLabel_ = ui::Label::create();
    hotTitleLabel_->setText("热门搜索");
    hotTitleLabel_->setFont(ui::Font::systemFont(14));
    hotTitleLabel_->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    historyTitleLabel_ = ui::Label::create();
    historyTitleLabel_->setText("历史搜索");
    historyTitleLabel_->setFont(ui::Font::systemFont(14));
    historyTitleLabel_->setTextColor(ui::Color::fromRGB255(134, 134, 134));

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // The spacing and insets are counted again in sizeForItem and in the grid height of
    // viewDidLayoutSubviews. Change them together, or four words no longer fill a row.
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(10);
    layout->setSectionInset({0, 15, 0, 15});
    hotCollectionView_ = ui::CollectionView::create({}, layout);
    hotCollectionView_->setAccessibilityIdentifier("hotCollectionView");
    hotCollectionView_->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    hotCollectionView_->registerCell(SearchHotCell::kReuseIdentifier,
                                     [](const std::string&) { return std::make_shared<SearchHotCell>(); });
    hotCollectionView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    hotCollectionView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));

    historyTableView_ = ui::TableView::create();
    historyTableView_->setAccessibilityIdentifier("historyTableView");
    historyTableView_->registerCell(SearchHistoryTableViewCell::kReuseIdentifier,
                                    [](const std::string&) { return std::make_shared<SearchHistoryTableViewCell>(); });
    historyTableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    historyTableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));

    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{
             textField_, cancelButton_, hotTitleLabel_, hotCollectionView_, historyTitleLabel_, historyTableView_}) {
        view()->addSubview(sub);
    }
    // Comes last so that the table and grid exist when the history is reloaded and the reply
    // arrives.
    refresh();
}

void SearchViewController::viewDidLayoutSubviews() {
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    // At a width of 375 the field spans 15 to 315 and the button 317 to 367, which leaves a gap of
    // 2 between them.
    textField_->setFrame({15, 27, w - 75, 30});
    cancelButton_->setFrame({w - 58, 20, 50, 44});
    hotTitleLabel_->setFrame({15, kSearchTopBarHeight + 8, w - 30, 24});
    const double hotTop = kSearchTopBarHeight + 36;
    // The grid is as tall as its rows of four words, at most three rows.
    const auto rows = static_cast<double>(std::min<std::size_t>(3, (hotArray_.size() + 3) / 4));
    // Five words make two rows and a height of 2 * 30 + 10 = 70; thirteen words are held to three
    // rows and 110. Without the test for zero rows, an empty list would give -10.
    const double hotHeight = rows > 0 ? rows * kSearchHotRowHeight + (rows - 1) * 10 : 0;
    hotCollectionView_->setFrame({0, hotTop, w, hotHeight});
    // The history moves up or down with the grid. With three rows of hot words it starts at 100 +
    // 110 + 16 = 226, and the table takes what is left below its title.
    const double historyTop = hotTop + hotHeight + 16;
    historyTitleLabel_->setFrame({15, historyTop, w - 30, 24});
    historyTableView_->setFrame({0, historyTop + 28, w, h - historyTop - 28});
}

void SearchViewController::refresh() {
    p_getListFromHistory();
    if (historyTableView_) historyTableView_->reloadData();
    // Each refresh makes earlier requests stale. If requests 1 and 2 overlap, the reply to 1 is
    // dropped whole and the loading flag stays set until 2 answers.
    const auto tag = ++hotRequestTag_;
    loadingHotWords_ = true;
    // A weak pointer, so a pending request does not keep a closed screen alive.
    std::weak_ptr<SearchViewController> weakSelf = std::static_pointer_cast<SearchViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getHotSearchWordsListWithCallback(
        [weakSelf, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self || tag != self->hotRequestTag_) return;
            // Cleared before the error check, so a failed request ends the loading state as well.
            self->loadingHotWords_ = false;
            // Failures stay silent: the grid stays as it is.
            if (error || !data || !data->is_object()) return;
            // An object without a usable list gives no words and so empties the grid, unlike a
            // failure, which leaves the old words in place.
            auto words = searchscreen::hotWordsOf(*data);
            self->hotArray_ = std::move(words);
            if (self->hotCollectionView_) self->hotCollectionView_->reloadData();
            // The grid's height depends on the number of words, and reloading its cells does not
            // recompute the frames set in viewDidLayoutSubviews.
            if (self->isViewLoaded()) self->view()->setNeedsLayout();
            if (self->historyTableView_) self->historyTableView_->reloadData();
        });
}

void SearchViewController::p_getListFromHistory() {
    auto stored = KVRSearchHistory::keywords();
    // An empty store does not clear the list already held in memory.
    if (!stored.empty()) historyArray_ = std::move(stored);
    // Reverses the stored order for display: a, b, c is shown as c, b, a. Table rows index this
    // copy, not historyArray_.
    historyReadonlyArray_.assign(historyArray_.rbegin(), historyArray_.rend());
}

void SearchViewController::p_addToHistoryListWithText(const std::string& text) {
    KVRSearchHistory::addKeyword(text, KVRSearchHistory::kSearchScreenLimit);
    // Reads the list back instead of appending to it, so the copy matches what the store kept
    // under the limit. The displayed copy is left alone until the next refresh.
    historyArray_ = KVRSearchHistory::keywords();
}

bool SearchViewController::textFieldShouldReturn(ui::TextField& field) {
    const std::string text = field.text();
    // An empty text shows a message and keeps the screen open, without touching the history or
    // starting a search.
    if (text.empty()) {
        UIViewControllerLoading::showHUDWithText(*this, kEmptyKeywordText);
        return true;
    }
    p_addToHistoryListWithText(text);
    p_gotoSearchResultViewControllerWithKeyword(text);
    return true;
}

void SearchViewController::p_chooseWord(const std::string& word) {
    textField_->setText(word);
    // An empty word is kept out of the history, but the search still goes ahead with it.
    if (!word.empty()) p_addToHistoryListWithText(word);
    p_gotoSearchResultViewControllerWithKeyword(word);
}

void SearchViewController::p_gotoSearchResultViewControllerWithKeyword(const std::string& keyword) {
    // The tap or return key that got here is still on the stack inside this screen's views: keep the screen
    // until the run loop's next turn, however it leaves.
    auto self = std::static_pointer_cast<SearchViewController>(shared_from_this());
    base::dispatch::onMain([self] {});
    // The local copy keeps the opener alive through this branch, although the member is reset
    // before the return.
    if (auto opener = currentVC_) {
        auto results = std::make_shared<SearchResultViewController>();
        // The keyword is captured by value because the closure runs after the dismissal, when the
        // string behind the reference may be gone.
        searchscreen::pushResultsAfterDismiss(*this, opener, results,
                                              [results, keyword] { results->setKeyword(keyword); });
        // The home screen is no longer held once the hand-off is under way.
        currentVC_.reset();
        return;
    }
    base::Notification::UserInfo info;
    info[kKeywordUserInfoKey] = keyword;
    // Posted before the dismissal is started, with the keyword under the key that observers read
    // it by.
    base::NotificationCenter::defaultCenter().post(kSearchKeywordNotification, this, std::move(info));
    backButtonClicked();
}

void SearchViewController::backButtonClicked() { dismissViewController(true); }

// Counts all the words, not just the twelve that fit in the grid's greatest height.
int SearchViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(hotArray_.size()); }

std::shared_ptr<ui::CollectionViewCell> SearchViewController::cellForItem(ui::CollectionView& collectionView,
                                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SearchHotCell>(
        collectionView.dequeueReusableCell(SearchHotCell::kReuseIdentifier, indexPath));
    // An index outside the list leaves the cell's text unset. The sign is checked before the cast,
    // since a negative number would turn into a huge unsigned one.
    if (cell && indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) < hotArray_.size()) {
        cell->setCellWithString(hotArray_[static_cast<std::size_t>(indexPath.item())]);
    }
    return cell;
}

std::optional<ui::Size> SearchViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Takes off the two side insets of 15 and the three gaps of 10, then divides by four. At a
    // width of 375 each cell is 315 / 4 = 78.75 wide.
    return ui::Size{(view()->bounds().width() - 30 - 30) / 4, kSearchHotRowHeight};
}

void SearchViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // A tap whose index no longer matches the list is ignored.
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= hotArray_.size()) return;
    p_chooseWord(hotArray_[static_cast<std::size_t>(indexPath.item())]);
}

int SearchViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(historyReadonlyArray_.size()); }

std::shared_ptr<ui::TableViewCell> SearchViewController::cellForRow(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SearchHistoryTableViewCell>(
        tableView.dequeueReusableCell(SearchHistoryTableViewCell::kReuseIdentifier));
    // Uses the same reversed list as the row count and the selection, so the text shown is the
    // word a tap will search for.
    if (cell && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < historyReadonlyArray_.size()) {
        cell->setCellWithString(historyReadonlyArray_[static_cast<std::size_t>(indexPath.row)]);
    }
    return cell;
}

std::optional<double> SearchViewController::heightForRow(ui::TableView&, const ui::IndexPath&) { return 44; }

void SearchViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= historyReadonlyArray_.size()) return;
    // Passes a reference into the displayed list. It stays valid while the word is recorded
    // because that step replaces historyArray_ and not this copy; rebuilding this copy there would
    // leave the reference dangling.
    p_chooseWord(historyReadonlyArray_[static_cast<std::size_t>(indexPath.row)]);
}
