/*
 * Runs the user centre: a one-column grid whose rows come from dataList and whose first section
 * carries the user header. A tapped row runs its item's block, and the header's buttons call
 * methods of the screen; both can end in pushScene(), which asks KVRLoginMaster first when the
 * scene is gated. loadViewInfo() runs on every appearance and on a notification, reloading the
 * grid at once and again when the counters arrive in badgeDict. A request tag and the user
 * generation decide whether such an answer still counts.
 */
#include "app/account/MineViewController.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/account/MineCollectionViewCell.h"
#include "app/account/MineHeaderReusableView.h"
#include "app/account/TTAdressTool.h"
#include "app/api/ApiLog.h"
#include "app/account/TTPromotionCodeTool.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRMessageButton.h"
#include "app/kit/TTBarButtons.h"
#include "app/kit/TTSettingArrowItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

// One opener shared by all screens of this class, created on first use and empty until set.
// Returning a reference lets setFeedbackChatOpener() replace it in place.
MineViewController::FeedbackChatOpener& mineFeedbackChatOpener() {
    static MineViewController::FeedbackChatOpener opener;
    return opener;
}

// Runs `method` on the screen while it lives.
std::function<void()> mineWeakAction(const std::shared_ptr<MineViewController>& screen,
                                     void (MineViewController::*method)()) {
    // The screen keeps the button that holds this action, so a strong pointer here would close a
    // cycle and neither would be freed.
    std::weak_ptr<MineViewController> weak = screen;
    return [weak, method] {
        if (auto self = weak.lock()) ((*self).*method)();
    };
}

// Drops the control argument, so a plain function without parameters can serve as the tap handler.
void mineWire(const std::shared_ptr<ui::Button>& button, std::function<void()> action) {
    button->addAction(ui::ControlEvent::TouchUpInside, [action = std::move(action)](ui::Control&) { action(); });
}

} // namespace

// The row looks the opener up at the tap, so one set after the screen was built still takes
// effect.
void MineViewController::setFeedbackChatOpener(FeedbackChatOpener opener) {
    mineFeedbackChatOpener() = std::move(opener);
}

MineViewController::MineViewController() = default;
MineViewController::~MineViewController() = default;

// A user record alone is not enough: its isLogin flag must be set too.
bool MineViewController::isSignedIn() const {
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user<KVRUser>() : nullptr;
    return user && user->isLogin;
}

void MineViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    // Needs the screen to be owned by a shared_ptr already, so this cannot move into the
    // constructor.
    auto self = std::static_pointer_cast<MineViewController>(shared_from_this());

    // Settings on the left, sized to its picture.
    auto settingImage = ui::Image::named("mine_setting_icon");
    // Without the picture the button still gets 22 by 22 points and can be tapped.
    const ui::Size settingSize = settingImage ? settingImage->size() : ui::Size{22, 22};
    auto settingButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, settingSize.width, settingSize.height});
    settingButton->setBackgroundImage(settingImage);
    settingButton->setAccessibilityIdentifier("settingButton");
    mineWire(settingButton, mineWeakAction(self, &MineViewController::settingAction));
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Left, settingButton);
    setRightMessageButton();

    // The observer holds the screen weakly, so a notification that arrives after the screen is
    // gone does nothing.
    loadInfoObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        KVRLoginMaster::kMineLoadViewInfoNotification, nullptr,
        [weak = std::weak_ptr<MineViewController>(self)](const base::Notification&) {
            if (auto strong = weak.lock()) strong->loadViewInfo();
        });

    // Has to come before the grid gets its data source, since the number of sections and rows is
    // read from dataList.
    buildGroups();

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // The gaps between groups come from the spacer item at the head of each section, so the layout
    // itself adds none.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView = ui::CollectionView::create(view()->bounds(), layout);
    collectionView->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    collectionView->setAccessibilityIdentifier("collectionView");
    collectionView->registerCell(MineCollectionViewCell::kReuseIdentifier,
                                 [](const std::string&) { return MineCollectionViewCell::create(); });
    collectionView->registerCell(MineCollectionViewCell::kSpacingReuseIdentifier, [](const std::string&) {
        auto cell = ui::CollectionViewCell::create();
        // Clear, so the grid's grey background shows through as the gap.
        cell->setBackgroundColor(ui::Color::clear());
        return cell;
    });
    // Gives a new header only its starting size; referenceSizeForHeader() works from the grid's
    // width at the time it is asked.
    const double width = view()->bounds().width();
    collectionView->registerSupplementaryView(
        ui::CollectionViewFlowLayout::kSectionHeader, MineHeaderReusableView::kReuseIdentifier,
        [weakSelf = std::weak_ptr<MineViewController>(self),
         width](const std::string&, const std::string&) -> std::shared_ptr<ui::CollectionReusableView> {
            auto header = MineHeaderReusableView::create({0, 0, width, MineHeaderReusableView::heightForWidth(width)});
            // The grid keeps this factory: the screen is held weakly, so grid and screen do not keep each other.
            auto self = weakSelf.lock();
            if (!self) return header;
            // Wired here in the factory, once for each header made. Wiring in
            // viewForSupplementaryElement() instead would run again every time a header is reused.
            mineWire(header->userHeaderButton, mineWeakAction(self, &MineViewController::viewInfoClicked));
            mineWire(header->userMaskButton, mineWeakAction(self, &MineViewController::viewInfoClicked));
            mineWire(header->paymentButton, mineWeakAction(self, &MineViewController::pendingPayment));
            mineWire(header->receivingButton,
                     mineWeakAction(self, &MineViewController::pendingReceivingButtonClicked));
            mineWire(header->commentButton, mineWeakAction(self, &MineViewController::pendingCommentButtonClicked));
            mineWire(header->repairButton, mineWeakAction(self, &MineViewController::pendingRepairButtonClicked));
            return header;
        });
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    view()->addSubview(collectionView);
}

void MineViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    // Every time, not only when loaded: a screen that hid the bar may have left it hidden, and without it the
    // settings and message buttons, and the back button of the next screen, are gone.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    if (collectionView) collectionView->setFrame(view()->bounds());
    loadViewInfo();
}

// Fills dataList from scratch with three groups, so calling it again does not duplicate rows. The
// blocks hold the screen weakly because the screen owns dataList, and a strong pointer in a row
// would keep the screen alive.
void MineViewController::buildGroups() {
    auto self = std::static_pointer_cast<MineViewController>(shared_from_this());
    std::weak_ptr<MineViewController> weak = self;
    auto row = [](const std::string& icon, const std::string& title, std::function<void()> option) {
        auto item = TTSettingArrowItem::itemWithIcon(icon, title, std::nullopt);
        item->option = std::move(option);
        return std::static_pointer_cast<TTSettingItem>(item);
    };
    // Makes a block that opens one scene. The names are captured by value, since the block runs
    // long after this method has returned.
    auto scene = [weak](std::string storyboard, std::string identifier, bool gated) {
        return [weak, storyboard = std::move(storyboard), identifier = std::move(identifier), gated] {
            if (auto strong = weak.lock()) strong->pushScene(storyboard, identifier, gated);
        };
    };
    dataList.clear();
    TTSettingGroup first;
    first.items.push_back(row("mine_promotion_code_item", "代金券", [weak] {
        if (auto strong = weak.lock()) TTPromotionCodeTool::sharedtool().goMyPromotionCodeActionViewController(strong);
    }));
    first.items.push_back(row("mine_share_gift_item", "分享得好礼", scene(kMineSubStoryboard, kShareGiftIdentifier, false)));
    first.items.push_back(
        row("mine_invite_code_item", "输入邀请码", scene(kMineSubStoryboard, kInvitationIdentifier, false)));
    first.items.push_back(row("mine_flow_item", "我的流量", scene(kMineSubStoryboard, kFlowIdentifier, true)));
    TTSettingGroup second;
    second.items.push_back(
        row("mine_optometry", "验光单管理", scene(kOptometryStoryboard, kOptometryIdentifier, true)));
    second.items.push_back(row("mine_location", "地址管理", [weak] {
        auto strong = weak.lock();
        if (!strong) return;
        // The answer may come after the user has gone through sign-in, so the screen is locked
        // anew and may be gone by then. Without a sign-in nothing opens.
        KVRLoginMaster::executionWithCurrentVC(strong, [weak](bool isLogin) {
            auto screen = weak.lock();
            if (!screen || !isLogin) return;
            TTAdressTool::sharedAdressTool().goManageAddressActionViewController(screen);
        });
    }));
    TTSettingGroup third;
    third.items.push_back(row("mine_feedback_item", "意见反馈", [weak] {
        auto strong = weak.lock();
        if (!strong) return;
        // With no opener set the tap does nothing.
        if (const auto& opener = mineFeedbackChatOpener()) opener(kFeedbackChatter, kFeedbackTitle, strong);
    }));
    dataList.push_back(std::move(first));
    dataList.push_back(std::move(second));
    dataList.push_back(std::move(third));
}

