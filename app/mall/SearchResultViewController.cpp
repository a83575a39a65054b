/*
 * Shows one list of products that comes either from a keyword search (type_ 0) or from a set of
 * filter values (type_ 1). type_ chooses the request in refresh() and again how cellForItem reads
 * a row. A sort tap or a keyword posted by the search screen changes the stored state and calls
 * refresh(), which raises requestTag_; p_applyReply takes only the reply with the latest tag,
 * stores its rows in dataArray_ and reloads the grid.
 */
#include "app/mall/SearchResultViewController.h"

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "app/api/ApiLog.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVRFilterResultInfo.h"
#include "app/api/records/KVRSearchResultInfo.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/mall/SearchResultCell.h"
#include "app/mall/SearchViewController.h"
#include "app/product/ProductPageOpener.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kSearchResultTopBarHeight = 64;
constexpr double kSearchResultSortBarHeight = 40;

// Only the normal and selected states get a colour, so the red title follows the selection that
// p_sortTapped sets.
std::shared_ptr<ui::Button> searchResultSortButton(const std::string& title, const std::string& name) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    button->setTitleColor(ui::Color::fromRGB255(221, 39, 39), ui::ControlState::Selected);
    button->setAccessibilityIdentifier(name);
    return button;
}

std::shared_ptr<ui::ImageView> searchResultArrow(const std::string& name) {
    auto arrow = ui::ImageView::create();
    arrow->setImage(ui::Image::named(SearchResultViewController::kArrowUpImage));
    arrow->setAccessibilityIdentifier(name);
    return arrow;
}

} // namespace

// The first request goes out at the end of this method, so the list type and the keyword or filter
// values have to be set before the view loads.
void SearchResultViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));

    // The observation lives as long as the screen, also while the search screen covers it.
    std::weak_ptr<SearchResultViewController> weakSelf =
        std::static_pointer_cast<SearchResultViewController>(shared_from_this());
    // No sender is named, because searchButtonClicked makes a new search screen each time and
    // there is none to name yet.
    keywordObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        SearchViewController::kSearchKeywordNotification, nullptr, [weakSelf](const base::Notification& note) {
            auto self = weakSelf.lock();
            if (!self) return;
            const auto* keyword = note.get<std::string>(SearchViewController::kKeywordUserInfoKey);
            // A notification without a keyword counts as an empty one, and the search still runs.
            self->p_keywordPosted(keyword ? *keyword : std::string());
        });

    topBar_ = ui::View::create();
    topBar_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    backButton_ = ui::Button::create(ui::ButtonType::Custom);
    backButton_->setImage(ui::Image::named("back"));
    backButton_->setTitle("返回");
    backButton_->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    backButton_->setAccessibilityIdentifier("backButtonClicked");
    textField_ = ui::TextField::create();
    textField_->setAccessibilityIdentifier("textField");
    textField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    textField_->setFont(ui::Font::systemFont(14));
    textField_->setPlaceholder("搜索商品");
    // The field only opens the search screen; typing happens there.
    searchButton_ = ui::Button::create(ui::ButtonType::Custom);
    searchButton_->setAccessibilityIdentifier("searchButtonClicked");
    topBar_->addSubview(backButton_);
    topBar_->addSubview(textField_);
    // Added after the text field and given the same frame, the button lies on top and takes the
    // taps, so the field never starts editing.
    topBar_->addSubview(searchButton_);

    sortBar_ = ui::View::create();
    sortBar_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    weightgButton_ = searchResultSortButton("重量", "weightgButton");
    sizeButton_ = searchResultSortButton("大小", "sizeButton");
    salesButton_ = searchResultSortButton("销量", "salesButton");
    weightImageView_ = searchResultArrow("weightImageView");
    sizeImageView_ = searchResultArrow("sizeImageView");
    salesImageView_ = searchResultArrow("salesImageView");
    for (const auto& view : {std::static_pointer_cast<ui::View>(weightgButton_), std::static_pointer_cast<ui::View>(sizeButton_),
                             std::static_pointer_cast<ui::View>(salesButton_), std::static_pointer_cast<ui::View>(weightImageView_),
                             std::static_pointer_cast<ui::View>(sizeImageView_), std::static_pointer_cast<ui::View>(salesImageView_)}) {
        sortBar_->addSubview(view);
    }

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(1);
    layout->setMinimumInteritemSpacing(0);
    collectionView_ = ui::CollectionView::create({}, layout);
    collectionView_->setAccessibilityIdentifier("collectionView");
    collectionView_->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    collectionView_->registerCell(SearchResultCell::kReuseIdentifier,
                                  [](const std::string&) { return std::make_shared<SearchResultCell>(); });
    collectionView_->setDataSource(std::static_pointer_cast<SearchResultViewController>(shared_from_this()));
    collectionView_->setDelegate(std::static_pointer_cast<SearchResultViewController>(shared_from_this()));

    view()->addSubview(topBar_);
    view()->addSubview(sortBar_);
    view()->addSubview(collectionView_);

    // The buttons belong to this screen and keep their actions, so the action holds the screen
    // weakly. The member pointer lets one helper serve all the buttons.
    auto bind = [weakSelf](const std::shared_ptr<ui::Button>& button, void (SearchResultViewController::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto self = weakSelf.lock()) ((*self).*action)();
        });
    };
    bind(backButton_, &SearchResultViewController::backButtonClicked);
    bind(searchButton_, &SearchResultViewController::searchButtonClicked);
    bind(weightgButton_, &SearchResultViewController::weightButtonClicked);
    bind(sizeButton_, &SearchResultViewController::sizeButtonClicked);
    bind(salesButton_, &SearchResultViewController::salesButtonClicked);

    p_showKeyword();
    weightgButton_->setTag(100);
    sizeButton_->setTag(101);
    salesButton_->setTag(102);
    // Sort and page are set here, just before refresh() reads them, and overwrite values given
    // before the view loaded.
    sortType_ = 0;
    pageIndex_ = "0";
    refresh();
}

void SearchResultViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // This screen draws its own top bar with a back button, so the navigation bar is hidden while
    // it shows. The call to leave() in viewWillDisappear is the other half of the pair.
    hiddenBar_.hide(*this);
}

void SearchResultViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void SearchResultViewController::viewDidLayoutSubviews() {
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    topBar_->setFrame({0, 0, w, kSearchResultTopBarHeight});
    backButton_->setFrame({0, 20, 60, 44});
    // The field starts at 64 and is w - 79 wide, which leaves 15 points on the right: 296 wide on
    // a view of 375.
    textField_->setFrame({64, 27, w - 79, 30});
    searchButton_->setFrame(textField_->frame());
    // Both kinds of list show the sort bar; in a filter list a sort tap repeats the same search.
    sortBar_->setFrame({0, kSearchResultTopBarHeight + 1, w, kSearchResultSortBarHeight});
    const double third = w / 3;
    // The two arrays have to keep the same order, since one index places a button and its arrow.
    const std::shared_ptr<ui::Button> buttons[] = {weightgButton_, sizeButton_, salesButton_};
    const std::shared_ptr<ui::ImageView> arrows[] = {weightImageView_, sizeImageView_, salesImageView_};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setFrame({third * i, 0, third - 16, kSearchResultSortBarHeight});
        // On a view of 375 a third is 125, so the first button covers 0 to 109 and its arrow sits
        // at 97 to 106, inside the button's right end.
        arrows[i]->setFrame({third * (i + 1) - 28, 16, 9, 6});
    }
    // The bars and the 1-point gaps below them add up to 64 + 1 + 40 + 1 = 106, where the grid
    // starts.
    const double top = kSearchResultTopBarHeight + 1 + kSearchResultSortBarHeight + 1;
    collectionView_->setFrame({0, top, w, h - top});
}

void SearchResultViewController::p_showKeyword() {
    // The field does not exist until the view has loaded; until then the keyword is only kept, and
    // viewDidLoad shows it.
    if (textField_) textField_->setText(keyword_.value_or(""));
}

// A type_ other than 0 or 1 sends no request and leaves the rows as they are.
void SearchResultViewController::refresh() {
    if (type_ == 1) {
        p_refreshFilter();
    } else if (type_ == 0) {
        p_refreshSearch();
    }
}

