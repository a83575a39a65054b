#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/sdk/im/Conversation.h"
#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/LoginInfo.h"

class KVROrder;

namespace ui {
class ProgressHud;
class ViewController;
} // namespace ui

// The chat facade the rest of the app uses: sign-in to the instant-messaging service, the unread state, the stored
// conversations, the chatters' display titles and the way into a one-to-one chat. One shared instance; main
// thread only.
class TTInstantMessage {
public:
    static constexpr const char* kNickNameFileName = "com.kelvora.instantMessage.nicknames.plist";
    // Read by loadMessageConversationList only; the app never writes it.
    static constexpr const char* kConversationsFileName = "com.kelvora.instantMessage.conversations.plist";
    static constexpr const char* kLoginFailedText = "即时通讯登录失败";
    static constexpr const char* kLoginFailedButton = "OK";
    // The title of the openers' alert when their sign-in fails.
    static constexpr const char* kLoginFailedAlertTitle = "Alert";
    static constexpr const char* kLoggingInText = "正在登录即时通讯";
    static constexpr const char* kMessageStateNotification = "com_kvr_message_state_refresh_notification";

    using SuccessBlock = std::function<void()>;
    using FailureBlock = std::function<void(const sdk::im::Error& error)>;

    static TTInstantMessage& sharedInstantMessage();

    // Whether the instant-messaging library reports an account as signed in.
    bool loginSuccess() const;

    // Signs the library in with a chat account:
    // - signed in through this facade as `userName` (and the library still is): returns at once, neither block is
    //   called;
    // - signed in otherwise (another account, or the library's own automatic sign-in of this run): signs out
    //   (keeping the push binding), then in; a failure then shows the alert "即时通讯登录失败" with "OK" before
    //   `failure`;
    // - not signed in: signs in; a failure only calls `failure`.
    // On success: remembers the account as IMID, switches automatic sign-in on, asks the library to migrate data
    // of an older version and, when that went well, to load the stored data; then calls `success`.
    // A second call for the account being signed in waits for that answer; a call for another account waits
    // until the sign-in under way has ended and then runs as above.
    void easeMobLoginWithUserName(const std::string& userName, const std::string& password,
                                  SuccessBlock success = {}, FailureBlock failure = {});

    // Refreshes the conversations, then answers whether any has unread messages.
    bool hasUnreadMessage();
    // The stored conversations, newest latest message first (no latest message counts as time 0).
    std::vector<sdk::im::ConversationPtr> loadConversations();
    // Replaces `conversations` by loadConversations.
    void refreshConversations();
    std::vector<sdk::im::ConversationPtr>& conversations() { return conversations_; }
    void setConversations(std::vector<sdk::im::ConversationPtr> conversations) {
        conversations_ = std::move(conversations);
    }

    // Chatter id → display title, read once from its file and kept in memory.
    std::map<std::string, std::string>& nickNameDictionary();
    // Stores the titles and writes them to their file; none forgets them and deletes the file.
    void setNickNameDictionary(std::optional<std::map<std::string, std::string>> titles);

    // The list (a JSON array) read from the conversations file; empty when there is none.
    const base::Json& loadMessageConversationList();
    const base::Json& messageConversationList();
    void setMessageConversationList(const base::Json& list);

    // The account of the last sign-in that succeeded through this facade; never cleared.
    const std::optional<std::string>& IMID() const { return IMID_; }
    void setIMID(std::optional<std::string> imid) { IMID_ = std::move(imid); }
    // Part of the interface; nothing in the app sets it.
    bool isLoginSuccess() const { return isLoginSuccess_; }
    void setIsLoginSuccess(bool success) { isLoginSuccess_ = success; }

