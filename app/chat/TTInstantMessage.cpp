/*
 * Puts the app's chat on top of the messaging library through one shared object. Opening a chat
 * settles its title, signs in when the library is not signed in, sends the card message if there
 * is one, and then presents the chat screen. Sign-ins run one at a time: requests for the account
 * being signed in join it, others wait in a queue that is tried again when a sign-in ends. Cards
 * are built from JSON or an order by free functions and travel in a message's ext. The shared
 * state has no lock, so calls and library callbacks have to come in on one thread.
 */
#include "app/chat/TTInstantMessage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/api/records/KVROrder.h"
#include "app/api/records/KVRUser.h"
#include "app/chat/ChatCard.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EMAlertView.h"
#include "app/chat/NSDateCategory.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Window.h"

// Created at the first call and alive until the process ends, which is why the callbacks below
// fetch it again instead of capturing a pointer.
TTInstantMessage& TTInstantMessage::sharedInstantMessage() {
    static TTInstantMessage facade;
    return facade;
}

// Asks the library each time, so a sign-in it started by itself counts as well.
bool TTInstantMessage::loginSuccess() const { return sdk::im::Client::shared().isLoggedIn(); }

// Hears the end of a sign-in the library started by itself (automatic sign-in at launch), so that sign-ins asked
// for meanwhile run afterwards instead of being refused.
class TTInstantMessage::SignInWatcher : public sdk::im::ClientDelegate {
public:
    // The outcome does not matter here: after a failure just as after a success, the library is
    // free for the next request.
    void didAutoLoginWithInfo(const std::optional<sdk::im::LoginInfo>&, const std::optional<sdk::im::Error>&) override {
        sharedInstantMessage().runWaitingSignIns();
    }
    // When this is heard while signIn_ is still set, runWaitingSignIns returns at once and the
    // queue is left to finishSignIn.
    void didLoginWithInfo(const std::optional<sdk::im::LoginInfo>&, const std::optional<sdk::im::Error>&) override {
        sharedInstantMessage().runWaitingSignIns();
    }
};

// Decides in a fixed order: join the running sign-in, wait for it, find the account already signed
// in, or start. The order matters, because the account tests further down are meaningful only when
// no sign-in is under way.
void TTInstantMessage::easeMobLoginWithUserName(const std::string& userName, const std::string& password,
                                                SuccessBlock success, FailureBlock failure) {
    auto& client = sdk::im::Client::shared();
    // Matched by user name alone; the password of the joining request is not used. The callbacks
    // are kept in order of arrival and run when the shared sign-in ends.
    if (signIn_ && signIn_->userName == userName) {
        signIn_->successes.push_back(std::move(success));
        signIn_->failures.push_back(std::move(failure));
        return;
    }
    if (signIn_ || client.isLoginInProgress()) {
        // The library takes one sign-in at a time: this one runs once the sign-in under way has ended.
        if (!signIn_ && !watcher_) {
            // Needed only for a sign-in the library started itself, since finishSignIn moves the
            // queue on after the facade's own. It is made once and held in watcher_, so that
            // resetForTesting can take it off the client again.
            watcher_ = std::make_shared<SignInWatcher>();
            client.addDelegate(watcher_);
        }
        waitingSignIns_.push_back({userName, password, std::move(success), std::move(failure)});
        return;
    }
    // Signed in through the facade as this account already. The library's own account is compared too: a library
    // signed in as another account since is not left that way.
    if (client.isLoggedIn() && IMID_ && *IMID_ == userName && client.loginInfo()->username == userName) return;

    // Set before the library is called, so that a result delivered at once finds it, and so that
    // requests made meanwhile join or wait.
    signIn_ = SignIn{userName, {std::move(success)}, {std::move(failure)}};
    if (client.isLoggedIn()) {
        // Changing accounts takes two steps: the old account is signed out first and the sign-in
        // starts from that callback. An error in signing out is ignored, and the sign-in is tried
        // all the same.
        client.logout(false, [userName, password](const std::optional<sdk::im::Error>&) {
            sdk::im::Client::shared().login(userName, password, [](const auto& info, const auto& error) {
                sharedInstantMessage().finishSignIn(true, info, error);
            });
        });
        return;
    }
    client.login(userName, password, [](const auto& info, const auto& error) {
        // Passing false leaves telling the user to the failure callbacks; true, as above, makes
        // finishSignIn show an alert itself.
        sharedInstantMessage().finishSignIn(false, info, error);
    });
}

