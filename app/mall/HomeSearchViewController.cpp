/*
 * Shows recent keywords and hot words in one list and hands the chosen or typed word to a result
 * screen. Loading the view starts the hot-word request, and its reply is merged with the stored
 * history into dataArray_, which feeds the grid methods. A typed word and a tapped row both end in
 * p_gotoResultWithKeyword, which closes this screen and pushes the results for the opener. The
 * opener has to be set before a word is chosen.
 */
#include "app/mall/HomeSearchViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KvrApi.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/mall/HomeResultViewController.h"
#include "app/mall/HomeSearchCell.h"
#include "app/mall/KVRSearchHistory.h"
#include "app/mall/SearchScreenHelpers.h"
#include "platform/base/Dispatch.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void HomeSearchViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    // shared_from_this() needs the screen to be owned by a shared_ptr already, which is why this
    // wiring cannot move into a constructor.
    auto self = std::static_pointer_cast<HomeSearchViewController>(shared_from_this());
    std::weak_ptr<HomeSearchViewController> weakSelf = self;

    topBar_ = ui::View::create();
    topBar_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    textField_ = searchscreen::makeSearchField("搜索商品 名称", self);
    // The screen owns the button and the button owns this block, so a strong capture would keep
    // both alive for good.
    cancelButton_ = searchscreen::makeCancelButton([weakSelf] {
        if (auto strong = weakSelf.lock()) strong->backButtonClicked();
    });
    topBar_->addSubview(textField_);
    topBar_->addSubview(cancelButton_);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView_ = ui::CollectionView::create({}, layout);
    collectionView_->setAccessibilityIdentifier("collectionView");
    collectionView_->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    collectionView_->setAlwaysBounceVertical(true);
    // Dragging the list puts the keyboard away.
    collectionView_->setKeyboardDismissMode(ui::ScrollViewKeyboardDismissMode::OnDrag);
    collectionView_->registerCell(HomeSearchCell::kReuseIdentifier,
                                  [](const std::string&) { return std::make_shared<HomeSearchCell>(); });
    collectionView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));

    view()->addSubview(topBar_);
    view()->addSubview(collectionView_);
    p_getSearchWordsList();
}

void HomeSearchViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (textField_) textField_->becomeFirstResponder();
}

void HomeSearchViewController::viewDidLayoutSubviews() {
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    // At a width of 320 the field covers x 15 to 260 and the cancel button 262 to 312, both inside
    // the 64 high bar; the list takes the rest.
    topBar_->setFrame({0, 0, w, 64});
    textField_->setFrame({15, 27, w - 75, 30});
    cancelButton_->setFrame({w - 58, 20, 50, 44});
    collectionView_->setFrame({0, 64, w, h - 64});
}

void HomeSearchViewController::p_getSearchWordsList() {
    // Each request gets a new number and the reply compares it with the latest one, so an older
    // reply arriving late neither changes the list nor ends the loading state.
    const auto tag = ++hotRequestTag_;
    loadingHotWords_ = true;
    std::weak_ptr<HomeSearchViewController> weakSelf =
        std::static_pointer_cast<HomeSearchViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getSearchWordsListWithCallback(
        [weakSelf, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self || tag != self->hotRequestTag_) return;
            // Cleared before the reply is checked, so a failure ends the loading state as well.
            self->loadingHotWords_ = false;
            // Only an object is a reply; the list then stays empty, history included.
            if (error || !data || !data->is_object()) {
                UIViewControllerLoading::showHUDWithText(*self, kFailureText);
                return;
            }
            auto words = searchscreen::hotWordsOf(*data);
            self->searchArray_ = words;
            self->p_mergeData(words);
        });
}

void HomeSearchViewController::p_mergeData(const std::vector<std::string>& hotWords) {
    const auto history = KVRSearchHistory::keywords();
    // The history is read backwards to put its last entry first. With history a, b, c and hot
    // words x, b the list becomes c, b, a, x, b: a word in both parts is shown twice. assign
    // replaces the old rows, so merging again does not make the list grow.
    dataArray_.assign(history.rbegin(), history.rend());
    dataArray_.insert(dataArray_.end(), hotWords.begin(), hotWords.end());
    if (collectionView_) collectionView_->reloadData();
}

bool HomeSearchViewController::textFieldShouldReturn(ui::TextField& field) {
    const std::string text = field.text();
    if (text.empty()) {
        UIViewControllerLoading::showHUDWithText(*this, kEmptyKeywordText);
        return true;
    }
    KVRSearchHistory::addKeyword(text, kHistoryLimit);
    p_gotoResultWithKeyword(text);
    return true;
}

void HomeSearchViewController::p_chooseWord(const std::string& word) {
    textField_->setText(word);
    // An empty word is kept out of the history but still goes on to the results, unlike an empty
    // field, which textFieldShouldReturn stops with a message.
    if (!word.empty()) KVRSearchHistory::addKeyword(word, kHistoryLimit);
    p_gotoResultWithKeyword(word);
}

void HomeSearchViewController::p_gotoResultWithKeyword(const std::string& keyword) {
    // The tap or return key that got here is still running inside this screen's views.
    auto self = std::static_pointer_cast<HomeSearchViewController>(shared_from_this());
    // The block is empty because only its capture matters: it holds the screen until the main
    // queue is done with it.
    base::dispatch::onMain([self] {});
    // This local copy keeps the opener usable in the rest of the method, whatever happens to the
    // member.
    auto opener = currentVC_;
    if (!opener) {
        dismissViewController(true);
        return;
    }
    auto results = std::make_shared<HomeResultViewController>();
    // keyword is captured as a copy, because it can refer to an element of dataArray_, which goes
    // away with this screen.
    searchscreen::pushResultsAfterDismiss(*this, opener, results, [results, keyword] { results->setKeyWord(keyword); });
    // The opener is not held once the hand-off is under way.
    currentVC_.reset();
}

void HomeSearchViewController::backButtonClicked() { dismissViewController(true); }

int HomeSearchViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArray_.size()); }

std::shared_ptr<ui::CollectionViewCell> HomeSearchViewController::cellForItem(ui::CollectionView& collectionView,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<HomeSearchCell>(
        collectionView.dequeueReusableCell(HomeSearchCell::kReuseIdentifier, indexPath));
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. A row outside the list gives a cell whose text is not set here.
    if (cell && indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) < dataArray_.size()) {
        cell->setCellWithString(dataArray_[static_cast<std::size_t>(indexPath.item())]);
    }
    return cell;
}

std::optional<ui::Size> HomeSearchViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    return ui::Size{ui::Screen::main().bounds().width(), kItemHeight};
}

void HomeSearchViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= dataArray_.size()) return;
    p_chooseWord(dataArray_[static_cast<std::size_t>(indexPath.item())]);
}