// Opens a scene above this screen, at once or, when gated, only after KVRLoginMaster reports a
// signed-in user.
void MineViewController::pushScene(const std::string& storyboardName, const std::string& identifier, bool gated) {
    auto self = std::static_pointer_cast<MineViewController>(shared_from_this());
    // Copies both names, as a gated push can run after this call has ended. The screen is a
    // parameter rather than a capture, so a pending sign-in does not keep it alive.
    auto push = [storyboardName, identifier](const std::shared_ptr<MineViewController>& screen) {
        auto navigation = screen->navigationController();
        auto storyboard = ui::Storyboard::named(storyboardName);
        // An unknown storyboard and an unknown identifier both end in a null screen and take the
        // logging path below.
        auto next = storyboard ? storyboard->instantiate(identifier) : nullptr;
        if (!next) {
            // A missing registration shows in the log, not as an empty screen.
            ApiLog::write(
                base::LogLine("scene not registered:").ownWords(storyboardName).words("/").ownWords(identifier));
            return;
        }
        if (!navigation) return;
        // Set before the push, so that the tab bar is already due to hide when the transition
        // starts.
        next->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(next, true);
    };
    if (!gated) {
        push(self);
        return;
    }
    std::weak_ptr<MineViewController> weak = self;
    KVRLoginMaster::executionWithCurrentVC(self, [weak, push](bool isLogin) {
        auto screen = weak.lock();
        if (screen && isLogin) push(screen);
    });
}

void MineViewController::loadViewInfo() {
    // The header shows whoever is signed in now (or the sign-in prompt), and nobody's counters when nobody is.
    if (!isSignedIn()) badgeDict.reset();
    // Shows the name and avatar without waiting for the network; the callback reloads once more
    // for the counters.
    if (collectionView) collectionView->reloadData();
    // Only the latest request counts. If two calls get tags 1 and 2, the answer to the first finds
    // 2 in badgeRequestTag_ and is dropped, even if it arrives last.
    const std::uint64_t tag = ++badgeRequestTag_;
    auto delegate = AppDelegate::appDelegate();
    // Remembers which user the request is made for; the callback compares it with the generation
    // at that time.
    const std::uint64_t generation = delegate ? delegate->userGeneration() : 0;
    std::weak_ptr<MineViewController> weak = std::static_pointer_cast<MineViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getMineOrderBadgeWithCallback(
        [weak, tag, generation](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weak.lock();
            if (!self || tag != self->badgeRequestTag_) return;
            // A failed or malformed answer leaves badgeDict as it is.
            if (error || !data || !data->is_object()) return;
            // Counters asked for one user never show for another, nor for nobody.
            auto app = AppDelegate::appDelegate();
            if (!app || app->userGeneration() != generation || !self->isSignedIn()) return;
            self->badgeDict = data;
            if (self->collectionView) self->collectionView->reloadData();
        });
}

// Signed in, this opens the user's details, ungated because the check has just been made.
// Otherwise it starts the sign-in.
void MineViewController::viewInfoClicked() {
    auto self = std::static_pointer_cast<MineViewController>(shared_from_this());
    if (isSignedIn()) {
        pushScene(kStoryboardName, kUserInfoIdentifier, false);
        return;
    }
    std::weak_ptr<MineViewController> weak = self;
    KVRLoginMaster::executionWithCurrentVC(self, [weak](bool isLogin) {
        auto screen = weak.lock();
        // Reloading makes the grid ask for its header again, which switches it from the prompt to
        // the user's name.
        if (screen && isLogin && screen->collectionView) screen->collectionView->reloadData();
    });
}

// The four order screens are gated, so a signed-out user goes through sign-in first and then lands
// on the screen asked for.
void MineViewController::pendingPayment() { pushScene(kPendingPaymentStoryboard, kPendingPaymentIdentifier, true); }
void MineViewController::pendingReceivingButtonClicked() {
    pushScene(kPendingPaymentStoryboard, kWaitReceivingIdentifier, true);
}
void MineViewController::pendingCommentButtonClicked() { pushScene(kStoryboardName, kWaitCommentIdentifier, true); }
void MineViewController::pendingRepairButtonClicked() { pushScene(kStoryboardName, kAfterMarketIdentifier, true); }
// Not gated: settings open without a sign-in.
void MineViewController::settingAction() { pushScene(kStoryboardName, kSettingIdentifier, false); }
void MineViewController::messageAction() { goMessageCenterAction(); }

