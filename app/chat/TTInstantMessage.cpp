#include "app/chat/TTInstantMessage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "app/api/KVRAPIs.h"
#include "app/api/records/KVROrder.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/DateHelp.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EMAlertView.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/TTCacheUtil.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"

TTInstantMessage& TTInstantMessage::sharedInstantMessage() {
    static TTInstantMessage facade;
    return facade;
}

bool TTInstantMessage::loginSuccess() const { return sdk::im::Client::shared().isLoggedIn(); }

// Hears the end of a sign-in the library started by itself (automatic sign-in at launch), so that sign-ins asked
// for meanwhile run afterwards instead of being refused.
class TTInstantMessage::SignInWatcher : public sdk::im::ClientDelegate {
public:
    void didAutoLoginWithInfo(const std::optional<sdk::im::LoginInfo>&, const std::optional<sdk::im::Error>&) override {
        sharedInstantMessage().runWaitingSignIns();
    }
    void didLoginWithInfo(const std::optional<sdk::im::LoginInfo>&, const std::optional<sdk::im::Error>&) override {
        sharedInstantMessage().runWaitingSignIns();
    }
};

void TTInstantMessage::easeMobLoginWithUserName(const std::string& userName, const std::string& password,
                                                SuccessBlock success, FailureBlock failure) {
    auto& client = sdk::im::Client::shared();
    if (signIn_ && signIn_->userName == userName) {
        signIn_->successes.push_back(std::move(success));
        signIn_->failures.push_back(std::move(failure));
        return;
    }
    if (signIn_ || client.isLoginInProgress()) {
        // The library takes one sign-in at a time: this one runs once the sign-in under way has ended.
        if (!signIn_ && !watcher_) {
            watcher_ = std::make_shared<SignInWatcher>();
            client.addDelegate(watcher_);
        }
        waitingSignIns_.push_back({userName, password, std::move(success), std::move(failure)});
        return;
    }
    // Signed in through the facade as this account already. The library's own account is compared too: a library
    // signed in as another account since is not left that way.
    if (client.isLoggedIn() && IMID_ && *IMID_ == userName && client.loginInfo()->username == userName) return;

    signIn_ = SignIn{userName, {std::move(success)}, {std::move(failure)}};
    if (client.isLoggedIn()) {
        client.logout(false, [userName, password](const std::optional<sdk::im::Error>&) {
            sdk::im::Client::shared().login(userName, password, [](const auto& info, const auto& error) {
                sharedInstantMessage().finishSignIn(true, info, error);
            });
        });
        return;
    }
    client.login(userName, password, [](const auto& info, const auto& error) {
        sharedInstantMessage().finishSignIn(false, info, error);
    });
}

void TTInstantMessage::finishSignIn(bool switchedAccount, const std::optional<sdk::im::LoginInfo>& info,
                                    const std::optional<sdk::im::Error>& error) {
    if (!signIn_) return;
    SignIn done = std::move(*signIn_);
    signIn_.reset();
    auto& client = sdk::im::Client::shared();
    if (info && !error) {
        IMID_ = done.userName;
        client.setIsAutoLoginEnabled(true);
        // A store the library cannot move to its current layout is not loaded; the sign-in still counts.
        if (!client.migrateDatabaseToLatestSDK()) client.loadDataFromDatabase();
        for (auto& success : done.successes) {
            if (success) success();
        }
    } else {
        const sdk::im::Error reported = error.value_or(sdk::im::Error{sdk::im::ErrorCode::ServerNotReachable, ""});
        if (switchedAccount) ui::AlertView::create("", kLoginFailedText, {}, std::string(kLoginFailedButton))->show();
        for (auto& failure : done.failures) {
            if (failure) failure(reported);
        }
    }
    runWaitingSignIns();
}

void TTInstantMessage::runWaitingSignIns() {
    if (signIn_ || sdk::im::Client::shared().isLoginInProgress() || waitingSignIns_.empty()) return;
    auto waiting = std::move(waitingSignIns_);
    waitingSignIns_.clear();
    for (auto& request : waiting) {
        easeMobLoginWithUserName(request.userName, request.password, std::move(request.success),
                                 std::move(request.failure));
    }
}

bool TTInstantMessage::hasUnreadMessage() {
    refreshConversations();
    for (const auto& conversation : conversations_) {
        if (conversation && conversation->unreadMessagesCount() != 0) return true;
    }
    return false;
}