void SearchResultViewController::p_refreshSearch() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    // The tag is copied into the callback. If another request starts first, requestTag_ has moved
    // on by the time this reply arrives and the two no longer match.
    const auto tag = ++requestTag_;
    std::weak_ptr<SearchResultViewController> weakSelf =
        std::static_pointer_cast<SearchResultViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getKeywordSearchWordsListWithKeyword(
        base::Json(keyword_.value_or("")), sortType_, base::Json(pageIndex_),
        [weakSelf, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            // An error turns the data into null, so p_applyReply has one failure case to handle,
            // even if some data came along with the error.
            self->p_applyReply(tag, error ? nullptr : data);
        });
}

// Works like p_refreshSearch and shares its tag counter, so a search can replace a filter request
// and the other way round. Only filterDict_ is sent; the sort and the page play no part.
void SearchResultViewController::p_refreshFilter() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    const auto tag = ++requestTag_;
    std::weak_ptr<SearchResultViewController> weakSelf =
        std::static_pointer_cast<SearchResultViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getFilterProductListWithFilterParameter(
        filterDict_, [weakSelf, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->p_applyReply(tag, error ? nullptr : data);
        });
}

void SearchResultViewController::p_applyReply(std::uint64_t tag, const std::shared_ptr<const base::Json>& data) {
    // A reply to a request that a later sort, keyword or reload replaced changes nothing.
    if (tag != requestTag_) return;
    // The loading sign is hidden after the tag check, so a late reply cannot remove the sign of a
    // newer request, and before the data check, so a failure does not leave it up.
    UIViewControllerLoading::hideAllHUD(*this);
    // Only a list is a result: null, another kind or no data leaves the grid as it was.
    if (!data || !data->is_array()) return;
    base::Json rows = base::Json::array();
    for (const auto& row : *data) {
        // Entries that are not objects are dropped here, once. Grid positions then match
        // dataArray_ directly, and the cell code can look up keys in each row.
        if (row.is_object()) rows.push_back(row);
    }
    dataArray_ = std::move(rows);
    if (collectionView_) collectionView_->reloadData();
}

// Pairs each sort button with its arrow; an unknown button gives null, which both rotation methods
// ignore.
std::shared_ptr<ui::ImageView> SearchResultViewController::p_arrowOf(const std::shared_ptr<ui::Button>& button) const {
    if (button == weightgButton_) return weightImageView_;
    if (button == sizeButton_) return sizeImageView_;
    if (button == salesButton_) return salesImageView_;
    return nullptr;
}

void SearchResultViewController::p_sortTapped(const std::shared_ptr<ui::Button>& button,
                                              unsigned long long codeWhenUnselected,
                                              unsigned long long codeWhenSelected) {
    // The code is chosen from the state before the tap, so this has to come before the selection
    // changes. For the weight button, the first tap sends 2 and selects it, the second sends 1 and
    // clears it, and the third sends 2 again.
    sortType_ = button->isSelected() ? codeWhenSelected : codeWhenUnselected;
    const bool nowSelected = !button->isSelected();
    // Clearing all three means a button starts over after another was used: weight, size, weight
    // sends 2, 4, 2.
    for (const auto& other : {weightgButton_, sizeButton_, salesButton_}) other->setSelected(false);
    button->setSelected(nowSelected);
    // This sends the request, so sortType_ has to be final by now. It also turns the tapped arrow
    // down in every case; the branch below then settles it, turning it back up when the tap
    // cleared the selection.
    p_changeArrowWithButton(button);
    if (nowSelected) {
        p_changeActionViewRotationDown(p_arrowOf(button));
    } else {
        p_changeActionViewRotationUp(p_arrowOf(button));
    }
}

// The first number is sent when the button was not selected before the tap, the second when it
// was.
void SearchResultViewController::weightButtonClicked() { p_sortTapped(weightgButton_, 2, 1); }
void SearchResultViewController::sizeButtonClicked() { p_sortTapped(sizeButton_, 4, 3); }
void SearchResultViewController::salesButtonClicked() { p_sortTapped(salesButton_, 5, 6); }

// Reloads the list, then gives the passed button's arrow the down state and the other two the up
// state, so at most one arrow is down.
void SearchResultViewController::p_changeArrowWithButton(const std::shared_ptr<ui::Button>& button) {
    refresh();
    for (const auto& other : {weightgButton_, sizeButton_, salesButton_}) {
        if (other == button) {
            p_changeActionViewRotationDown(p_arrowOf(other));
        } else {
            p_changeActionViewRotationUp(p_arrowOf(other));
        }
    }
}