// --- Grid

int MineViewController::numberOfSections(ui::CollectionView&) { return static_cast<int>(dataList.size()); }

// One more than the group's rows, because item 0 is the spacer. The first group's 4 rows give 5
// items; a section out of range gives 0.
int MineViewController::numberOfItems(ui::CollectionView&, int section) {
    if (section < 0 || section >= static_cast<int>(dataList.size())) return 0;
    return static_cast<int>(dataList[static_cast<std::size_t>(section)].items.size()) + 1;
}

std::shared_ptr<ui::CollectionViewCell> MineViewController::cellForItem(ui::CollectionView& grid,
                                                                        const ui::IndexPath& indexPath) {
    if (indexPath.item() == 0) {
        return grid.dequeueReusableCell(MineCollectionViewCell::kSpacingReuseIdentifier, indexPath);
    }
    auto cell = std::dynamic_pointer_cast<MineCollectionViewCell>(
        grid.dequeueReusableCell(MineCollectionViewCell::kReuseIdentifier, indexPath));
    if (!cell || indexPath.section < 0 || indexPath.section >= static_cast<int>(dataList.size())) return cell;
    const auto& items = dataList[static_cast<std::size_t>(indexPath.section)].items;
    // Shifts past the spacer, so item 3 shows items[2]. A negative item number wraps to a huge
    // unsigned value and is caught by the range check below.
    const auto index = static_cast<std::size_t>(indexPath.item() - 1);
    if (index >= items.size()) return cell;
    cell->setCellWithItem(*items[index]);
    // The last row of a group has no separator: with 4 rows, index 3 hides it. Set on each pass,
    // because a reused cell may come from another position.
    cell->lineView->setHidden(index + 1 == items.size());
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> MineViewController::viewForSupplementaryElement(
    ui::CollectionView& grid, const std::string& kind, const ui::IndexPath& indexPath) {
    // Only the section header is registered; another kind, such as a footer, gets no view.
    if (kind != ui::CollectionViewFlowLayout::kSectionHeader) return nullptr;
    auto header = std::dynamic_pointer_cast<MineHeaderReusableView>(
        grid.dequeueReusableSupplementaryView(kind, MineHeaderReusableView::kReuseIdentifier, indexPath));
    if (!header) return header;
    // Filled each time the grid asks, which is why reloadData() is enough to refresh user and
    // counters.
    header->loadUserInfoView();
    header->p_updateBadgeWithDict(badgeDict.get());
    return header;
}

std::optional<ui::Size> MineViewController::sizeForItem(ui::CollectionView& grid, const ui::IndexPath& indexPath) {
    // Items take the full width, which keeps the grid to one column.
    return ui::Size{grid.bounds().width(), indexPath.item() == 0 ? kSpacerHeight : kRowHeight};
}

std::optional<ui::Size> MineViewController::referenceSizeForHeader(ui::CollectionView& grid, int section) {
    const double width = grid.bounds().width();
    // Only the first section shows the header; the others get zero height.
    return ui::Size{width, section == 0 ? MineHeaderReusableView::heightForWidth(width) : 0};
}

std::optional<ui::Size> MineViewController::referenceSizeForFooter(ui::CollectionView&, int) {
    return ui::Size{0, 0};
}

void MineViewController::didSelectItem(ui::CollectionView& grid, const ui::IndexPath& indexPath) {
    // Clears the selection straight away, for the spacer as well, so no row stays marked when the
    // user comes back.
    grid.deselectItem(indexPath, false);
    if (indexPath.item() == 0 || indexPath.section < 0 || indexPath.section >= static_cast<int>(dataList.size())) {
        return;
    }
    const auto& items = dataList[static_cast<std::size_t>(indexPath.section)].items;
    const auto index = static_cast<std::size_t>(indexPath.item() - 1);
    if (index >= items.size()) return;
    auto item = items[index];
    if (item->option) {
        auto option = item->option; // the block may rebuild the rows
        option();
    }
}

// viewWillAppear() sets the same frame, but the bounds can still change after it. The comparison
// leaves the grid alone when they have not.
void MineViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // The grid follows the screen's size, which the tab bar settles after loading.
    if (collectionView && collectionView->frame() != view()->bounds()) collectionView->setFrame(view()->bounds());
}
