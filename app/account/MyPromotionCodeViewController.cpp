/*
 * Shows the user's vouchers, lets a code be redeemed for more, and in select mode hands one
 * voucher to the caller through promotionCodeBlock. Both the list request and the redeem request
 * end in replaceCodesFromData, which rebuilds promotionCodes, drops the choice and switches
 * between the list and the empty view. userState is a snapshot of the session taken by
 * loadUserLoginState; showPromotionView and emptyConfirmButtonClicked read it, so it has to be
 * refreshed before them. The caller sets action, merchantIds and orderPrice before the view loads,
 * because viewDidLoad sends the first request and picks the layout from them.
 */
#include "app/account/MyPromotionCodeViewController.h"

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRPromotionCodeCell.h"
#include "app/account/KVRPromotionInstructionViewController.h"
#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRPromotionCode.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIImageColor.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace {

// Height of the strip above the list: the code field and the redeem button start at 12 and are 36
// high, which leaves 12 below them. layoutContent starts both content views at this offset.
constexpr double kPromotionFieldRowHeight = 60;
constexpr double kPromotionConfirmHeight = 44;

// Null when there is no app delegate or it holds no user. A user object alone does not mean signed
// in, so callers also test isLogin.
std::shared_ptr<KVRUser> promotionCurrentUser() {
    auto delegate = AppDelegate::appDelegate();
    return delegate ? delegate->user<KVRUser>() : nullptr;
}

// The background images are drawn at the button's present size, so the button needs its real frame
// before this runs; buildViews gives both confirm buttons theirs at creation.
void promotionStyleConfirm(const std::shared_ptr<ui::Button>& button) {
    button->setCornerRadius(2);
    button->setClipsToBounds(true);
    const ui::Size size = button->frame().size;
    button->setBackgroundImage(UIImageColor::imageWithSize(size, 1, ui::Color::clear(),
                                                           ui::Color::fromRGB255(172, 172, 172), 2));
    button->setBackgroundImage(UIImageColor::buttonImageFromColor(ui::Color::fromRGB255(252, 98, 98), size),
                               ui::ControlState::Highlighted);
    button->setTitleColor(ui::Color::fromRGB255(134, 134, 134));
    button->setTitleColor(ui::Color::white(), ui::ControlState::Highlighted);
}

} // namespace

// The comma goes in front of every id but the first, so "12" and "7" give "12,7" with no trailing
// comma, and an empty list gives an empty string.
std::string MyPromotionCodeViewController::joinedMerchantIds(const std::vector<std::string>& ids) {
    std::string joined;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) joined += ",";
        joined += ids[i];
    }
    return joined;
}

// buildViews comes first because all later steps touch the views it creates. The reply to
// loadPromotions arrives later and redraws the screen itself; until then showPromotionView works
// with the codes held now, so a screen opened without codes starts on the empty view.
void MyPromotionCodeViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    setTitle(kTitle);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    setBackButton();
    // The bar button's handler holds the screen weakly, so it does not prolong the screen's life.
    // Once the screen is gone the lock yields null, navigation is null too, and the tap does
    // nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const ui::Color red = UIColorHelp::colorFromHexString("#f9615c");
    setRightButton(
        [weak] {
            auto self = weak.lock();
            auto navigation = self ? self->navigationController() : nullptr;
            auto storyboard = ui::Storyboard::named(kStoryboardName);
            auto page = storyboard ? storyboard->instantiate(KVRPromotionInstructionViewController::kIdentifier)
                                   : nullptr;
            if (!navigation || !page) return;
            page->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(page, true);
        },
        "使用说明", red, red);
    buildViews();
    loadPromotions();
    // Styling.
    promotionStyleConfirm(confirmButton);
    promotionStyleConfirm(emptyComfirmButton);
    convertButton->setCornerRadius(2);
    convertButton->setClipsToBounds(true);
    convertButton->setTitleColor(ui::Color::white());
    if (action != kActionSelect) {
        // The confirm button moves out of sight and the table reaches the bottom.
        confirmButtonToButtonConstraint = -kPromotionConfirmHeight;
        tableViewToConfirmButtonConstraint = 0;
    }
    layoutContent();
    loadUserLoginState();
    showPromotionView();
}

void MyPromotionCodeViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // The base class may lay out before buildViews has run, and layoutContent dereferences the
    // views unchecked, so the table's existence serves as the sign that they are there.
    if (tableView) layoutContent();
}

// The screen owns the buttons and the buttons own their actions, so the actions capture a weak
// pointer; a strong one would form a cycle and the screen would never be freed. The table gets its
// data source and delegate as weak pointers for the same reason.
void MyPromotionCodeViewController::buildViews() {
    auto self = std::static_pointer_cast<MyPromotionCodeViewController>(shared_from_this());
    std::weak_ptr<MyPromotionCodeViewController> weak = self;
    auto root = view();
    root->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    const double width = root->bounds().width();

    // The field ends 100 short of the right edge and the redeem button starts 90 short of it, a
    // gap of 10. On a width of 375 the field spans 15 to 275 and the button 285 to 360.
    promotionCodeTextField = ui::TextField::create({15, 12, width - 115, 36});
    promotionCodeTextField->setPlaceholder("请输入兑换码");
    promotionCodeTextField->setBackgroundColor(ui::Color::white());
    promotionCodeTextField->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    promotionCodeTextField->setAccessibilityIdentifier("promotionCodeTextField");
    root->addSubview(promotionCodeTextField);
    convertButton = ui::Button::create(ui::ButtonType::Custom, {width - 90, 12, 75, 36});
    convertButton->setTitle("兑换");
    convertButton->setAccessibilityIdentifier("convertButton");
    convertButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = weak.lock()) strong->exchangePromotionCodeAction();
    });
    root->addSubview(convertButton);

    promotionCodeView = ui::View::create();
    promotionCodeView->setAccessibilityIdentifier("promotionCodeView");
    root->addSubview(promotionCodeView);
    tableView = ui::TableView::create();
    tableView->setBackgroundColor(ui::Color::clear());
    tableView->setAccessibilityIdentifier("tableView");
    tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    tableView->setTableFooterView(ui::View::create());
    promotionCodeView->addSubview(tableView);
    confirmButton = ui::Button::create(ui::ButtonType::Custom, {15, 0, width - 30, kPromotionConfirmHeight});
    confirmButton->setTitle("确定");
    confirmButton->setAccessibilityIdentifier("confirmButton");
    confirmButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = weak.lock()) strong->confirmButtonClicked();
    });
    promotionCodeView->addSubview(confirmButton);

    promotionCodeEmptyView = ui::View::create();
    promotionCodeEmptyView->setAccessibilityIdentifier("promotionCodeEmptyView");
    root->addSubview(promotionCodeEmptyView);
    auto emptyLabel = ui::Label::create({0, 80, width, 20});
    emptyLabel->setText("暂无可用的代金券");
    emptyLabel->setTextAlignment(ui::TextAlignment::Center);
    emptyLabel->setFont(ui::Font::systemFont(15));
    emptyLabel->setTextColor(ui::Color::fromRGB255(150, 150, 150));
    promotionCodeEmptyView->addSubview(emptyLabel);
    emptyComfirmButton = ui::Button::create(ui::ButtonType::Custom, {(width - 160) / 2, 120, 160, 40});
    emptyComfirmButton->setAccessibilityIdentifier("emptyComfirmButton");
    emptyComfirmButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = weak.lock()) strong->emptyConfirmButtonClicked();
    });
    promotionCodeEmptyView->addSubview(emptyComfirmButton);
}

