/*
 * Runs the traffic wallet screen: it builds its views in code, fills them from server replies and
 * leads to sharing, extraction, history and the earning guide. Loading sends two requests to the
 * same path, one for the balance, calendar and guide address, the other for the table's task rows.
 * Wallet and sign-in replies share applyCalendar and applyFixedRows, and the text of checkLabel
 * doubles as the signed-in state. A tapped task is kept in flowFunction, from which the later
 * share steps take their address and ID. Reply handlers hold the screen weakly and do nothing once
 * it is gone.
 */
#include "app/rewards/KVRMineFlowViewController.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/api/records/KVRCheck.h"
#include "app/api/records/KVRFlowTable.h"
#include "app/api/records/KVRMyWallet.h"
#include "app/api/records/KVRflowFunction.h"
#include "app/rewards/KVRExtractFlowViewController.h"
#include "app/rewards/KVRHowToGetFlowViewController.h"
#include "app/rewards/KVRRewardShare.h"
#include "app/rewards/compareMethod.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

namespace {

constexpr const char* kOrderStoryboard = "MyOrder";
constexpr const char* kOrderIdentifier = "MyOrderController";
constexpr const char* kHistoryIdentifier = "KVRFlowDetailViewController";
const ui::Color kWalletRed = ui::Color::fromRGB255(201, 0, 0);
const ui::Color kWalletGrey = ui::Color::fromRGB255(134, 134, 134);
const ui::Color kWalletBackground = ui::Color::fromRGB255(240, 240, 240);
constexpr double kWalletHeaderHeight = 150;
constexpr double kWalletSignHeight = 56;
constexpr double kWalletCalendarHeight = 74;
constexpr double kWalletTasksHeaderHeight = 40;
constexpr double kWalletGap = 10;

// The resulting text is also passed on as data: extractFlow hands it to the extraction screen with
// its unit, so a balance of 120 arrives there as "120M".
std::string walletMB(std::int64_t flow) { return std::to_string(flow) + "M"; }

std::string walletTodayText(std::int64_t todayFlow) { return "今天签到可领" + std::to_string(todayFlow) + "M流量"; }

// Labels start centred, and callers that want left alignment change it afterwards. An empty
// identifier leaves the accessibility identifier unset.
std::shared_ptr<ui::Label> walletLabel(const ui::Rect& frame, const ui::Font& font, const ui::Color& colour,
                                       const std::string& identifier) {
    auto label = ui::Label::create(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(ui::TextAlignment::Center);
    if (!identifier.empty()) label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

KVRMineFlowViewController::KVRMineFlowViewController() = default;

KVRMineFlowViewController::~KVRMineFlowViewController() = default;

void KVRMineFlowViewController::setHomeRouteValue(const std::string& setter, const std::string& value) {
    // Other setter names are ignored. The flag is read only after a wallet reply has been applied,
    // so setting it before the screen loads is enough to get the automatic sign-in.
    if (setter == "setSignUp") signUp = base::boolValue(value);
}

void KVRMineFlowViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    // Allows one automatic sign-in. The wallet reply that starts it clears the flag, so later
    // balance refreshes do not sign in again.
    first = true;
    setBackButton();
    // Must come before the loop and the requests: it fills the buttons list, and the reply
    // handlers write straight into the labels and the table it creates.
    buildViews();
    for (const auto& button : buttons) {
        button->setCornerRadius(3);
        button->setBorderWidth(1);
        button->setBorderColor(kWalletRed);
    }
    loadWallet();
    loadTable();
    setTitle(kTitle);
    tableView->setRowHeight(KVRTrafficDetailTableViewCell::kRowHeight);
    tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView->registerCell(KVRTrafficDetailTableViewCell::kReuseIdentifier, [](const std::string& identifier) {
        return KVRTrafficDetailTableViewCell::create(identifier);
    });
    // The notification centre holds the block, so a strong reference in it would keep a closed
    // screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    refreshObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kFlowRefreshNotification, nullptr, [weak](const base::Notification& notification) {
            if (auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock())) {
                self->flowRefresh(notification);
            }
        });
}

void KVRMineFlowViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    // The bar's visibility belongs to the navigation controller, so a screen that hid it would
    // otherwise leave it hidden here.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRMineFlowViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(kWalletBackground);
    const double width = root->bounds().width();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Turns a method of this class into a touch handler. The views own the handlers and the screen
    // owns the views, so the handler locks a weak reference instead of forming a cycle.
    const auto action = [weak](void (KVRMineFlowViewController::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock())) ((*self).*method)();
        };
    };
    // Each button made here also joins the buttons list, from which viewDidLoad gives it its red
    // border and rounded corners.
    const auto borderedButton = [&](const ui::Rect& frame, const std::string& title, const std::string& identifier,
                                    void (KVRMineFlowViewController::*method)()) {
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        button->setTitle(title);
        button->setTitleColor(kWalletRed);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        button->setAccessibilityIdentifier(identifier);
        button->addAction(ui::ControlEvent::TouchUpInside, action(method));
        buttons.push_back(button);
        return button;
    };

    // The balance with the way to extraction and history.
    headerView_ = ui::View::create({0, 0, width, kWalletHeaderHeight});
    headerView_->setBackgroundColor(ui::Color::white());
    auto balanceCaption = walletLabel({0, 14, width, 18}, ui::Font::systemFont(13), kWalletGrey, "");
    balanceCaption->setText("我的流量");
    headerView_->addSubview(balanceCaption);
    myFlowLabel = walletLabel({0, 36, width, 50}, ui::Font::boldSystemFont(40), kWalletRed, "myFlowLabel");
    headerView_->addSubview(myFlowLabel);
    // The two 120-point buttons sit around the centre with 20 points between them: at a width of
    // 320 they span 30 to 150 and 170 to 290.
    headerView_->addSubview(borderedButton({width / 2 - 130, 100, 120, 34}, "提取流量", "extractFlow",
                                           &KVRMineFlowViewController::extractFlow));
    headerView_->addSubview(borderedButton({width / 2 + 10, 100, 120, 34}, "流量明细", "flowDetail",
                                           &KVRMineFlowViewController::flowDetail));
    root->addSubview(headerView_);

    // Today's sign-in.
    signView_ = ui::View::create({0, kWalletHeaderHeight + kWalletGap, width, kWalletSignHeight});
    signView_->setBackgroundColor(ui::Color::white());
    // The width leaves room for the button on the right: at 320 points the label ends at 205 and
    // the button starts at 215.
    todayFlowLabel = walletLabel({15, 0, width - 130, kWalletSignHeight}, ui::Font::systemFont(15),
                                 ui::Color::fromRGB255(51, 51, 51), "todayFlowLabel");
    todayFlowLabel->setTextAlignment(ui::TextAlignment::Left);
    signView_->addSubview(todayFlowLabel);
    checkButton = ui::Button::create(ui::ButtonType::Custom, {width - 15 - 90, 11, 90, 34});
    checkButton->setBackgroundColor(kWalletRed);
    checkButton->setCornerRadius(17);
    checkButton->setAccessibilityIdentifier("checkButton");
    checkButton->addAction(ui::ControlEvent::TouchUpInside, action(&KVRMineFlowViewController::signInClick));
    checkLabel = walletLabel({0, 0, 90, 34}, ui::Font::systemFont(15), ui::Color::white(), "checkLabel");
    checkLabel->setText(kSignInText);
    // The label covers the whole button, so it must let touches through or the button would not
    // receive them.
    checkLabel->setUserInteractionEnabled(false);
    checkButton->addSubview(checkLabel);
    signView_->addSubview(checkButton);
    root->addSubview(signView_);

    // The calendar: yesterday, today and the days ahead.
    calendarView_ = ui::View::create({0, signView_->frame().maxY() + 1, width, kWalletCalendarHeight});
    calendarView_->setBackgroundColor(ui::Color::white());
    const double column = width / kCalendarColumns;
    // The three lists grow together, so one index means the same day in each of them;
    // applyCalendar depends on this.
    for (int i = 0; i < kCalendarColumns; ++i) {
        const double left = column * i;
        auto month = walletLabel({left, 8, column, 14}, ui::Font::systemFont(11), kWalletGrey, "monthLabels");
        auto day = walletLabel({left, 24, column, 22}, ui::Font::systemFont(17), ui::Color::fromRGB255(51, 51, 51),
                               "dayLabels");
        // Centres the 18-point mark in its column: in a column 64 points wide it starts 23 points
        // from the left edge.
        auto mark = ui::ImageView::create({left + (column - 18) / 2, 49, 18, 18});
        mark->setAccessibilityIdentifier("imageViews");
        calendarView_->addSubview(month);
        calendarView_->addSubview(day);
        calendarView_->addSubview(mark);
        monthLabels.push_back(month);
        dayLabels.push_back(day);
        imageViews.push_back(mark);
    }
    root->addSubview(calendarView_);

    // The earning tasks.
    tasksHeader_ = ui::View::create({0, calendarView_->frame().maxY() + kWalletGap, width, kWalletTasksHeaderHeight});
    tasksHeader_->setBackgroundColor(ui::Color::white());
    auto tasksTitle = walletLabel({15, 0, width - 140, kWalletTasksHeaderHeight}, ui::Font::boldSystemFont(15),
                                  ui::Color::fromRGB255(51, 51, 51), "");
    tasksTitle->setTextAlignment(ui::TextAlignment::Left);
    tasksTitle->setText("赚取更多流量");
    tasksHeader_->addSubview(tasksTitle);
    tasksHeader_->addSubview(borderedButton({width - 15 - 100, 7, 100, 26}, "如何赚流量", "howToGetFlow",
                                            &KVRMineFlowViewController::howToGetFlow));
    root->addSubview(tasksHeader_);

    tableView = ui::TableView::create();
    tableView->setBackgroundColor(ui::Color::white());
    tableView->setAccessibilityIdentifier("tableView");
    // One cast pointer supplies both table roles. The table gets weak references, since the screen
    // owns the table, and shared_from_this requires that the screen is already held by a shared
    // pointer.
    auto me = std::dynamic_pointer_cast<KVRMineFlowViewController>(shared_from_this());
    tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    root->addSubview(tableView);
    layoutViews();
}

void KVRMineFlowViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // Layout may run before buildViews has finished. The table is created after tasksHeader_, so
    // testing the table covers both views that layoutViews uses.
    if (tableView) layoutViews();
}

void KVRMineFlowViewController::layoutViews() {
    const ui::Rect bounds = view()->bounds();
    // The sections above have fixed heights: the balance ends at 150, sign-in spans 160 to 216,
    // the calendar 217 to 291 and the tasks header 301 to 341, so the table starts at 342.
    const double top = tasksHeader_->frame().maxY() + 1;
    // On a view shorter than that the height becomes zero instead of negative.
    tableView->setFrame({0, top, bounds.width(), std::max(0.0, bounds.height() - top)});
}

// --- Wallet replies.

void KVRMineFlowViewController::loadWallet() {
    // Numbers the request so that its reply can be matched. If request 1 is answered after request
    // 2 went out, it compares 1 with a counter of 2 and is dropped.
    const std::uint64_t request = ++walletRequest_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(*this, "version_three/my_wallet", base::Json::object(),
                                      [weak, request](const base::Json& data) {
                                          auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock());
                                          // A reload asked for later holds the newer balance.
                                          if (!self || request != self->walletRequest_) return;
                                          if (!self->applyWallet(data)) {
                                              self->showToast(kLoadFailedText);
                                              return;
                                          }
                                          // Checked after applyWallet on purpose: when the
                                          // calendar already marks today, checkLabel shows the
                                          // signed-in text and signInClick returns without sending
                                          // anything.
                                          if (self->signUp && self->first) {
                                              self->first = false;
                                              self->signInClick();
                                          }
                                      });
}