    // Opens the one-to-one chat with `chatter`, presented modally (animated) as the root of a navigation stack of
    // its own on `viewController`. No title takes the cached one; a new title replaces it and is written to the
    // file. When not signed in, signs in with the current user's chat account first behind the facade's overlay
    // "正在登录即时通讯"; then tells the app the unread state may have changed, sends the card and opens the chat,
    // or, when the sign-in fails, shows the alert "Alert" / "即时通讯登录失败" / "OK" and opens nothing.
    void chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                         const std::shared_ptr<ui::ViewController>& viewController);

    // The same with a product card sent first: `glassDetail` is the product-detail dictionary a product page shows
    // (the copy its KVRGlassDetailObj keeps).
    void chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                         const base::Json& glassDetail, const std::shared_ptr<ui::ViewController>& viewController);
    // The common opener the others lead to: with a product-detail dictionary the product card is sent (an order
    // given as well sends nothing of its own), with only an order that order's card, with neither no card.
    void chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                         const base::Json* glassDetail, const KVROrder* order,
                         const std::shared_ptr<ui::ViewController>& viewController);
    // The same with an order card sent first, from an order dictionary of the order screens ("order_no",
    // "order_count", "order_price", "create_time", "order_state", already formatted).
    void chatWithChatterOrderDict(const std::string& chatter, const std::optional<std::string>& title,
                                  const base::Json& orderDict, const std::shared_ptr<ui::ViewController>& viewController);
    // The same with the card of an order of the order list.
    void chatWithChatterOrder(const std::string& chatter, const std::optional<std::string>& title,
                              const KVROrder& order, const std::shared_ptr<ui::ViewController>& viewController);
    // The same with an after-sales card sent first, from the after-sales centre's application dictionary
    // ("order_no", "imageUrl", "create_time", "order_state", "product_name").
    void chatWithChatterAfterSalesDict(const std::string& chatter, const std::optional<std::string>& title,
                                       const base::Json& afterSalesDict,
                                       const std::shared_ptr<ui::ViewController>& viewController);

    // Card messages (the format is ChatCard's). Each sends one text message with the card in its "ext" to
    // `receiver` through the library and does not wait: a failed send shows as the message's delivery state in the
    // chat. Values the source lacks leave their keys out; prices are shown to the fen.
    //
    // A product card from a product-detail dictionary ("merchant_name", "name", "price", "images", "detail_url"),
    // or, when an order is given, the order's card instead. An order without items sends nothing.
    void sendProductInfoMessage(const base::Json* glassDetail, const KVROrder* order, const std::string& receiver);
    // An order card from an order dictionary; without a dictionary the message goes without a card.
    void sendOrderMessage(const base::Json* orderDict, const std::string& receiver);
    // An after-sales card from the after-sales centre's application dictionary.
    void sendAfterSalesMessage(const base::Json* afterSalesDict, const std::string& receiver);
    // The text of an order state code on an order card: 0 "待支付", 10 "已支付", 20 "待收货", 30 "已完成",
    // 40 "订单超时取消", anything else empty.
    static std::string titleWithOrderStatus(std::int64_t status);

    // The facade's own spinner overlay on the application window, at most one at a time.
    void showLoadingViewWithMessage(const std::string& message);
    void hideLoadingView();

    // Forgets the loaded titles, conversations, the remembered account and sign-ins under way.
    void resetForTesting();

private:
    struct SignInRequest {
        std::string userName;
        std::string password;
        SuccessBlock success;
        FailureBlock failure;
    };
    // The sign-in under way through the facade, with every caller waiting for it.
    struct SignIn {
        std::string userName;
        std::vector<SuccessBlock> successes;
        std::vector<FailureBlock> failures;
    };
    class SignInWatcher;

    TTInstantMessage() = default;
    void finishSignIn(bool switchedAccount, const std::optional<sdk::im::LoginInfo>& info,
                      const std::optional<sdk::im::Error>& error);
    void runWaitingSignIns();
    void saveNickNames() const;
    // Sends the opener's card, when it has one, just before the chat is presented.
    using CardSender = std::function<void()>;
    void openChat(const std::string& chatter, const std::optional<std::string>& title, CardSender sendCard,
                  const std::shared_ptr<ui::ViewController>& viewController);
    static void presentChat(const std::string& chatter, const std::optional<std::string>& title,
                            const CardSender& sendCard, const std::shared_ptr<ui::ViewController>& viewController);
    static void sendCard(const std::string& receiver, std::optional<base::Json> ext);

    std::optional<std::string> IMID_;
    bool isLoginSuccess_ = false;
    std::optional<SignIn> signIn_;
    std::vector<SignInRequest> waitingSignIns_;
    std::shared_ptr<SignInWatcher> watcher_;
    std::optional<std::map<std::string, std::string>> nickNames_;
    std::vector<sdk::im::ConversationPtr> conversations_;
    std::shared_ptr<base::Json> messageConversationList_; // an array, made on first use
    std::shared_ptr<ui::ProgressHud> hud_;
};
