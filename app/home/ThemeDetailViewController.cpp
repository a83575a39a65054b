/*
 * Loads a theme's products and shows them as sideways pages, each filled by a
 * ThemeDetailHorizontalCell. Every appearance starts a load, and its reply replaces the products
 * and the base share link before the pages reload. Button presses come back from the cells as
 * tags, which are turned into products of the current list for sharing or for opening the product
 * page. The theme id and title may be set at any time, but they take effect at the next refresh,
 * which needs the views built by viewDidLoad.
 */
#include "app/home/ThemeDetailViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account/KVREasyNavBar.h"
#include "app/account/KVRShareMaster.h"
#include "app/api/KvrApi.h"
#include "app/home/KVRHomeScenes.h"
#include "app/home/KVRHomeViewController.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/ProductPageOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

// Unsigned values are tested first so that ids above the signed 64-bit range survive. 42 and "42"
// both give "42", and "007" keeps its zeros; -1, 4.0, "" and "4a" give nothing, as does a missing
// key or a non-object.
std::optional<std::string> ThemeDetailViewController::idText(const base::Json& dict, const char* key) {
    if (!dict.is_object()) return std::nullopt;
    auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return std::to_string(it->get<std::int64_t>());
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return text;
        }
    }
    return std::nullopt;
}

std::string ThemeDetailViewController::homePageURL() { return KVRBuildSettings::staticWebHost() + "/"; }

// Values arrive by setter name; an unknown name is ignored. Nothing is redrawn here, as refresh
// reads both members.
void ThemeDetailViewController::setHomeRouteValue(const std::string& setter, const std::string& value) {
    if (setter == "setThemeId") themeId_ = value;
    else if (setter == "setTitleString") titleString_ = value;
}

// Needs viewDidLoad to have run, since the bar is created there.
const std::shared_ptr<ui::Label>& ThemeDetailViewController::titleLabel() const { return navBar_->tittleLable(); }

void ThemeDetailViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    const auto screen = ui::Screen::main().size();
    view()->setBackgroundColor(ui::Color::white());
    navBar_ = std::make_shared<KVREasyNavBar>();
    navBar_->tittleLable()->setAccessibilityIdentifier("titleLabel");
    // The actions below are kept by buttons this controller owns, so they capture it weakly; a
    // strong capture would keep it alive forever.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    navBar_->backBtn()->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<ThemeDetailViewController>(weakSelf.lock())) self->backButtonClicked();
    });
    // Leaves 8 points free at the right edge: on a 375-wide screen the button spans 311 to 367. It
    // ends at y 64, where the pages begin.
    moreButton_ = ui::Button::create(ui::ButtonType::Custom, {screen.width - 64, 20, 56, 44});
    moreButton_->setTitle("更多");
    moreButton_->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    moreButton_->titleLabel()->setFont(ui::Font::systemFont(15));
    moreButton_->setAccessibilityIdentifier("moreButton");
    moreButton_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<ThemeDetailViewController>(weakSelf.lock())) self->moreButtonClicked();
    });
    navBar_->addSubview(moreButton_);
    view()->addSubview(navBar_);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    // Paging moves by the width of the collection view, so the pages must be exactly that wide
    // with no gaps; any spacing would shift each later page further out of line.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    horizontalCollectionView_ = ui::CollectionView::create({0, 64, screen.width, screen.height - 64}, layout);
    horizontalCollectionView_->setPagingEnabled(true);
    horizontalCollectionView_->setBackgroundColor(ui::Color::white());
    horizontalCollectionView_->setAccessibilityIdentifier("horizontalCollectionView");
    // Uses create() so that the cell's inner grid has its data source and delegate from the start.
    horizontalCollectionView_->registerCell(ThemeDetailHorizontalCell::kReuseIdentifier,
                                            [](const std::string&) { return ThemeDetailHorizontalCell::create(); });
    // Both are handed over weakly because this controller owns the collection view.
    if (auto self = std::dynamic_pointer_cast<ThemeDetailViewController>(weakSelf.lock())) {
        horizontalCollectionView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
        horizontalCollectionView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    }
    view()->addSubview(horizontalCollectionView_);
}

void ThemeDetailViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // Paired with leave() in viewWillDisappear; keep the two calls together when changing either.
    hiddenBar_.hide(*this);
    // This is also how a choice in the theme list takes effect: the list sets a new id and title
    // on this controller and pops, and the appearance loads them.
    refresh();
}

void ThemeDetailViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void ThemeDetailViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// The title changes at once, while the old pages stay until a good reply comes. A failed reply
// leaves the products and base link as they were.
void ThemeDetailViewController::refresh() {
    navBar_->tittleLable()->setText(titleString_.value_or(""));
    UIViewControllerLoading::showLoadingHUDWithText(*this, kLoadingText);
    // Only the answer to the latest load is shown: the theme may change while a load runs.
    const auto load = ++latestLoad_;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // With no theme id, a JSON null is passed.
    const base::Json themeId = themeId_ ? base::Json(*themeId_) : base::Json();
    KvrApi::sharedKvrApi().versionThree_getThemeProductsWithThemeId(
        themeId, [weakSelf, load](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<ThemeDetailViewController>(weakSelf.lock());
            // If load 1 is still running when load 2 starts, the reply to load 1 finds latestLoad_
            // at 2 and is dropped, leaving the message and pages to load 2.
            if (!self || load != self->latestLoad_) return;
            if (!data || error || !data->is_object()) {
                UIViewControllerLoading::showHUDWithSuccess(*self, kFailedText);
                return;
            }
            // A missing or non-text link clears the old one, so a link from an earlier theme is
            // not reused.
            const auto link = data->find("share_url");
            self->baseShareURL_ = link != data->end() && link->is_string()
                                      ? std::optional<std::string>(link->get<std::string>())
                                      : std::nullopt;
            self->themeProducts_.clear();
            if (auto products = data->find("theme_products"); products != data->end() && products->is_array()) {
                for (const auto& product : *products) {
                    // Skipping non-objects here keeps page indexes, and so button tags, equal to
                    // positions in themeProducts_.
                    if (product.is_object()) self->themeProducts_.push_back(product);
                }
            }
            self->horizontalCollectionView_->reloadData();
            UIViewControllerLoading::showHUDWithSuccess(*self, kLoadedText);
        });
}

// Tag 1002 gives index 2, while an untagged button's 0 gives -1000 and so nullptr. The subtraction
// is done in long long so that no int tag can overflow, and the sign is checked before the cast to
// an unsigned type. The pointer is valid only until the next good reply replaces the products, so
// callers must not keep it across a request.
const base::Json* ThemeDetailViewController::productForTag(int tag) const {
    const long long index = static_cast<long long>(tag) - ThemeDetailHorizontalCell::kButtonTagBase;
    if (index < 0 || static_cast<std::size_t>(index) >= themeProducts_.size()) return nullptr;
    return &themeProducts_[static_cast<std::size_t>(index)];
}

void ThemeDetailViewController::shareButtonClicked(ui::Button& sender) {
    // Further presses are ignored until the running request is answered, so there is one share
    // request at a time and shareURL_ cannot change under it.
    if (creatingShare_) return;
    const auto* product = productForTag(sender.tag());
    if (!product) return;
    // Checked before the loading text and the flag are set; returning after that point would leave
    // both in place with no reply to clear them.
    const auto productId = idText(*product, "product_id");
    if (!productId) return;
    // Every press starts from the theme's own link, so it always ends in the pressed page's product.
    shareURL_ = baseShareURL_ ? std::optional<std::string>(*baseShareURL_ + *productId) : std::nullopt;
    UIViewControllerLoading::showLoadingHUDWithText(*this, kCreatingShareText);
    creatingShare_ = true;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const base::Json themeId = themeId_ ? base::Json(*themeId_) : base::Json();
    KvrApi::sharedKvrApi().shareThemeCreateWithThemeId(
        themeId, *productId, [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<ThemeDetailViewController>(weakSelf.lock());
            if (!self) return;
            // Cleared before anything else is done with the reply, so both outcomes allow a new
            // press.
            self->creatingShare_ = false;
            // Only a code-1 reply (which brings data, if only null) is a created share; a refusal without a
            // message is a failure too.
            const bool created = data && !error;
            UIViewControllerLoading::showHUDWithSuccess(*self, created ? kShareCreatedText : kShareFailedText);
            self->p_popShareView();
        });
}