// Works in the coordinates of promotionCodeView, which begins under the code field. With bounds
// 600 high, height is 540. In select mode confirmY is 540 - 44 - 10 = 486 and the table ends at
// 476, 10 above the button. In plain mode the constraint is -44, so confirmY is 540, just past the
// bottom edge, and the table takes all 540.
void MyPromotionCodeViewController::layoutContent() {
    const ui::Rect bounds = view()->bounds();
    const double top = kPromotionFieldRowHeight;
    const double height = bounds.height() - top;
    promotionCodeView->setFrame({0, top, bounds.width(), height});
    promotionCodeEmptyView->setFrame({0, top, bounds.width(), height});
    const double confirmY = height - kPromotionConfirmHeight - confirmButtonToButtonConstraint;
    confirmButton->setFrame({15, confirmY, bounds.width() - 30, kPromotionConfirmHeight});
    const double tableBottom = action == kActionSelect ? confirmY - tableViewToConfirmButtonConstraint : height;
    tableView->setFrame({0, 0, bounds.width(), tableBottom});
}

void MyPromotionCodeViewController::touchesBegan(const std::vector<ui::Touch>&, const ui::Event&) { handleTapFrom(); }

// Only updates userState and the redeem button; the title of the empty view's button changes when
// showPromotionView runs next. While nobody is signed in the redeem button is grey and takes no
// touches.
void MyPromotionCodeViewController::loadUserLoginState() {
    auto user = promotionCurrentUser();
    const bool signedIn = user && user->isLogin;
    convertButton->setUserInteractionEnabled(signedIn);
    const ui::Size size = convertButton->frame().size;
    if (signedIn) {
        convertButton->setBackgroundImage(
            UIImageColor::buttonImageFromColor(ui::Color::fromRGB255(255, 90, 92), size));
        // A missing mobile number counts the same as an empty one: both give state 2, which offers
        // to bind a phone.
        userState = user->mobile.value_or("").empty() ? 2 : 1;
    } else {
        convertButton->setBackgroundImage(
            UIImageColor::buttonImageFromColor(ui::Color::fromRGB255(190, 190, 190), size));
        userState = 0;
    }
}

void MyPromotionCodeViewController::showPromotionView() {
    // The order of the titles follows the userState codes 0, 1 and 2, so a new state needs an
    // entry here, a wider range check below and a case in emptyConfirmButtonClicked.
    static const char* const titles[] = {"请先登录", "确定", "绑定手机号"};
    emptyComfirmButton->setTitle(std::string(titles[userState >= 0 && userState <= 2 ? userState : 0]));
    const bool hasCodes = !promotionCodes.empty();
    promotionCodeView->setHidden(!hasCodes);
    promotionCodeEmptyView->setHidden(hasCodes);
}

// Acts on the same userState that chose the button's title: 0 signs in, 1 leaves the screen, 2
// binds a phone number. After a successful sign-in or binding the state is read again before the
// view is redrawn, and the vouchers are requested anew.
void MyPromotionCodeViewController::emptyConfirmButtonClicked() {
    auto self = std::static_pointer_cast<MyPromotionCodeViewController>(shared_from_this());
    std::weak_ptr<MyPromotionCodeViewController> weak = self;
    switch (userState) {
    case 0:
        KVRLoginMaster::executionWithCurrentVC(self, [weak](bool isLogin) {
            auto screen = weak.lock();
            if (!screen || !isLogin) return;
            screen->loadPromotions();
            screen->loadUserLoginState();
            screen->showPromotionView();
        });
        break;
    case 1:
        backAction();
        break;
    case 2:
        KVRLoginMaster::bingdingPhoneNumWithCurrentVC(self, [weak](bool isLogin) {
            auto screen = weak.lock();
            if (!screen || !isLogin) return;
            screen->loadUserLoginState();
            screen->showPromotionView();
            screen->loadPromotions();
        });
        break;
    default:
        break;
    }
}