std::vector<sdk::im::ConversationPtr> TTInstantMessage::loadConversations() {
    auto& client = sdk::im::Client::shared();
    (void)client.loadAllConversationsFromDatabase(false);
    auto list = client.conversations();
    const auto latestTime = [](const sdk::im::ConversationPtr& conversation) -> std::int64_t {
        auto latest = conversation ? conversation->latestMessage() : nullptr;
        return latest ? latest->timestamp : 0;
    };
    std::vector<std::pair<std::int64_t, sdk::im::ConversationPtr>> keyed;
    for (auto& conversation : list) keyed.emplace_back(latestTime(conversation), std::move(conversation));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<sdk::im::ConversationPtr> sorted;
    for (auto& [time, conversation] : keyed) sorted.push_back(std::move(conversation));
    return sorted;
}

void TTInstantMessage::refreshConversations() {
    conversations_.clear();
    for (auto& conversation : loadConversations()) conversations_.push_back(std::move(conversation));
}

std::map<std::string, std::string>& TTInstantMessage::nickNameDictionary() {
    if (!nickNames_) {
        nickNames_.emplace();
        const auto stored = TTCacheUtil::jsonFromFile(kNickNameFileName);
        if (stored && stored->is_object()) {
            for (const auto& [chatter, title] : stored->items()) {
                if (title.is_string()) (*nickNames_)[chatter] = title.get<std::string>();
            }
        }
    }
    return *nickNames_;
}

void TTInstantMessage::setNickNameDictionary(std::optional<std::map<std::string, std::string>> titles) {
    nickNames_ = std::move(titles);
    if (nickNames_) {
        saveNickNames();
    } else {
        TTCacheUtil::removeObjectForName(kNickNameFileName);
    }
}

const base::Json& TTInstantMessage::loadMessageConversationList() {
    const auto stored = TTCacheUtil::jsonFromFile(kConversationsFileName);
    setMessageConversationList(stored && stored->is_array() ? *stored : base::Json::array());
    return *messageConversationList_;
}

const base::Json& TTInstantMessage::messageConversationList() {
    if (!messageConversationList_) messageConversationList_ = std::make_shared<base::Json>(base::Json::array());
    return *messageConversationList_;
}

void TTInstantMessage::setMessageConversationList(const base::Json& list) {
    messageConversationList_ = std::make_shared<base::Json>(list.is_array() ? list : base::Json::array());
}

void TTInstantMessage::saveNickNames() const {
    if (!nickNames_) return;
    base::Json object = base::Json::object();
    for (const auto& [chatter, title] : *nickNames_) object[chatter] = title;
    TTCacheUtil::writeJson(object, kNickNameFileName);
}

void TTInstantMessage::chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                                       const std::shared_ptr<ui::ViewController>& viewController) {
    openChat(chatter, title, nullptr, viewController);
}

void TTInstantMessage::chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                                       const base::Json& glassDetail,
                                       const std::shared_ptr<ui::ViewController>& viewController) {
    openChat(chatter, title, std::make_shared<const base::Json>(productCard(glassDetail)), viewController);
}

base::Json TTInstantMessage::productCard(const base::Json& glassDetail) {
    base::Json card = base::Json::object();
    const auto copyText = [&](const char* key, const base::Json* value) {
        if (value && value->is_string()) card[key] = value->get<std::string>();
    };
    copyText("merchant_name", base::objectForKeyNotNull(glassDetail, "merchant_name"));
    copyText("name", base::objectForKeyNotNull(glassDetail, "name"));
    if (const auto* price = base::objectForKeyNotNull(glassDetail, "price")) {
        if (auto amount = KVRMoney::fromJson(*price)) card["price"] = amount->oneDecimalText();
    }
    if (const auto* images = base::objectForKeyNotNull(glassDetail, "images"); images && images->is_array()) {
        if (!images->empty() && (*images)[0].is_object()) {
            copyText("image_url", base::objectForKeyNotNull((*images)[0], "url"));
        }
    }
    copyText("detail_url", base::objectForKeyNotNull(glassDetail, "detail_url"));
    return card;
}

base::Json TTInstantMessage::orderCard(const base::Json& orderDict) {
    base::Json card = base::Json::object();
    for (const char* key : {"order_no", "order_price", "create_time", "order_state", "order_count"}) {
        const base::Json* value = orderDict.is_object() ? base::objectForKeyNotNull(orderDict, key) : nullptr;
        card[key] = value && value->is_string() ? value->get<std::string>() : std::string();
    }
    return card;
}

void TTInstantMessage::chatWithChatterOrderDict(const std::string& chatter, const std::optional<std::string>& title,
                                                const base::Json& orderDict,
                                                const std::shared_ptr<ui::ViewController>& viewController) {
    openChat(chatter, title, std::make_shared<const base::Json>(orderCard(orderDict)), viewController);
}

