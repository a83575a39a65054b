/*
 * Lays activities out as a sideways scrolling row of cells and passes taps on. loadData copies the
 * reply's objects into dataArr_ and reloads, after which the collection view asks this class for
 * counts, sizes and cells from that copy. A tap is turned into an id and a type number for the
 * delegate, which is held weakly and may be absent.
 */
#include "app/home/KVRHomeActivityView.h"

#include "app/home/ActivityCell.h"
#include "app/home/HomeReplyValues.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Screen.h"

KVRHomeActivityView::KVRHomeActivityView() : ui::View({0, 0, ui::Screen::main().size().width, kHeight}) {}

std::shared_ptr<KVRHomeActivityView> KVRHomeActivityView::create() {
    auto view = std::make_shared<KVRHomeActivityView>();
    // Separate from the constructor because initUI uses shared_from_this, which works only once
    // make_shared has made the owner.
    view->initUI();
    return view;
}

void KVRHomeActivityView::initUI() {
    const double W = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::white());
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(5);
    layout->setMinimumInteritemSpacing(5);
    activityView_ = ui::CollectionView::create({5, 0, W - 10, kHeight}, layout);
    activityView_->setBackgroundColor(ui::Color::white());
    activityView_->setShowsHorizontalScrollIndicator(false);
    activityView_->setShowsVerticalScrollIndicator(false);
    activityView_->setAccessibilityIdentifier("activityView");
    auto self = shared_from_this();
    // shared_from_this is used here as a view pointer, and the data source and delegate interfaces
    // are separate bases, so reaching them takes a dynamic cast.
    activityView_->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
    activityView_->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
    activityView_->registerCell(ActivityCell::kReuseIdentifier,
                                [](const std::string&) { return std::make_shared<ActivityCell>(); });
    addSubview(activityView_);
}

void KVRHomeActivityView::loadData(const base::Json* activities) {
    // The objects are copied, so the caller's JSON need not outlive this call.
    dataArr_ = homereply::objects(activities);
    activityView_->reloadData();
}

int KVRHomeActivityView::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArr_.size()); }

std::shared_ptr<ui::CollectionViewCell> KVRHomeActivityView::cellForItem(ui::CollectionView& collectionView,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ActivityCell>(
        collectionView.dequeueReusableCell(ActivityCell::kReuseIdentifier, indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    if (cell && item < dataArr_.size()) cell->setData(dataArr_[item]);
    return cell;
}

std::optional<ui::Size> KVRHomeActivityView::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // The 25 is the 5-point margin on both sides plus three gaps of 5 between four cells. At a
    // width of 320 a cell is 73.75 wide, and four of them with their gaps fill the strip's 310.
    return ui::Size{(ui::Screen::main().size().width - 25) / 4, kHeight};
}

void KVRHomeActivityView::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= dataArr_.size()) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const auto& activity = dataArr_[static_cast<std::size_t>(indexPath.item())];
    const auto* type = homereply::member(&activity, "activity_type");
    long long typeNumber = 0;
    if (type && type->is_number_integer()) typeNumber = type->get<long long>();
    else typeNumber = homereply::idNumber(type);
    // An activity without a usable id is still reported, with an empty id, so the delegate has to
    // handle that case.
    delegate->activityViewDidSelectDelegate(homereply::idText(homereply::member(&activity, "activity_id")), typeNumber);
}