void KVRMineFlowViewController::loadTable() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Uses the client directly, so the reply arrives whole and its code is checked here. A failed
    // request, a code other than 1 or data that is not an object leaves the rows as they were,
    // with no message.
    APIClient::sharedClient().request(
        "version_three/my_wallet", base::Json::object(),
        [weak](const net::HttpTask*, const base::Json& reply) {
            auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock());
            if (!self) return;
            const auto response = Response::responseWithDict(reply);
            if (response->code != 1 || !response->data || !response->data->is_object()) return;
            const auto wallet = KVRMyWallet::myWalletWithDictionary(*response->data);
            // A valid reply without a task list empties the table.
            self->traffics = wallet->flowFunction.value_or(std::vector<std::shared_ptr<KVRflowFunction>>{});
            self->tableView->reloadData();
        },
        [](const net::HttpTask*, const net::HttpError&) {});
}

// Updates the balance, today's text and the calendar, but does not fetch the table's rows again.
// The content of the notification is not used.
void KVRMineFlowViewController::flowRefresh(const base::Notification&) { loadWallet(); }

bool KVRMineFlowViewController::applyWallet(const base::Json& data) {
    // The only case that returns false, and it comes before any view is touched, so callers can
    // decide what to show instead.
    if (!data.is_object()) return false;
    const auto wallet = KVRMyWallet::myWalletWithDictionary(data);
    myFlowLabel->setText(walletMB(wallet->flow));
    todayFlowLabel->setText(walletTodayText(wallet->todayFlow));
    // Replaced by each applied reply; howToGetFlow ignores taps while the address is absent or
    // empty.
    flowUrl = wallet->flowMethod;
    // Both lists are optional, and a missing one leaves the calendar or the fixed rows as they
    // stand.
    if (wallet->flowTable) applyCalendar(*wallet->flowTable);
    if (wallet->flowFunction) applyFixedRows(*wallet->flowFunction, true);
    return true;
}

// Turns the reply's days into sortable records, skipping null entries. The order matters because
// applyCalendar gives positions a meaning: 0 is yesterday and 1 is today.
std::vector<std::shared_ptr<compareMethod>> KVRMineFlowViewController::calendarRecords(
    const std::vector<std::shared_ptr<KVRFlowTable>>& days) {
    std::vector<std::shared_ptr<compareMethod>> records;
    for (const auto& day : days) {
        if (!day) continue;
        char time[64];
        // The time travels as text with six decimals, so 86400000 becomes "86400000.000000", which
        // monthAndDay reads back as a number.
        std::snprintf(time, sizeof time, "%f", day->index);
        records.push_back(compareMethod::compareMethodWithTime(time, day->isChecked ? "1" : "0"));
    }
    // A stable sort keeps days that compare equal in the order of the reply.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a->compareMethodWith(*b) < 0; });
    return records;
}

std::pair<std::string, std::string> KVRMineFlowViewController::monthAndDay(const std::string& timeText) {
    // The text counts milliseconds while the formatter takes seconds. For "86400000" that gives
    // 86400 seconds, "1-2" in UTC, and so the pair "1" and "2".
    const double seconds = base::doubleValue(timeText) / 1000;
    const std::string date = base::formatDate(seconds, "M-d");
    const auto dash = date.find('-');
    // Without a dash the whole text is returned as the month and the day stays empty.
    if (dash == std::string::npos) return {date, ""};
    return {date.substr(0, dash), date.substr(dash + 1)};
}

void KVRMineFlowViewController::applyCalendar(const std::vector<std::shared_ptr<KVRFlowTable>>& days) {
    const auto records = calendarRecords(days);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Days beyond the built columns are dropped; with fewer days the remaining columns keep
        // their present texts.
        if (i >= monthLabels.size() || i >= dayLabels.size()) break;
        const auto [month, day] = monthAndDay(records[i]->time);
        monthLabels[i]->setText(month + "月");
        dayLabels[i]->setText(day);
        // Only yesterday and today carry the mark.
        if (i < 2 && records[i]->isCheck == "1") {
            if (i < imageViews.size()) imageViews[i]->setImage(ui::Image::named(kSignedInImage));
            // A mark on today also switches the button to its signed-in look, which stops further
            // sign-ins from signInClick.
            if (i == 1) showSignedIn();
        }
    }
}

