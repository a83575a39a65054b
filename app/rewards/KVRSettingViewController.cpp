/*
 * Builds a fixed table of setting rows and a log-in/log-out button, and rebuilds both from the
 * current user and the picture cache's size. The rows live in `dataList`, one group per section,
 * and the table callbacks read from it. Cleaning the cache, logging in and logging out all finish
 * later in a callback, and their successful ends lead back to refreshView. Those callbacks hold
 * the screen weakly and do nothing once it is gone.
 */
#include "app/rewards/KVRSettingViewController.h"

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRUser.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTSettingArrowItem.h"
#include "app/kit/TTSettingLabelItem.h"
#include "app/kit/UIImageColor.h"
#include "app/rewards/KVRAboutUsViewController.h"
#include "app/rewards/KVRContactViewController.h"
#include "app/rewards/KVRUserUpdate.h"
#include "app/rewards/TTSettingCell.h"
#include "app/rewards/TTSettingGroups.h"
#include "platform/base/Dispatch.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

std::string KVRSettingViewController::cacheSizeText(std::uintmax_t bytes) { return std::to_string(bytes >> 20) + "M"; }

void KVRSettingViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    setBackButton();
    // The table has to exist before the reload below; the groups are appended, so the order of
    // these calls is the order of the sections.
    initUI();
    addGroup0();
    addGroup1();
    if (auto table = tableView.lock()) table->reloadData();
}

void KVRSettingViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    // The contact and about pages hide the bar; back here the screen needs it for its way back.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRSettingViewController::initUI() {
    auto root = view();
    root->setBackgroundColor(ui::Color::white());
    const double width = root->bounds().width();
    auto table = ui::TableView::create({0, 0, width, kTableHeight}, ui::TableViewStyle::Grouped);
    table->setAccessibilityIdentifier("tableView");
    table->setScrollEnabled(false);
    table->setRowHeight(kRowHeight);
    auto self = std::static_pointer_cast<KVRSettingViewController>(shared_from_this());
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    root->addSubview(table);
    // The view tree owns the table and the button; the members are weak, so other methods lock
    // them and skip the work when they are gone.
    tableView = table;

    // Centred below the table: on a view 320 wide the left edge is (320 - 160) / 2 = 80 and the
    // top is 214 + 90 = 304. viewDidLayoutSubviews repeats this sum, so change both together.
    auto button = ui::Button::create(ui::ButtonType::Custom, {(width - 160) / 2, kTableHeight + kButtonGap, 160, 40});
    button->setAccessibilityIdentifier("logoutButton");
    button->setCornerRadius(5);
    button->setClipsToBounds(true);
    button->setBackgroundImage(UIImageColor::imageWithColor(ui::Color::red()));
    button->setTitleColor(ui::Color::white());
    // The button belongs to the screen's own view, so a strong capture in its action would keep
    // the screen alive in a cycle.
    std::weak_ptr<KVRSettingViewController> weak = self;
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = weak.lock()) strong->logoutAction();
    });
    root->addSubview(button);
    logoutButton = button;
    updateButtonTitle();
}

void KVRSettingViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    if (auto table = tableView.lock()) table->setFrame({0, 0, width, kTableHeight});
    if (auto button = logoutButton.lock()) button->setFrame({(width - 160) / 2, kTableHeight + kButtonGap, 160, 40});
}

void KVRSettingViewController::addGroup0() {
    TTSettingGroup group;
    group.items.push_back(TTSettingArrowItem::itemWithIcon(
        "mine_contractUs_item", KVRContactViewController::kTitle,
        TTViewControllerClass::of<KVRContactViewController>("KVRContactViewController")));
    group.items.push_back(TTSettingArrowItem::itemWithIcon(
        "mine_about_item", KVRAboutUsViewController::kTitle,
        TTViewControllerClass::of<KVRAboutUsViewController>("KVRAboutUsViewController")));
    dataList.push_back(std::move(group));
}

void KVRSettingViewController::addGroup1() {
    auto cache = TTSettingItem::itemWithIcon<TTSettingLabelItem>(std::string("mine_clear_cache_item"), kCacheRowTitle);
    // The size is read once, when the row is built; the text stays as it is until refreshView
    // builds a new row.
    cache->setText(cacheSizeText(net::ImageLoader::shared().diskCacheSize()));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // `dataList` owns this item, and the screen owns `dataList`, so the closure holds the screen
    // weakly to avoid a cycle.
    cache->option = [weak] {
        if (auto self = std::dynamic_pointer_cast<KVRSettingViewController>(weak.lock())) self->clearCacheAction();
    };
    TTSettingGroup group;
    group.items.push_back(cache);
    dataList.push_back(std::move(group));
}

void KVRSettingViewController::refreshView() {
    // The two calls below append, so without clearing first each refresh would add the same two
    // sections again.
    dataList.clear();
    addGroup0();
    addGroup1();
    if (auto table = tableView.lock()) table->reloadData();
    updateButtonTitle();
}