// Ends the sign-in under way: records the account, runs the collected callbacks and lets the queue
// go on.
void TTInstantMessage::finishSignIn(bool switchedAccount, const std::optional<sdk::im::LoginInfo>& info,
                                    const std::optional<sdk::im::Error>& error) {
    // A result that arrives after resetForTesting has cleared the sign-in is dropped here.
    if (!signIn_) return;
    SignIn done = std::move(*signIn_);
    // A moved-from optional still holds a value, so it has to be reset. This comes before the
    // callbacks run: one that signs in again then starts afresh instead of joining a sign-in that
    // has ended.
    signIn_.reset();
    auto& client = sdk::im::Client::shared();
    if (info && !error) {
        // Remembered for the test in easeMobLoginWithUserName that recognises an account already
        // signed in, and set before the callbacks so that they see it.
        IMID_ = done.userName;
        client.setIsAutoLoginEnabled(true);
        // A store the library cannot move to its current layout is not loaded; the sign-in still counts.
        if (!client.migrateDatabaseToLatestSDK()) client.loadDataFromDatabase();
        for (auto& success : done.successes) {
            // Callers may pass empty callbacks; calling an empty std::function would throw.
            if (success) success();
        }
    } else {
        const sdk::im::Error reported = error.value_or(sdk::im::Error{sdk::im::ErrorCode::ServerNotReachable, ""});
        if (switchedAccount) ui::AlertView::create("", kLoginFailedText, {}, std::string(kLoginFailedButton))->show();
        for (auto& failure : done.failures) {
            if (failure) failure(reported);
        }
    }
    // Last on purpose of order: if a callback has started a new sign-in, the queue keeps waiting
    // for that one.
    runWaitingSignIns();
}

void TTInstantMessage::runWaitingSignIns() {
    if (signIn_ || sdk::im::Client::shared().isLoginInProgress() || waitingSignIns_.empty()) return;
    // The queue is taken out whole because the loop may fill it again. With accounts A, B and A
    // waiting, the first A starts, B is queued once more and the second A joins the first.
    auto waiting = std::move(waitingSignIns_);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
    // before new requests are added.
    waitingSignIns_.clear();
    for (auto& request : waiting) {
        easeMobLoginWithUserName(request.userName, request.password, std::move(request.success),
                                 std::move(request.failure));
    }
}

// Reloads the conversations first, so the answer also renews conversations_, and stops at the
// first one with unread messages.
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
    // A missing conversation or one without messages gets time 0 and so sorts behind those with a
    // later time stamp.
    const auto latestTime = [](const sdk::im::ConversationPtr& conversation) -> std::int64_t {
        auto latest = conversation ? conversation->latestMessage() : nullptr;
        return latest ? latest->timestamp : 0;
    };
    // Each time is read once and kept next to its conversation. The sort then compares fixed keys,
    // which do not shift if a new message comes in meanwhile.
    std::vector<std::pair<std::int64_t, sdk::im::ConversationPtr>> keyed;
    for (auto& conversation : list) {
        const std::int64_t time = latestTime(conversation);
        keyed.emplace_back(time, std::move(conversation));
    }
    // Newest first; being stable, the sort leaves conversations with equal times in the library's
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<sdk::im::ConversationPtr> sorted;
    for (auto& [time, conversation] : keyed) sorted.push_back(std::move(conversation));
    return sorted;
}

void TTInstantMessage::refreshConversations() {
    conversations_.clear();
    for (auto& conversation : loadConversations()) conversations_.push_back(std::move(conversation));
}

// Reads the stored titles at the first use and serves them from memory afterwards. Changes made
// through the returned reference reach the file only with saveNickNames.
std::map<std::string, std::string>& TTInstantMessage::nickNameDictionary() {
    if (!nickNames_) {
        // Filled with an empty map before the file is read, so a missing or unreadable file is not
        // tried again on each call.
        nickNames_.emplace();
        const auto stored = TTCacheUtil::jsonFromFile(kNickNameFileName);
        if (stored && stored->is_object()) {
            for (const auto& [chatter, title] : stored->items()) {
                // Entries whose title is not a text are left out, as get<std::string> would throw
                // on them.
                if (title.is_string()) (*nickNames_)[chatter] = title.get<std::string>();
            }
        }
    }
    return *nickNames_;
}

