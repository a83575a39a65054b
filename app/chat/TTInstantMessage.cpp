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
#include "platform/ui/NavigationController.h"

TTInstantMessage& TTInstantMessage::sharedInstantMessage() {
    static TTInstantMessage facade;
    return facade;
}

bool TTInstantMessage::loginSuccess() const { return sdk::im::Client::shared().isLoggedIn(); }

bool TTInstantMessage::hasUnreadMessage() {
    loadConversations();
    for (const auto& conversation : conversations_) {
        if (conversation.unreadMessagesCount != 0) return true;
    }
    return false;
}

void TTInstantMessage::loadConversations() {
    // The library keeps no conversation store for the signed-in account yet, so the list is empty until it does.
    conversations_.clear();
    sentCards_.clear();
}

void TTInstantMessage::easeMobLoginWithUserName(const std::string& userName, const std::string& password,
                                                SuccessBlock success, FailureBlock failure) {
    auto& client = sdk::im::Client::shared();
    if (client.isLoggedIn()) {
        if (client.loginInfo() && client.loginInfo()->username == userName) return;
        client.logout(false);
    }
    // A second caller for the sign-in already on its way (the launch signs the stored user in while a tapped
    // chat push asks for the same account) waits for that answer instead of being refused.
    if (pendingLogin_ && pendingLogin_->userName == userName && client.isLoginInProgress()) {
        if (success) pendingLogin_->successes.push_back(std::move(success));
        if (failure) pendingLogin_->failures.push_back(std::move(failure));
        return;
    }
    pendingLogin_.reset();
    if (!client.isLoginInProgress()) {
        pendingLogin_.emplace();
        pendingLogin_->userName = userName;
    }
    client.login(userName, password,
                 [success = std::move(success), failure = std::move(failure)](
                     const std::optional<sdk::im::LoginInfo>&, const std::optional<sdk::im::Error>& error) {
                     auto& facade = sharedInstantMessage();
                     PendingLogin waiting;
                     if (facade.pendingLogin_ && !sdk::im::Client::shared().isLoginInProgress()) {
                         waiting = std::move(*facade.pendingLogin_);
                         facade.pendingLogin_.reset();
                     }
                     if (error) {
                         if (failure) failure(*error);
                         for (auto& waiter : waiting.failures) waiter(*error);
                         return;
                     }
                     sdk::im::Client::shared().setIsAutoLoginEnabled(true);
                     facade.loadConversations();
                     if (success) success();
                     for (auto& waiter : waiting.successes) waiter();
                 });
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
    pendingLogin_.reset();
    nickNames_.reset();
    conversations_.clear();
    sentCards_.clear();
}