// The choice is a row index, which would point at a different voucher in the new list, so it is
// cleared. That happens before reloadData, since cellForRow reads it to mark the chosen row.
void MyPromotionCodeViewController::replaceCodesFromData(const base::Json* data) {
    promotionCodes.clear();
    if (data && data->is_array()) {
        // Entries that are not vouchers are skipped.
        for (const auto& entry : *data) {
            if (entry.is_object()) promotionCodes.push_back(KVRPromotionCode::codeWithDict(entry));
        }
    }
    showPromotionView();
    selectedIndexPath.reset();
    tableView->reloadData();
}

void MyPromotionCodeViewController::loadPromotions() {
    base::Json parameters = base::Json::object();
    const char* path = kListPath;
    if (action == kActionSelect) {
        path = kMerchantListPath;
        parameters["merchant_id"] = joinedMerchantIds(merchantIds);
        // The price is sent only when the caller supplied one; otherwise the key is left out of
        // the request.
        if (orderPrice) parameters["order_price"] = *orderPrice;
    } else {
        parameters["merchant_id"] = "";
    }
    parameters["version"] = kVersion;
    showLoadingView();
    // Numbers each list request so that only the newest may fill the table. If a second call
    // raises listTag_ to 2 while the first is pending, the first reply still carries 1 and is
    // dropped.
    const std::uint64_t tag = ++listTag_;
    // The reply handlers own the screen, so it stays alive until the request is finished and they
    // can use it without a check, unlike the weakly held button actions.
    auto self = std::static_pointer_cast<MyPromotionCodeViewController>(shared_from_this());
    APIClient::sharedClient().request(
        path, parameters,
        [self, tag](const net::HttpTask*, const base::Json& reply) {
            // Runs before the tag check so that a dropped reply also ends the loading view its own
            // call put up.
            self->hideLoadingView();
            if (tag != self->listTag_) return;
            auto response = Response::responseWithDict(reply);
            if (!response->isSuccess()) return; // the envelope showed its toast
            // A list that is no array is no answer: the rows stay.
            if (!response->data || !response->data->is_array()) {
                self->showToast(std::string("加载失败，请稍后重试"));
                return;
            }
            self->replaceCodesFromData(response->data.get());
        },
        [self](const net::HttpTask*, const net::HttpError&) {
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

void MyPromotionCodeViewController::exchangePromotionCodeAction() {
    // Trimming first means a code of blanks only is refused here, with no request sent, and spaces
    // around a pasted code do not reach the server.
    const std::string code = base::trimWhitespaceAndNewlines(promotionCodeTextField->text());
    if (code.empty()) {
        showToast(std::string("请输入兑换码"));
        return;
    }
    view()->endEditing(true);
    // Asks for the session as it is at the tap instead of relying on userState, which may date
    // from an earlier refresh.
    auto user = promotionCurrentUser();
    if (user && user->isLogin) {
        sendExchange(code);
        return;
    }
    auto self = std::static_pointer_cast<MyPromotionCodeViewController>(shared_from_this());
    std::weak_ptr<MyPromotionCodeViewController> weak = self;
    // The code is captured by value, so what is sent after signing in is the text as it was at the
    // tap, even if the field has changed since.
    KVRLoginMaster::executionWithCurrentVC(self, [weak, code](bool isLogin) {
        auto screen = weak.lock();
        if (screen && isLogin) screen->sendExchange(code);
    });
}

void MyPromotionCodeViewController::sendExchange(const std::string& code) {
    // One redeem at a time.
    if (exchanging_) return;
    // Both reply handlers must clear this flag; if one of them did not, every later redeem would
    // return at the check above until the screen is opened again.
    exchanging_ = true;
    base::Json parameters = base::Json::object();
    parameters["promotion_code"] = code;
    parameters["merchant_id"] = action == kActionSelect ? joinedMerchantIds(merchantIds) : std::string();
    parameters["version"] = kVersion;
    parameters["order_price"] = -1;
    showLoadingViewWithMessage(std::string("兑换中"));
    auto self = std::static_pointer_cast<MyPromotionCodeViewController>(shared_from_this());
    APIClient::sharedClient().request(
        kExchangePath, parameters,
        [self](const net::HttpTask*, const base::Json& reply) {
            self->exchanging_ = false;
            self->hideLoadingView();
            auto response = Response::responseWithDict(reply);
            if (response->code == 1) {
                // The code was redeemed, whatever "data" holds: the list shows the vouchers it carries.
                self->replaceCodesFromData(response->data.get());
                self->promotionCodeTextField->setText("");
                ui::CustomAlertView::show("提示", "兑换码兑换成功!", std::nullopt, "我知道了");
            } else {
                // A refused code leaves the field and the list untouched, so the user can correct
                // the text and try again.
                ui::CustomAlertView::show("兑换码兑换失败!", "兑换码或邀请码输入错误\n请重新输入", std::nullopt,
                                          "我知道了");
            }
        },
        [self](const net::HttpTask*, const net::HttpError&) {
            self->exchanging_ = false;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

// Leaves the screen in every case, but reports a voucher only when a valid row is chosen and a
// block is set. The block runs before backAction, so the caller has the voucher by the time the
// screen closes.
void MyPromotionCodeViewController::confirmButtonClicked() {
    if (selectedIndexPath && *selectedIndexPath >= 0 &&
        *selectedIndexPath < static_cast<int>(promotionCodes.size()) && promotionCodeBlock) {
        auto code = promotionCodes[static_cast<std::size_t>(*selectedIndexPath)];
        if (code) {
            // Calling a copy keeps the function object alive even if the receiver replaces or
            // clears promotionCodeBlock while it runs.
            auto block = promotionCodeBlock;
            block(code);
        }
    }
    backAction();
}

int MyPromotionCodeViewController::numberOfRows(ui::TableView&, int) {
    return static_cast<int>(promotionCodes.size());
}

std::shared_ptr<ui::TableViewCell> MyPromotionCodeViewController::cellForRow(ui::TableView& table,
                                                                             const ui::IndexPath& indexPath) {
    // The cast gives null both when there is no cell to reuse and when the reused one has another
    // type; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<KVRPromotionCodeCell>(table.dequeueReusableCell(kCellIdentifier));
    if (!cell) cell = KVRPromotionCodeCell::create(kCellIdentifier);
    // A row outside the list gets a cell that is not filled in, which avoids indexing past the end
    // of promotionCodes.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(promotionCodes.size())) return cell;
    // All three values are set on every pass, including an unselected state, because a reused cell
    // still carries those of the row it showed before.
    cell->setAction(action);
    cell->setPromotionCode(promotionCodes[static_cast<std::size_t>(indexPath.row)]);
    cell->setPromotionCodeSelected(selectedIndexPath && *selectedIndexPath == indexPath.row);
    return cell;
}

std::optional<double> MyPromotionCodeViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

// The table's own highlight is removed at once, as the lasting mark comes from selectedIndexPath
// through cellForRow. Tapping the chosen row again changes nothing, so a choice can be moved but
// not taken back.
void MyPromotionCodeViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, false);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(promotionCodes.size())) return;
    if (selectedIndexPath && *selectedIndexPath == indexPath.row) return;
    // Only the rows whose mark changes are reloaded: with row 1 chosen, a tap on row 3 collects 1
    // and 3, and a first choice collects just the tapped row.
    std::vector<ui::IndexPath> rows;
    if (selectedIndexPath && *selectedIndexPath < static_cast<int>(promotionCodes.size())) {
        rows.push_back(ui::IndexPath::forRow(*selectedIndexPath, 0));
    }
    // Must be updated before reloadRows, as cellForRow compares each row with it; otherwise the
    // old row would be drawn as chosen again.
    selectedIndexPath = indexPath.row;
    rows.push_back(ui::IndexPath::forRow(indexPath.row, 0));
    table.reloadRows(rows, ui::TableViewRowAnimation::None);
}