base::Json TTInstantMessage::afterSalesCard(const base::Json& afterSalesDict) {
    base::Json card = base::Json::object();
    card["title"] = "售后服务单";
    const std::pair<const char*, const char*> copies[] = {{"desc", "product_name"}, {"img_url", "imageUrl"},
                                                          {"order_title", "order_no"}, {"status", "order_state"},
                                                          {"time", "create_time"}};
    for (const auto& [cardKey, dictKey] : copies) {
        const base::Json* value = afterSalesDict.is_object() ? base::objectForKeyNotNull(afterSalesDict, dictKey) : nullptr;
        if (value && value->is_string()) card[cardKey] = value->get<std::string>();
    }
    return card;
}

void TTInstantMessage::chatWithChatterAfterSalesDict(const std::string& chatter, const std::optional<std::string>& title,
                                                     const base::Json& afterSalesDict,
                                                     const std::shared_ptr<ui::ViewController>& viewController) {
    openChat(chatter, title, std::make_shared<const base::Json>(afterSalesCard(afterSalesDict)), viewController);
}

base::Json TTInstantMessage::orderCardOfOrder(const KVROrder& order) {
    const auto price = order.totalPrice ? KVRMoney::fromText(*order.totalPrice) : std::nullopt;
    const double count = std::isfinite(order.totalCount) ? order.totalCount : 0.0;
    return orderCard({{"order_no", order.orderNo.value_or("")},
                      {"order_price", price ? price->oneDecimalText() : std::string()},
                      {"create_time", order.createTime ? DateHelp::getFormateDateToSecond(base::Json(*order.createTime))
                                                       : std::string()},
                      {"order_state", KVRAPIs::p_getOrderStateStringWithOrderState(order.status)},
                      {"order_count", std::to_string(static_cast<long long>(std::clamp(count, -1e15, 1e15)))}});
}

void TTInstantMessage::chatWithChatterOrder(const std::string& chatter, const std::optional<std::string>& title,
                                            const KVROrder& order,
                                            const std::shared_ptr<ui::ViewController>& viewController) {
    openChat(chatter, title, std::make_shared<const base::Json>(orderCardOfOrder(order)), viewController);
}

void TTInstantMessage::openChat(const std::string& chatter, const std::optional<std::string>& title,
                                std::shared_ptr<const base::Json> card,
                                const std::shared_ptr<ui::ViewController>& viewController) {
    auto& titles = nickNameDictionary();
    std::optional<std::string> chatTitle = title;
    if (!chatTitle) {
        if (auto it = titles.find(chatter); it != titles.end()) chatTitle = it->second;
    } else if (auto it = titles.find(chatter); it == titles.end() || it->second != *chatTitle) {
        titles[chatter] = *chatTitle;
        saveNickNames();
    }

    if (loginSuccess()) {
        presentChat(chatter, chatTitle, card, viewController);
        return;
    }
    if (!viewController) return;
    UIViewControllerTTLoading::showLoadingView(*viewController);
    std::weak_ptr<ui::ViewController> weakController = viewController;
    auto user = AppDelegate::appDelegate() ? AppDelegate::appDelegate()->user<KVRUser>() : nullptr;
    const std::string account = user ? user->userIMID.value_or("") : "";
    const std::string password = user ? user->userIMPassword.value_or("") : "";
    easeMobLoginWithUserName(
        account, password,
        [weakController, chatter, chatTitle, card] {
            auto controller = weakController.lock();
            if (!controller) return;
            UIViewControllerTTLoading::hideLoadingView(*controller);
            presentChat(chatter, chatTitle, card, controller);
        },
        [weakController](const sdk::im::Error&) {
            // A failed sign-in must not leave the overlay covering the screen for good.
            if (auto controller = weakController.lock()) UIViewControllerTTLoading::hideLoadingView(*controller);
            EMAlertView::showAlertWithTitle(kLoginFailedText, "", {}, std::string("确定"));
        });
}

void TTInstantMessage::presentChat(const std::string& chatter, const std::optional<std::string>& title,
                                   std::shared_ptr<const base::Json> card,
                                   const std::shared_ptr<ui::ViewController>& viewController) {
    if (!viewController) return;
    if (card) sharedInstantMessage().sentCards_.push_back({chatter, std::move(card)});
    auto chat = std::make_shared<ChatViewController>(chatter);
    if (title) chat->setTitle(*title);
    auto navigation = ui::NavigationController::create(chat);
    viewController->presentViewController(navigation, true);
}

void TTInstantMessage::resetForTesting() {
    if (watcher_) sdk::im::Client::shared().removeDelegate(watcher_.get());
    watcher_.reset();
    IMID_.reset();
    isLoginSuccess_ = false;
    signIn_.reset();
    waitingSignIns_.clear();
    nickNames_.reset();
    conversations_.clear();
    messageConversationList_.reset();
    sentCards_.clear();
}