void TTInstantMessage::setNickNameDictionary(std::optional<std::map<std::string, std::string>> titles) {
    // Nothing and an empty map differ: an empty map is written to the file, while nothing removes
    // the file and makes the next nickNameDictionary call read from storage again.
    nickNames_ = std::move(titles);
    if (nickNames_) {
        saveNickNames();
    } else {
        TTCacheUtil::removeObjectForName(kNickNameFileName);
    }
}

// Replaces the list in memory with the stored one; a missing file or a content other than an array
// gives an empty list.
const base::Json& TTInstantMessage::loadMessageConversationList() {
    const auto stored = TTCacheUtil::jsonFromFile(kConversationsFileName);
    setMessageConversationList(stored && stored->is_array() ? *stored : base::Json::array());
    return *messageConversationList_;
}

const base::Json& TTInstantMessage::messageConversationList() {
    // Creates the empty list on demand, so that there is an object to refer to before anything has
    // been loaded.
    if (!messageConversationList_) messageConversationList_ = std::make_shared<base::Json>(base::Json::array());
    return *messageConversationList_;
}

void TTInstantMessage::setMessageConversationList(const base::Json& list) {
    // The list becomes a new object instead of being changed in place, so a reference obtained
    // earlier must not be used after this call.
    messageConversationList_ = std::make_shared<base::Json>(list.is_array() ? list : base::Json::array());
}

void TTInstantMessage::saveNickNames() const {
    // Titles that were never loaded are not written; otherwise an empty object would replace the
    // stored ones.
    if (!nickNames_) return;
    base::Json object = base::Json::object();
    for (const auto& [chatter, title] : *nickNames_) object[chatter] = title;
    TTCacheUtil::writeJson(object, kNickNameFileName);
}

void TTInstantMessage::chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                                       const std::shared_ptr<ui::ViewController>& viewController) {
    chatWithChatter(chatter, title, nullptr, nullptr, viewController);
}

void TTInstantMessage::chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                                       const base::Json& glassDetail,
                                       const std::shared_ptr<ui::ViewController>& viewController) {
    chatWithChatter(chatter, title, &glassDetail, nullptr, viewController);
}

void TTInstantMessage::chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                                       const base::Json* glassDetail, const KVROrder* order,
                                       const std::shared_ptr<ui::ViewController>& viewController) {
    // One card at most: the product's when there is one, else the order's.
    CardSender card;
    if (glassDetail) {
        // The detail is copied into the closure, because a sign-in may come first and the caller's
        // object may be gone by the time the card is sent.
        card = [chatter, detail = *glassDetail] {
            sharedInstantMessage().sendProductInfoMessage(&detail, nullptr, chatter);
        };
    } else if (order) {
        // One shared, constant copy of the order: copying the closure then copies only the
        // pointer.
        auto kept = std::make_shared<const KVROrder>(*order);
        card = [chatter, kept] { sharedInstantMessage().sendProductInfoMessage(nullptr, kept.get(), chatter); };
    }
    openChat(chatter, title, std::move(card), viewController);
}

void TTInstantMessage::chatWithChatterOrderDict(const std::string& chatter, const std::optional<std::string>& title,
                                                const base::Json& orderDict,
                                                const std::shared_ptr<ui::ViewController>& viewController) {
    // The dictionary is captured by value for the same reason as the product detail: sending may
    // have to wait for the sign-in.
    openChat(chatter, title, [chatter, orderDict] { sharedInstantMessage().sendOrderMessage(&orderDict, chatter); },
             viewController);
}

void TTInstantMessage::chatWithChatterOrder(const std::string& chatter, const std::optional<std::string>& title,
                                            const KVROrder& order,
                                            const std::shared_ptr<ui::ViewController>& viewController) {
    chatWithChatter(chatter, title, nullptr, &order, viewController);
}

void TTInstantMessage::chatWithChatterAfterSalesDict(const std::string& chatter, const std::optional<std::string>& title,
                                                     const base::Json& afterSalesDict,
                                                     const std::shared_ptr<ui::ViewController>& viewController) {
    openChat(chatter, title,
             [chatter, afterSalesDict] { sharedInstantMessage().sendAfterSalesMessage(&afterSalesDict, chatter); },
             viewController);
}