// Matches tasks to fixed rows by position. Wallet replies pass true for captions and rewrite the
// texts; the sign-in reply passes false and changes only whether the buttons can be used.
void KVRMineFlowViewController::applyFixedRows(const std::vector<std::shared_ptr<KVRflowFunction>>& tasks,
                                               bool captions) {
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const auto& task = tasks[i];
        // A null task still uses up its position, so the tasks after it stay matched to their own
        // rows.
        if (!task) continue;
        if (captions) {
            // Each list is checked against its own size, because nothing here ties their lengths
            // together.
            if (i < moreFlowTitles.size()) moreFlowTitles[i]->setText(task->title.value_or(""));
            if (i < moreFlowDetails.size()) moreFlowDetails[i]->setText(task->name.value_or(""));
            if (i < moreFlowButtons.size()) moreFlowButtons[i]->setTitle(task->actionText.value_or(""));
        }
        if (i < functionButtons.size()) {
            if (!task->isClick) functionButtons[i]->setBackgroundColor(ui::Color::lightGray());
            functionButtons[i]->setUserInteractionEnabled(task->isClick);
        }
    }
}

// --- Sign-in.

void KVRMineFlowViewController::showSignedIn() {
    // This text is more than display: signInClick compares it with kSignedInText to decide whether
    // a request may go out.
    checkLabel->setText(kSignedInText);
    checkButton->setBackgroundColor(ui::Color::fromRGB255(204, 204, 204));
}

void KVRMineFlowViewController::signInClick() {
    // Signed in already, or a sign-in on its way: nothing more goes out.
    if (checkLabel->text() == kSignedInText || signingIn_) return;
    // Set before the request leaves, so a second tap is turned away while the first is pending.
    // Both the reply and the failure handler clear it, which lets a failed attempt be repeated.
    signingIn_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(
        *this, "version_three/check", base::Json::object(),
        [weak](const std::shared_ptr<Response>& response, const base::Json&) {
            auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock());
            if (!self) return;
            // Cleared before the success test, so a refused sign-in can be tried again.
            self->signingIn_ = false;
            if (!response->isSuccess()) return;
            // Code 1 is a sign-in done, whatever the data; what a reply without a check record would show stays
            // empty.
            const bool readable = response->data && response->data->is_object();
            // An empty object takes the place of unreadable data, so the steps below have one
            // record to read in either case.
            const auto check = KVRCheck::checkWithDictionary(readable ? *response->data : base::Json::object());
            // isAttendance only withholds the toast; the signed-in state below is shown either
            // way.
            if (!check->isAttendance) self->showToast("签到成功");
            self->showSignedIn();
            self->checkButton->setUserInteractionEnabled(false);
            // Index 1 is today's column. The mark is set directly because the reply may carry no
            // flowTable from which applyCalendar could set it.
            if (self->imageViews.size() > 1) self->imageViews[1]->setImage(ui::Image::named(kSignedInImage));
            self->todayFlowLabel->setText(readable ? walletTodayText(check->todayFlow) : std::string());
            self->myFlowLabel->setText(readable ? walletMB(check->flow) : std::string());
            if (check->flowTable) self->applyCalendar(*check->flowTable);
            if (check->flowFunction) self->applyFixedRows(*check->flowFunction, false);
        },
        [weak](const net::HttpTask*, const net::HttpError&) {
            if (auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock())) self->signingIn_ = false;
        });
}

// --- Earning tasks.

int KVRMineFlowViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(traffics.size()); }

