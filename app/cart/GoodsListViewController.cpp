/*
 * Shows a prepared list of order items as a single scrolling column under a bar drawn by the
 * screen itself. viewDidLoad builds the bar and the collection view, and makes this object both
 * data source and delegate. The collection view then asks it for the count, the sizes and the
 * cells, and each cell is filled from the entry at its index. The list is only read here, and its
 * length is written into the bar once, so dataArray has to be filled before the view loads. The
 * navigation bar is hidden while the screen is up and released again when it leaves.
 */
#include "app/cart/GoodsListViewController.h"

#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/cart/GoodsListCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {
constexpr double kGoodsListTopBarHeight = 64;
}

void GoodsListViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    topBar = ui::View::create();
    topBar->setBackgroundColor(ui::Color::white());
    backButton = ui::Button::create();
    backButton->setImage(ui::Image::named("navi_back"));
    // Without the picture the button would be blank, so it falls back to a word.
    if (!backButton->image()) backButton->setTitle(std::string("返回"));
    backButton->setTitleColor(ui::Color::fromRGB255(51, 51, 51));
    backButton->setAccessibilityIdentifier("backButton");
    // The screen owns the button and the button owns this action, so a strong pointer here would
    // form a cycle and keep the screen alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    backButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<GoodsListViewController>(weak.lock())) self->backButtonClicked();
    });
    auto title = ui::Label::create();
    title->setText("商品清单");
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    // The title has no member of its own; viewDidLayoutSubviews finds it again in the bar by this
    // tag.
    title->setTag(1);
    totalCountLabel = ui::Label::create();
    totalCountLabel->setFont(ui::Font::systemFont(14));
    totalCountLabel->setTextColor(ui::Color::fromRGB255(102, 102, 102));
    totalCountLabel->setTextAlignment(ui::TextAlignment::Right);
    totalCountLabel->setAccessibilityIdentifier("totalCountLabel");
    // Counts entries, not pieces, and is not refreshed later: a dataArray of three entries gives
    // "x3" whatever quantities they hold.
    totalCountLabel->setText("x" + std::to_string(dataArray.size()));
    topBar->addSubview(backButton);
    topBar->addSubview(title);
    topBar->addSubview(totalCountLabel);
    view()->addSubview(topBar);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // The one-point gap lets the grey background show between the white cells as a dividing line.
    layout->setMinimumLineSpacing(1);
    collectionView = ui::CollectionView::create({}, layout);
    collectionView->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    collectionView->setAccessibilityIdentifier("collectionView");
    // Registered under the same identifier that cellForItem dequeues with; the two must stay
    // equal.
    collectionView->registerCell(GoodsListCell::kReuseIdentifier, [](const std::string&) { return GoodsListCell::create(); });
    auto me = std::dynamic_pointer_cast<GoodsListViewController>(shared_from_this());
    // Held weakly, since the screen already owns the collection view.
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me));
    collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(me)));
    view()->addSubview(collectionView);
    // Gives the new views their frames at once. It must stay after the last view is made, because
    // the layout code uses all of them without further checks.
    viewDidLayoutSubviews();
}

void GoodsListViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // Paired with leave in viewWillDisappear; both go through the same hiddenBar_ object, so keep
    // the two calls together.
    hiddenBar_.hide(*this);
}

void GoodsListViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void GoodsListViewController::viewDidLayoutSubviews() {
    KVRPageTrackingViewController::viewDidLayoutSubviews();
    // A layout pass may come before viewDidLoad has built the bar, and then there is nothing to
    // place yet.
    if (!topBar) return;
    const auto bounds = view()->bounds();
    topBar->setFrame({0, 0, bounds.width(), kGoodsListTopBarHeight});
    backButton->setFrame({0, 20, 60, 44});
    if (auto title = topBar->viewWithTag(1)) title->setFrame({60, 20, bounds.width() - 120, 44});
    // With a width of 375 the count runs from 300 to 360, leaving 15 at the right edge, and the
    // title takes 60 to 315. The title's frame therefore overlaps the count's by 15, but its text
    // is centred and short.
    totalCountLabel->setFrame({bounds.width() - 75, 20, 60, 44});
    collectionView->setFrame({0, kGoodsListTopBarHeight, bounds.width(), bounds.height() - kGoodsListTopBarHeight});
}

void GoodsListViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

int GoodsListViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArray.size()); }

std::shared_ptr<ui::CollectionViewCell> GoodsListViewController::cellForItem(ui::CollectionView& collection,
                                                                             const ui::IndexPath& indexPath) {
    const int item = indexPath.item();
    // The checks run in this order on purpose: a negative index is ruled out before the cast to
    // unsigned, and the range before the entry is read. A null entry gives no cell, since
    // setCellWithInfo takes a reference.
    if (item < 0 || static_cast<std::size_t>(item) >= dataArray.size() || !dataArray[item]) return nullptr;
    auto cell = std::dynamic_pointer_cast<GoodsListCell>(
        collection.dequeueReusableCell(GoodsListCell::kReuseIdentifier, indexPath));
    if (cell) cell->setCellWithInfo(*dataArray[item]);
    return cell;
}

std::optional<ui::Size> GoodsListViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Each item is as wide as the screen, which puts one item on a line and turns the flow layout
    // into a plain list.
    return ui::Size{ui::Screen::main().size().width, kRowHeight};
}

std::optional<ui::Size> GoodsListViewController::referenceSizeForFooter(ui::CollectionView&, int) {
    return ui::Size{0, 0};
}