// The common end of the chatWith methods. The card is passed as a closure that is not run until
// the library is signed in.
void TTInstantMessage::openChat(const std::string& chatter, const std::optional<std::string>& title,
                                CardSender sendCard, const std::shared_ptr<ui::ViewController>& viewController) {
    auto& titles = nickNameDictionary();
    std::optional<std::string> chatTitle = title;
    // Without a title the one remembered for this chatter is used. A title that is given wins, and
    // is stored only when it is new or different, which spares a file write on each opening.
    if (!chatTitle) {
        if (auto it = titles.find(chatter); it != titles.end()) chatTitle = it->second;
    } else if (auto it = titles.find(chatter); it == titles.end() || it->second != *chatTitle) {
        titles[chatter] = *chatTitle;
        saveNickNames();
    }

    // When signed in, everything happens within this call; otherwise it returns with the loading
    // view up and the callbacks do the rest.
    if (loginSuccess()) {
        presentChat(chatter, chatTitle, sendCard, viewController);
        return;
    }
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user<KVRUser>() : nullptr;
    showLoadingViewWithMessage(kLoggingInText);
    // Held weakly, so that the waiting sign-in does not keep a closed screen alive.
    std::weak_ptr<ui::ViewController> weakController = viewController;
    easeMobLoginWithUserName(
        user ? user->userIMID.value_or("") : "", user ? user->userIMPassword.value_or("") : "",
        [weakController, chatter, chatTitle, sendCard = std::move(sendCard)] {
            auto& facade = sharedInstantMessage();
            // Taken down before the chat is presented, and also when the screen has gone and no
            // chat will follow.
            facade.hideLoadingView();
            base::NotificationCenter::defaultCenter().post(kMessageStateNotification);
            // A screen closed while the sign-in ran opens nothing.
            if (auto controller = weakController.lock()) presentChat(chatter, chatTitle, sendCard, controller);
        },
        [](const sdk::im::Error&) {
            // On failure neither the card is sent nor the chat opened. The loading view has to go
            // here as well, or it would stay on the window.
            sharedInstantMessage().hideLoadingView();
            EMAlertView::showAlertWithTitle(kLoginFailedAlertTitle, kLoginFailedText, {},
                                            std::string(kLoginFailedButton));
        });
}

void TTInstantMessage::presentChat(const std::string& chatter, const std::optional<std::string>& title,
                                   const CardSender& sendCard,
                                   const std::shared_ptr<ui::ViewController>& viewController) {
    // Tested before the card, so that no card goes out when there is no screen to show the chat
    // from.
    if (!viewController) return;
    // The card is handed to the client before the chat screen is created.
    if (sendCard) sendCard();
    auto chat = ChatViewController::initWithChatter(chatter, false);
    if (title) chat->setTitle(*title);
    auto navigation = ui::NavigationController::create(chat);
    viewController->presentViewController(navigation, true);
}

void TTInstantMessage::showLoadingViewWithMessage(const std::string& message) {
    // Only one loading view is remembered in hud_. Without this, a second one would replace the
    // first, which could then no longer be hidden.
    hideLoadingView();
    auto delegate = AppDelegate::appDelegate();
    auto window = delegate ? delegate->window() : nullptr;
    // Without a window none is shown; hideLoadingView then simply finds nothing to do.
    if (!window) return;
    hud_ = UIViewControllerTTLoading::presentLoadingHud(window, message, {});
}

void TTInstantMessage::hideLoadingView() {
    if (!hud_) return;
    hud_->hide(true);
    hud_.reset();
}

// Card messages ---------------------------------------------------------------------------------------------