std::shared_ptr<ui::TableViewCell> KVRMineFlowViewController::cellForRow(ui::TableView& table,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRTrafficDetailTableViewCell>(
        table.dequeueReusableCell(KVRTrafficDetailTableViewCell::kReuseIdentifier));
    // The maker registered in viewDidLoad normally supplies the cell; the nib is the fallback, and
    // null is returned when neither gives one.
    if (!cell) {
        cell = std::dynamic_pointer_cast<KVRTrafficDetailTableViewCell>(
            ui::Nib::loadFirst(KVRTrafficDetailTableViewCell::kNibName));
    }
    if (!cell) return nullptr;
    const int row = indexPath.row;
    // A row outside the current list still gets a cell, but no task is written into it.
    if (row >= 0 && static_cast<std::size_t>(row) < traffics.size()) {
        cell->setFunctionDetail(traffics[static_cast<std::size_t>(row)]);
    }
    auto me = std::dynamic_pointer_cast<KVRMineFlowViewController>(shared_from_this());
    // Set on every pass, since the cell may be new or reused. Through this link the cell reports
    // its task to productCell.
    cell->setDelegate(std::weak_ptr<KVRTrafficDetailCellDelegate>(me));
    return cell;
}

void KVRMineFlowViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Selecting a row only clears the highlight; a task is started through productCell.
    table.deselectRow(indexPath, true);
}

void KVRMineFlowViewController::productCell(KVRTrafficDetailTableViewCell&,
                                            const std::shared_ptr<KVRflowFunction>& task) {
    if (!task) return;
    // Kept because sharing finishes after this method returns: sendShare then needs the task's
    // shareUrl and askShareReward its ID.
    flowFunction = task;
    switch (task->type) {
    case 1: KVRLoginMaster::bingdingPhoneNumWithCurrentVC(shared_from_this(), [](bool) {}); break;
    // Types 2, 3 and 4 open the same sheet and differ only in the action name. None of the names
    // is "friendCircle", so shareResult asks for no reward after them.
    case 2: showShareSheet("sendCode"); break;
    case 3: showShareSheet("inviteCode"); break;
    case 4: showShareSheet("friendOrder"); break;
    case 5: {
        auto storyboard = ui::Storyboard::named(kOrderStoryboard);
        auto orders = storyboard ? storyboard->instantiate(kOrderIdentifier) : nullptr;
        auto navigation = navigationController();
        // Without the order screen or a navigation controller the tap has no further effect.
        if (!orders || !navigation) break;
        orders->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(orders, true);
        break;
    }
    case 6: shareToMoments(); break;
    default: break;
    }
}

void KVRMineFlowViewController::showShareSheet(const std::string& action) {
    // Replaces the name left by an earlier share, so a previous "friendCircle" cannot make
    // shareResult ask for a reward after this one.
    shareAction = action;
    shareBtnPress();
}

void KVRMineFlowViewController::shareBtnPress() {
    auto me = std::dynamic_pointer_cast<KVRMineFlowViewController>(shared_from_this());
    // The screen keeps the share master and the callback goes to the sheet, so the callback must
    // not own the screen.
    std::weak_ptr<KVRMineFlowViewController> weak = me;
    const std::weak_ptr<KVRShareMasterDelegate> delegate = me;
    // Passes in the present master and keeps the one returned, which sendShare requires. The
    // choice comes back as true for moments and false for friends.
    shareMaster = KVRRewardShare::openSheet(me, shareMaster, delegate, [weak](bool moments) {
        if (auto self = weak.lock()) self->sendShare(moments);
    });
}

void KVRMineFlowViewController::shareToMoments() {
    shareAction = "friendCircle";
    // This path opens no sheet that would supply a master, and sendShare refuses to work without
    // one, so it is created and connected here on first use.
    if (!shareMaster) {
        shareMaster = KVRShareMaster::shareMaster();
        auto me = std::dynamic_pointer_cast<KVRMineFlowViewController>(shared_from_this());
        shareMaster->setShareDelegate(std::weak_ptr<KVRShareMasterDelegate>(me));
        std::weak_ptr<KVRMineFlowViewController> weak = me;
        shareMaster->onTargetChosen([weak](bool moments) {
            if (auto self = weak.lock()) self->sendShare(moments);
        });
    }
    circleBtnPress();
}

void KVRMineFlowViewController::circleBtnPress() { sendShare(true); }