void ThemeDetailViewController::p_popShareView() {
    // The member keeps the share master alive until a target is chosen. Its callback captures this
    // controller weakly, because the controller owns the master and a strong capture would form a
    // cycle.
    shareMaster_ = KVRShareMaster::shareDetialWithCurrentVC(shared_from_this());
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    shareMaster_->onTargetChosen([weakSelf](bool timeline) {
        if (auto self = std::dynamic_pointer_cast<ThemeDetailViewController>(weakSelf.lock())) self->shareTo(timeline);
    });
}

// The content has to be set before the press call that sends it. With no theme link known, the
// home page address is shared instead.
void ThemeDetailViewController::shareTo(bool timeline) {
    if (!shareMaster_) return;
    shareMaster_->shareDetialWithTittle(kShareTitle, kShareDescription, ui::Image::named(kShareImage),
                                        shareURL_.value_or(homePageURL()));
    if (timeline) shareMaster_->circleBtnPressWith(KVRShareMaster::kShareTypeCustom);
    else shareMaster_->friendsBtnPressWith(KVRShareMaster::kShareTypeCustom);
}

void ThemeDetailViewController::detailButtonClicked(ui::Button& sender) {
    const auto* product = productForTag(sender.tag());
    if (!product) return;
    const auto productId = idText(*product, "product_id");
    auto navigation = navigationController();
    // Without a usable id or a navigation controller the press does nothing.
    if (!productId || !navigation) return;
    pushProductPage(*navigation, *productId);
}

// Looks at the controller directly beneath. Above the home screen it pushes the theme list;
// anywhere else it pops, which returns to the list when that opened this page. Together with the
// list's own pop on selection, this keeps lists and theme pages from piling up.
void ThemeDetailViewController::moreButtonClicked() {
    auto navigation = navigationController();
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    const auto here = std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    // The begin() test guards the step back to here - 1, which would be invalid for the bottom
    // controller.
    const bool aboveHome = here != stack.end() && here != stack.begin() &&
                           std::dynamic_pointer_cast<KVRHomeViewController>(*(here - 1)) != nullptr;
    if (!aboveHome) {
        navigation->popViewController(true);
        return;
    }
    auto list = homeScene(ThemeMoreViewController::kStoryboardName, ThemeMoreViewController::kIdentifier);
    if (!list) return;
    // Set before the push, as the push is when it is read.
    list->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(list, true);
}

int ThemeDetailViewController::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(themeProducts_.size());
}

std::shared_ptr<ui::CollectionViewCell> ThemeDetailViewController::cellForItem(ui::CollectionView& collectionView,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ThemeDetailHorizontalCell>(
        collectionView.dequeueReusableCell(ThemeDetailHorizontalCell::kReuseIdentifier, indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    if (!cell || item >= themeProducts_.size()) return cell;
    // Must come before setCellWithDict, whose reload builds a header that copies the delegate into
    // its button actions.
    if (auto self = std::dynamic_pointer_cast<ThemeDetailViewController>(shared_from_this())) {
        cell->setPageDelegate(std::weak_ptr<ThemeDetailPageDelegate>(self));
    }
    cell->setCellWithDict(themeProducts_[item], static_cast<std::int64_t>(item));
    // A reused page may still be scrolled down to the previous product's pictures, so it is put
    // back to its header.
    cell->collectionView()->setContentOffset({0, 0}, false);
    return cell;
}

// Same size as the collection view made in viewDidLoad, so one page fills it; change both
// together.
std::optional<ui::Size> ThemeDetailViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    const auto screen = ui::Screen::main().size();
    return ui::Size{screen.width, screen.height - 64};
}