namespace {

// A dictionary value as card text: texts as they are, numbers in their text form; other kinds count as missing.
std::optional<std::string> dictText(const base::Json* dict, const char* key) {
    // A null dictionary is allowed and reads as if the key were missing, so callers need no test
    // of their own.
    const base::Json* value = dict ? base::objectForKeyNotNull(*dict, key) : nullptr;
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return base::describe(*value);
    return std::nullopt;
}

// A missing text leaves the key out of the card instead of writing an empty value.
void putText(base::Json& card, const char* key, const std::optional<std::string>& text) {
    if (text) card[key] = *text;
}

// "%.1f"-shaped price text to the fen ("128" gives "128.0", "12.35" gives "12.35"); what is no amount shows 0.
std::string priceText(const base::Json* price) { return KVRMoney::fromJsonOrZero(price).oneDecimalText(); }

// The order time of a millisecond time stamp text, "yyyy-MM-dd  HH:mm:ss" in the device's zone and locale.
// A text that is not wholly a number gives nothing rather than a date of 1970.
std::optional<std::string> orderTimeText(const std::optional<std::string>& milliseconds) {
    if (!milliseconds) return std::nullopt;
    const std::string text = base::trimWhitespace(*milliseconds);
    double value = 0;
    // from_chars stops at the first character that does not fit, so comparing `end` with the end
    // of the text turns away "12ab". It also accepts "inf" and "nan", which is why the value is
    // tested for being finite.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    const auto formatter = NSDateFormatterCategory::dateFormatterWithFormat("yyyy-MM-dd  HH:mm:ss");
    if (!formatter) return std::nullopt;
    // The stamp is in milliseconds and the formatter takes seconds: 1700000000000 becomes
    // 1700000000.
    std::string shown = formatter->string(value / 1000.0);
    if (shown.empty()) return std::nullopt;
    return shown;
}

base::Json wrapCard(const char* kind, base::Json card) {
    // The nested braces form an object in an object: the message type key holds one entry, named
    // by `kind`, whose value is the card.
    return {{ChatCard::kMsgTypeKey, {{kind, std::move(card)}}}};
}

base::Json productCard(const base::Json& glassDetail) {
    base::Json card = base::Json::object();
    card["title"] = "我正在看";
    const auto merchant = dictText(&glassDetail, "merchant_name");
    const auto name = dictText(&glassDetail, "name");
    // With both names they are joined by a space, with one that one stands alone, and with neither
    // the card has no "desc".
    if (merchant && name) {
        card["desc"] = *merchant + " " + *name;
    } else if (merchant || name) {
        card["desc"] = merchant ? *merchant : *name;
    }
    // Written even when the detail has no price, which then shows as zero; a price of 12.35 gives
    // "￥:12.35元".
    card["price"] = "￥:" + priceText(base::objectForKeyNotNull(glassDetail, "price")) + "元";
    if (const auto* images = base::objectForKeyNotNull(glassDetail, "images"); images && images->is_array()) {
        // Only the first picture is used. The array must not be empty, as front() on an empty one
        // is undefined.
        if (!images->empty()) putText(card, "img_url", dictText(&images->front(), "url"));
    }
    putText(card, "item_url", dictText(&glassDetail, "detail_url"));
    return wrapCard(ChatCard::kProductKey, std::move(card));
}

std::optional<base::Json> orderObjectCard(const KVROrder& order) {
    // An order without items gives no card, and sendProductInfoMessage then sends no message at
    // all.
    if (!order.orderItems || order.orderItems->empty()) return std::nullopt;
    const auto& items = *order.orderItems;
    base::Json card = base::Json::object();
    const std::string status = TTInstantMessage::titleWithOrderStatus(order.status);
    const auto time = orderTimeText(order.createTime);
    // A total that is missing and one that cannot be read both come out as zero in the same text
    // form.
    const std::string total = order.totalPrice ? KVRMoney::fromText(*order.totalPrice).value_or(KVRMoney()).oneDecimalText()
                                               : KVRMoney().oneDecimalText();
    putText(card, "order_title", order.orderNo);
    card["status"] = status;
    putText(card, "time", time);
    // A single item is shown by its own name, lens and picture; several are summed up by their
    // count, status and time. The item pointer may be null, hence the tests.
    if (items.size() == 1) {
        const auto& item = items.front();
        std::string desc = item && item->name ? *item->name : std::string();
        // The lens is joined with a plus sign, so "A" with lens "B" reads "A+B"; an empty lens
        // name adds nothing.
        if (item && item->glassLensName && !item->glassLensName->empty()) desc += "+" + *item->glassLensName;
        if (!desc.empty()) card["desc"] = desc;
        card["price"] = "￥:" + total + "元";
        if (item) putText(card, "img_url", item->thumbnail);
    } else {
        // Counts the entries of the order, not pieces within an entry: three entries give "数量:x3".
        const std::string count = "数量:x" + std::to_string(items.size());
        card["total_number"] = count;
        card["price"] = std::string(ChatCard::kTotalPricePrefix) + "￥" + total + "元";
        // Without an order time the label stays with nothing behind it, while the separate "time"
        // entry is left out.
        card["desc"] = count + ",订单状态:" + status + ",下单时间:" + time.value_or("");
        card["img_url"] = "";
    }
    card["item_url"] = KVRBuildSettings::staticWebHost();
    card["title"] = "订单详情";
    return wrapCard(ChatCard::kOrderKey, std::move(card));
}

base::Json orderDictCard(const base::Json& orderDict) {
    base::Json card = base::Json::object();
    card["title"] = "订单详情";
    putText(card, "order_title", dictText(&orderDict, "order_no"));
    // Unlike most entries this one is written without a value too, leaving just the label.
    card["total_number"] = "数量:x" + dictText(&orderDict, "order_count").value_or("");
    if (const auto price = dictText(&orderDict, "order_price")) {
        // The price goes in as the dictionary gives it, without the money formatting that
        // orderObjectCard applies; "create_time" below is likewise copied and not converted.
        card["price"] = std::string(ChatCard::kTotalPricePrefix) + "￥" + *price + "元";
    }
    putText(card, "status", dictText(&orderDict, "order_state"));
    putText(card, "time", dictText(&orderDict, "create_time"));
    return wrapCard(ChatCard::kOrderKey, std::move(card));
}

base::Json afterSalesCard(const base::Json& afterSalesDict) {
    base::Json card = base::Json::object();
    card["title"] = "售后服务单";
    putText(card, "desc", dictText(&afterSalesDict, "product_name"));
    putText(card, "img_url", dictText(&afterSalesDict, "imageUrl"));
    putText(card, "order_title", dictText(&afterSalesDict, "order_no"));
    putText(card, "status", dictText(&afterSalesDict, "order_state"));
    putText(card, "time", dictText(&afterSalesDict, "create_time"));
    // After-sales cards go out under the same key as order cards, so a reader of that key tells
    // them apart by their content, such as the title.
    return wrapCard(ChatCard::kOrderKey, std::move(card));
}

} // namespace