void SearchResultViewController::p_changeActionViewRotationDown(const std::shared_ptr<ui::ImageView>& view) {
    if (!view) return;
    view->setImage(ui::Image::named(kArrowDownImage));
    // The block holds the arrow itself and not this screen, so the animation does not keep the
    // screen alive.
    ui::View::animate(0.2, [view] { view->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi)); });
}

void SearchResultViewController::p_changeActionViewRotationUp(const std::shared_ptr<ui::ImageView>& view) {
    if (!view) return;
    view->setImage(ui::Image::named(kArrowUpImage));
    // A full turn equals no rotation, so the arrow ends as it was before the half turn of the
    // other method.
    ui::View::animate(0.2, [view] { view->setTransform(ui::AffineTransform::makeRotation(2 * std::numbers::pi)); });
}

void SearchResultViewController::p_keywordPosted(const std::string& keyword) {
    keyword_ = keyword;
    // A posted keyword turns a filter list into a search list, so this has to be set before
    // refresh() picks the request. sortType_ is left alone, and the new search uses the sort
    // chosen last.
    type_ = 0;
    // A search word is the shopper's own: the log shows its kind and size only.
    ApiLog::write(base::LogLine("post 传值").field("keyword", keyword));
    p_showKeyword();
    refresh();
}

// The search screen is presented over this one and gets no callback; the chosen keyword comes back
// through the notification observed in viewDidLoad.
void SearchResultViewController::searchButtonClicked() {
    auto search = std::make_shared<SearchViewController>();
    presentViewController(search, true);
}

void SearchResultViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Accepts a whole number or a text made of digits: 123 and "123" both give "123", and "0123" keeps
// its zero. An empty text, "12a", 12.5, null or a missing key gives no id.
std::optional<std::string> SearchResultViewController::productIdOfRow(const base::Json& row) {
    if (!row.is_object()) return std::nullopt;
    auto found = row.find("product_id");
    if (found == row.end()) return std::nullopt;
    if (found->is_number_integer()) return std::to_string(found->get<long long>());
    if (found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        if (text.empty()) return std::nullopt;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
}

int SearchResultViewController::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(dataArray_.size());
}

std::shared_ptr<ui::CollectionViewCell> SearchResultViewController::cellForItem(ui::CollectionView& collectionView,
                                                                                const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SearchResultCell>(
        collectionView.dequeueReusableCell(SearchResultCell::kReuseIdentifier, indexPath));
    if (!cell) return nullptr;
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= dataArray_.size()) return cell;
    const auto& row = dataArray_[static_cast<std::size_t>(indexPath.item())];
    // A null value that stands for a missing price and makes the price label empty. Being static,
    // it can be passed by reference just like a price found in the row.
    static const base::Json kNoPrice;
    // The two lists name their fields differently: a filter row has its price under "price", a
    // search row under "product_price". The price is passed beside the record, as the cell takes
    // the raw value.
    if (type_ == 1) {
        auto info = KVRFilterResultInfo::filterResultInfoWithDictionary(row);
        auto price = row.find("price");
        cell->setCellWithFilterInfo(*info, price == row.end() ? kNoPrice : *price);
    } else if (type_ == 0) {
        auto info = KVRSearchResultInfo::searchResultInfoWithDictionary(row);
        auto price = row.find("product_price");
        cell->setCellWithSearchInfo(*info, price == row.end() ? kNoPrice : *price);
    }
    return cell;
}

std::optional<ui::Size> SearchResultViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Each row is as wide as the screen, which gives the grid a single column.
    return ui::Size{ui::Screen::main().bounds().width(), kRowHeight};
}

void SearchResultViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // The position is checked before the row is read, because indexing the array past its end is
    // undefined.
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= dataArray_.size()) return;
    // A row without a usable id opens nothing.
    auto productId = productIdOfRow(dataArray_[static_cast<std::size_t>(indexPath.item())]);
    if (!productId) return;
    auto navigation = navigationController();
    if (!navigation) return;
    pushProductPage(*navigation, *productId);
}