void KVRMineFlowViewController::friendsBtnPress() { sendShare(false); }

void KVRMineFlowViewController::sendShare(bool moments) {
    // No task is stored until a row's action has been used, and a task may come without an
    // address; both cases end in the toast below.
    const auto url = flowFunction ? flowFunction->shareUrl : std::nullopt;
    if (!url || url->empty() || !shareMaster) {
        showToast(kNoShareURLText);
        return;
    }
    // The local copy keeps the master alive through the call, even if shareMaster is replaced
    // meanwhile.
    auto master = shareMaster;
    KVRRewardShare::send(*master, kShareTitle, kShareDescription, ui::Image::named(kShareImage), *url, moments);
}

void KVRMineFlowViewController::shareResult(bool succeeded) {
    // Only a successful share started by shareToMoments goes on to ask for the reward; failed
    // shares and the sheet's other actions stop here.
    if (succeeded && shareAction == "friendCircle") askShareReward();
}

void KVRMineFlowViewController::askShareReward() {
    // The ID comes from the task stored by productCell, so without one there is nothing to ask
    // for.
    if (!flowFunction) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(*this, "version_three/flow_function", {{"flow_function_id", flowFunction->ID}},
                                      [weak](const base::Json& data) {
                                          auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock());
                                          if (self) self->applyReward(data);
                                      });
}

void KVRMineFlowViewController::applyReward(const base::Json& data) {
    // The reward is granted whatever the data: a reply without a wallet leaves the texts it would show empty.
    if (applyWallet(data)) return;
    // The empty balance also blocks extraction, because extractFlow returns on an empty text.
    myFlowLabel->setText("");
    todayFlowLabel->setText("");
}

// Takes the task as an argument and so does not depend on flowFunction; the reply is shown through
// applyReward, as in askShareReward.
void KVRMineFlowViewController::shareFriendsCircleNetWorkAcitonWithFlowFunction(
    const std::shared_ptr<KVRflowFunction>& task) {
    if (!task) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(*this, "version_three/flow_function", {{"flow_function", task->ID}},
                                      [weak](const base::Json& data) {
                                          auto self = std::dynamic_pointer_cast<KVRMineFlowViewController>(weak.lock());
                                          if (self) self->applyReward(data);
                                      });
}

// --- Navigation.

void KVRMineFlowViewController::pushScene(const std::string& identifier,
                                          const std::function<void(ui::ViewController&)>& prepare) {
    auto storyboard = ui::Storyboard::named(kStoryboardName);
    auto screen = storyboard ? storyboard->instantiate(identifier) : nullptr;
    auto navigation = navigationController();
    // If the screen cannot be created or there is no navigation controller, nothing is prepared or
    // pushed.
    if (!screen || !navigation) return;
    // Must run before the push, because the new screen may read its fields as soon as its view
    // loads, as the guide page does with getFlowUrl.
    if (prepare) prepare(*screen);
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

void KVRMineFlowViewController::howToGetFlow() {
    if (!flowUrl || flowUrl->empty()) return;
    // Copied so that the preparation step does not depend on flowUrl, which a wallet reply can
    // replace.
    const std::string url = *flowUrl;
    pushScene(KVRHowToGetFlowViewController::kIdentifier, [url](ui::ViewController& screen) {
        if (auto page = dynamic_cast<KVRHowToGetFlowViewController*>(&screen)) page->getFlowUrl = url;
    });
}

void KVRMineFlowViewController::extractFlow() {
    const std::string balance = myFlowLabel->text();
    // The label is empty until a balance has arrived, so extraction cannot open without a figure
    // to pass on.
    if (balance.empty()) return;
    pushScene(KVRExtractFlowViewController::kIdentifier, [balance](ui::ViewController& screen) {
        if (auto extraction = dynamic_cast<KVRExtractFlowViewController*>(&screen)) extraction->mineFlowCount = balance;
    });
}

// Needs no preparation step, since the history screen requests its own list.
void KVRMineFlowViewController::flowDetail() { pushScene(kHistoryIdentifier); }