// Sends a one-to-one text message whose card sits in ext; the text body only holds the
// placeholder. Without ext the placeholder goes out alone.
void TTInstantMessage::sendCard(const std::string& receiver, std::optional<base::Json> ext) {
    sdk::im::Message message;
    message.to = receiver;
    message.conversationChatter = receiver;
    message.chatType = sdk::im::ChatType::Chat;
    message.bodies.push_back(sdk::im::TextBody{ChatCard::kPlaceholderText});
    if (ext) message.setExt(std::move(*ext));
    // The message is handed over and no result is looked at here, so callers do not learn whether
    // it was delivered.
    sdk::im::Client::shared().sendMessage(std::move(message));
}

void TTInstantMessage::sendProductInfoMessage(const base::Json* glassDetail, const KVROrder* order,
                                              const std::string& receiver) {
    // The order comes first when both are given. One without items ends the call too, without
    // falling back to the product.
    if (order) {
        if (auto card = orderObjectCard(*order)) sendCard(receiver, std::move(card));
        return;
    }
    if (glassDetail) sendCard(receiver, productCard(*glassDetail));
}

void TTInstantMessage::sendOrderMessage(const base::Json* orderDict, const std::string& receiver) {
    // A null dictionary still sends a message, but one without a card.
    sendCard(receiver, orderDict ? std::optional(orderDictCard(*orderDict)) : std::nullopt);
}

void TTInstantMessage::sendAfterSalesMessage(const base::Json* afterSalesDict, const std::string& receiver) {
    // A null dictionary is treated as an empty one, so the card goes out with nothing but its
    // title.
    sendCard(receiver, afterSalesCard(afterSalesDict ? *afterSalesDict : base::Json::object()));
}

std::string TTInstantMessage::titleWithOrderStatus(std::int64_t status) {
    switch (status) {
    case 0: return "待支付";
    case 10: return "已支付";
    case 20: return "待收货";
    case 30: return "已完成";
    case 40: return "订单超时取消";
    // An unknown status gives an empty text, which orderObjectCard still writes into the card.
    default: return {};
    }
}

void TTInstantMessage::resetForTesting() {
    hideLoadingView();
    // The watcher is taken off the client before it is released. Only memory is cleared here: the
    // stored titles and conversation list stay in their files and are read again when next asked
    // for.
    if (watcher_) sdk::im::Client::shared().removeDelegate(watcher_.get());
    watcher_.reset();
    IMID_.reset();
    isLoginSuccess_ = false;
    signIn_.reset();
    waitingSignIns_.clear();
    nickNames_.reset();
    conversations_.clear();
    messageConversationList_.reset();
}