void KVRSettingViewController::updateButtonTitle() {
    if (auto button = logoutButton.lock()) button->setTitle(hasBeenLogin() ? "退出登录" : "去登录");
}

// Having no current user counts as being logged out, just like a guest whose `isLogin` is false.
bool KVRSettingViewController::hasBeenLogin() const {
    auto user = KVRUserUpdate::currentUser();
    return user && user->isLogin;
}

// --- Table

int KVRSettingViewController::numberOfSections(ui::TableView&) { return static_cast<int>(dataList.size()); }

int KVRSettingViewController::numberOfRows(ui::TableView&, int section) {
    return TTSettingGroups::rowCount(dataList, section);
}

std::shared_ptr<ui::TableViewCell> KVRSettingViewController::cellForRow(ui::TableView& table,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = TTSettingCell::cellWithTableView(table);
    cell->setItem(TTSettingGroups::itemAt(dataList, indexPath));
    return cell;
}

std::optional<double> KVRSettingViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> KVRSettingViewController::heightForHeader(ui::TableView&, int) { return 0.1; }

void KVRSettingViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    TTSettingTapRules rules;
    rules.followLabelArrowRows = true;
    rules.hidesBottomBarWhenPushed = true;
    // This local keeps the navigation controller alive while performTap uses the raw pointer,
    // which is null when the screen is in no navigation stack.
    auto navigation = navigationController();
    TTSettingItem::performTap(TTSettingGroups::itemAt(dataList, indexPath), table, indexPath, navigation.get(), rules);
}

// --- Cache

void KVRSettingViewController::clearCacheAction() {
    auto& loader = net::ImageLoader::shared();
    // Below the threshold the row reads "0M", so the tap only reports an empty cache. At exactly
    // 1,048,576 bytes, shown as "1M", the cleaning runs.
    if (loader.diskCacheSize() < kCleanThreshold) {
        showToast(std::string("已清空"));
        return;
    }
    showLoadingViewWithMessage(std::string("清除中"));
    loader.cleanDisk();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    base::dispatch::after(kCleanRefreshDelay, [weak] {
        auto self = std::dynamic_pointer_cast<KVRSettingViewController>(weak.lock());
        if (!self) return;
        // Reads the size again, so the row shows what the cache holds at this moment, two seconds
        // after the cleaning was started.
        self->refreshView();
        self->hideLoadingView();
        self->showToast(std::string("清除完成"));
    });
}

// --- Log-in and log-out

void KVRSettingViewController::logoutAction() {
    auto self = std::static_pointer_cast<KVRSettingViewController>(shared_from_this());
    if (hasBeenLogin()) {
        logoutActionfromNetwork();
        return;
    }
    std::weak_ptr<KVRSettingViewController> weak = self;
    KVRLoginMaster::executionWithCurrentVC(self, [weak](bool isLogin) {
        auto screen = weak.lock();
        // A login that did not succeed leaves the rows and the title untouched.
        if (screen && isLogin) screen->refreshView();
    });
}

void KVRSettingViewController::logoutActionfromNetwork() {
    // Taps made while a request is under way are ignored. Both callbacks reset the flag before
    // anything else they do to the screen, so a refused or failed log-out can be tried again.
    if (loggingOut_) return;
    loggingOut_ = true;
    showLoadingView();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Both callbacks copy this small helper, so the pending request holds only a weak pointer to
    // the screen.
    auto screen = [weak] { return std::dynamic_pointer_cast<KVRSettingViewController>(weak.lock()); };
    APIClient::sharedClient().requestLogout(
        KVRUserUpdate::kDetailPath, {{"access_token", "0"}},
        [screen](const net::HttpTask*, const base::Json& reply) {
            auto self = screen();
            if (!self) return;
            self->loggingOut_ = false;
            self->hideLoadingView();
            // Only a guest from the server ends the member's session.
            const base::Json* data = KVRUserUpdate::userData(reply);
            auto delegate = AppDelegate::appDelegate();
            // Leaving here, before any user data is removed, keeps the member signed in when the
            // reply carries no user.
            if (!data || !delegate) {
                self->showToast(std::string("退出失败"));
                return;
            }
            auto guest = KVRUser::userWithDict(*data);
            // Set by hand, whatever the reply says, because hasBeenLogin and the button's title
            // depend on this flag.
            guest->isLogin = false;
            // The member's own files go even when the server hands the same id back.
            AppDelegate::removeUserData();
            delegate->setUser(guest);
            // Always, so the member's chat account is signed out even when the guest has none of its own.
            TTInstantMessage::sharedInstantMessage().easeMobLoginWithUserName(guest->userIMID.value_or(""),
                                                                              guest->userIMPassword.value_or(""));
            self->showToast(std::string("退出成功"));
            // Runs after the guest has become the current user; earlier, the button would still
            // offer to log out.
            self->refreshView();
            self->backAction();
        },
        [screen](const net::HttpTask*, const net::HttpError&) {
            auto self = screen();
            if (!self) return;
            self->loggingOut_ = false;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}
