#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/KVRShareMaster.h"
#include "app/kit/KVRHomeRouteTarget.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "app/rewards/KVRTrafficDetailTableViewCell.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRflowFunction;
class KVRFlowTable;
class compareMethod;

namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
} // namespace ui

// The traffic wallet (storyboard "MineSub", identifier "KVRMineFlowViewController"): the balance in MB, the daily
// sign-in with its short calendar (column 1 is today), and the earning tasks, each with a button that does what its
// type says. Leads to the extraction, the history and the how-to page. Reloads the header on
// "kFlowRefreshNotification". With `signUp` set (the home feed's sign-in activity) it signs in by itself after its
// first wallet reply. A sign-in goes out whenever the sign-in state does not read "已签到" and none is on its way.
class KVRMineFlowViewController : public TTBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public KVRTrafficDetailCellDelegate,
                                  public KVRShareMasterDelegate,
                                  public KVRHomeRouteTarget,
                                  public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "MineSub";
    static constexpr const char* kIdentifier = "KVRMineFlowViewController";
    static constexpr const char* kTitle = "我的钱包";
    static constexpr const char* kFlowRefreshNotification = "kFlowRefreshNotification";
    static constexpr const char* kSignedInText = "已签到";
    static constexpr const char* kSignInText = "签到";
    static constexpr const char* kSignedInImage = "mineFlow_alreadySignedIn";
    // The design's "share_flow.jpg", found by its stem: the app's pictures are PNG.
    static constexpr const char* kShareImage = "share_flow.jpg";
    static constexpr const char* kShareTitle = "最低69块9起包邮送近视镜片！还能轻松拿海量手机流量！";
    static constexpr const char* kShareDescription =
        "你与完美只差一副合适的眼镜，优惠等人，机遇不等人！下载KelvoraAPP，你配眼镜我贴流量！";
    static constexpr const char* kNoShareURLText = "分享地址不存在";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";
    static constexpr int kCalendarColumns = 7;

    KVRMineFlowViewController();
    ~KVRMineFlowViewController() override;
    std::string typeName() const override { return "KVRMineFlowViewController"; }

    void viewDidLoad() override;
    // The bar comes back for screens opened from a tab that hides it (the home feed).
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void setSignUp(bool signUp) { this->signUp = signUp; }
    // KVRHomeRouteTarget: "setSignUp" with a true value.
    void setHomeRouteValue(const std::string& setter, const std::string& value) override;

    // --- Storyboard actions.
    void signInClick();
    void howToGetFlow();
    void extractFlow();
    void flowDetail();

    // KVRTrafficDetailCellDelegate: dispatches on the task's type.
    void productCell(KVRTrafficDetailTableViewCell& cell, const std::shared_ptr<KVRflowFunction>& task) override;
    // KVRShareMasterDelegate: a moments share of a task asks for its reward.
    void shareResult(bool succeeded) override;
    // The share sheet's two targets, for the last tapped task.
    void circleBtnPress();
    void friendsBtnPress();
    // Opens a new visible share sheet for the last tapped task, leaving `shareAction` as it is (a layout may wire
    // it to a button of its own).
    void shareBtnPress();
    // Asks for the reward of a moments share with the key "flow_function" (the task's id) and applies the reply
    // like a wallet reply; the task's own share asks with "flow_function_id".
    void shareFriendsCircleNetWorkAcitonWithFlowFunction(const std::shared_ptr<KVRflowFunction>& task);

    // --- Table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // The calendar records of the entries, sorted by their time texts.
    static std::vector<std::shared_ptr<compareMethod>> calendarRecords(
        const std::vector<std::shared_ptr<KVRFlowTable>>& days);
    // "M" and "d" of a record's time text (milliseconds since 1970) in the phone's time zone.
    static std::pair<std::string, std::string> monthAndDay(const std::string& timeText);

    bool signUp = false;
    bool first = true;
    std::optional<std::string> flowUrl;
    std::vector<std::shared_ptr<KVRflowFunction>> traffics;
    std::shared_ptr<KVRflowFunction> flowFunction;
    std::string shareAction;
    std::shared_ptr<KVRShareMaster> shareMaster;

    std::shared_ptr<ui::Label> myFlowLabel;
    std::shared_ptr<ui::Label> todayFlowLabel;
    std::shared_ptr<ui::Label> checkLabel;
    std::shared_ptr<ui::Button> checkButton;
    std::shared_ptr<ui::TableView> tableView;
    std::vector<std::shared_ptr<ui::Label>> monthLabels;
    std::vector<std::shared_ptr<ui::Label>> dayLabels;
    std::vector<std::shared_ptr<ui::ImageView>> imageViews;
    std::vector<std::shared_ptr<ui::Button>> buttons;
    // Fixed earning rows, where a layout has them (this one lists every task in the table).
    std::vector<std::shared_ptr<ui::Label>> moreFlowTitles;
    std::vector<std::shared_ptr<ui::Label>> moreFlowDetails;
    std::vector<std::shared_ptr<ui::Button>> moreFlowButtons;
    std::vector<std::shared_ptr<ui::Button>> functionButtons;

private:
    void buildViews();
    void layoutViews();
    void loadWallet();
    void loadTable();
    void flowRefresh(const base::Notification& notification);
    // The header, calendar and fixed rows of a wallet, sign-in or reward reply; false when `data` is no wallet.
    bool applyWallet(const base::Json& data);
    void applyCalendar(const std::vector<std::shared_ptr<KVRFlowTable>>& days);
    void applyFixedRows(const std::vector<std::shared_ptr<KVRflowFunction>>& tasks, bool captions);
    // "已签到" on a grey button.
    void showSignedIn();
    void showShareSheet(const std::string& action);
    void shareToMoments();
    void sendShare(bool moments);
    void askShareReward();
    void applyReward(const base::Json& data);
    void pushScene(const std::string& identifier, const std::function<void(ui::ViewController&)>& prepare = {});

    base::ObserverToken refreshObservation_;
    std::uint64_t walletRequest_ = 0;
    bool signingIn_ = false;
    std::shared_ptr<ui::View> headerView_;
    std::shared_ptr<ui::View> signView_;
    std::shared_ptr<ui::View> calendarView_;
    std::shared_ptr<ui::View> tasksHeader_;
};
