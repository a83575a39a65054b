#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/sdk/im/Error.h"

class KVROrder;

namespace ui {
class ViewController;
}

// The chat facade the rest of the app uses: sign-in to the instant-messaging service, the unread state, the
// chatters' display titles and the way into a one-to-one chat. One shared instance; main thread only.
class TTInstantMessage {
public:
    static constexpr const char* kNickNameFileName = "com.kelvora.instantMessage.nicknames.plist";
    static constexpr const char* kLoginFailedText = "即时通讯登录失败";

    using SuccessBlock = std::function<void()>;
    using FailureBlock = std::function<void(const sdk::im::Error& error)>;

    // One conversation as the facade last loaded it.
    struct Conversation {
        std::string chatter;
        int unreadMessagesCount = 0;
    };

    static TTInstantMessage& sharedInstantMessage();

    // Whether the instant-messaging library reports an account as signed in.
    bool loginSuccess() const;

    // Reloads the conversation list, then answers whether any conversation has unread messages.
    bool hasUnreadMessage();
    const std::vector<Conversation>& conversations() const { return conversations_; }

    // Signs the library in with the chat account. Already signed in as that account: returns without calling
    // either block. Signed in as another account: signs out first. On success switches on automatic sign-in,
    // loads the conversations and calls `success`; on failure calls `failure`.
    void easeMobLoginWithUserName(const std::string& userName, const std::string& password,
                                  SuccessBlock success = {}, FailureBlock failure = {});

    // Chatter id → display title, read once from its file and kept in memory.
    std::map<std::string, std::string>& nickNameDictionary();

    // Opens the one-to-one chat with `chatter`, presented modally (animated) in a navigation stack on
    // `viewController`. No title takes the cached one; a new title replaces it and is written to the file. When
    // not signed in, signs in with the current user's chat account first behind a loading overlay; a failed
    // sign-in hides the overlay and shows an alert.
    void chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                         const std::shared_ptr<ui::ViewController>& viewController);

    // The same with a product card sent first: `glassDetail` is the product-detail object a product page shows
    // (the copy its KVRGlassDetailObj keeps). The card holds "merchant_name", "name", "price" (one decimal, two
    // when the price has single fen), "image_url" (the first picture) and "detail_url"; values that are missing
    // are left out.
    void chatWithChatter(const std::string& chatter, const std::optional<std::string>& title,
                         const base::Json& glassDetail, const std::shared_ptr<ui::ViewController>& viewController);
    static base::Json productCard(const base::Json& glassDetail);

    // The same with an order card sent first. The card holds the texts "order_no", "order_price", "create_time",
    // "order_state" and "order_count"; a value the caller lacks is sent as the empty text.
    void chatWithChatterOrderDict(const std::string& chatter, const std::optional<std::string>& title,
                                  const base::Json& orderDict, const std::shared_ptr<ui::ViewController>& viewController);
    static base::Json orderCard(const base::Json& orderDict);
    // The card of an order of the order list: its number, total with one decimal, creation time, state text and
    // number of pieces.
    void chatWithChatterOrder(const std::string& chatter, const std::optional<std::string>& title,
                              const KVROrder& order, const std::shared_ptr<ui::ViewController>& viewController);
    static base::Json orderCardOfOrder(const KVROrder& order);

    // The same with an after-sales card sent first, from the after-sales centre's application dictionary
    // ("order_no", "imageUrl", "create_time", "order_state", "product_name").
    void chatWithChatterAfterSalesDict(const std::string& chatter, const std::optional<std::string>& title,
                                       const base::Json& afterSalesDict,
                                       const std::shared_ptr<ui::ViewController>& viewController);
    static base::Json afterSalesCard(const base::Json& afterSalesDict);

    // A card handed to a chatter when its chat opened, oldest first; sending them is the chat screen's work.
    struct SentCard {
        std::string chatter;
        std::shared_ptr<const base::Json> card;
    };
    const std::vector<SentCard>& sentCards() const { return sentCards_; }

    // Forgets the loaded titles and conversations.
    void resetForTesting();

private:
    TTInstantMessage() = default;
    void loadConversations();
    void saveNickNames() const;
    void openChat(const std::string& chatter, const std::optional<std::string>& title,
                  std::shared_ptr<const base::Json> card, const std::shared_ptr<ui::ViewController>& viewController);
    static void presentChat(const std::string& chatter, const std::optional<std::string>& title,
                            std::shared_ptr<const base::Json> card,
                            const std::shared_ptr<ui::ViewController>& viewController);

    // Callers that joined the sign-in in progress, answered with it.
    struct PendingLogin {
        std::string userName;
        std::vector<SuccessBlock> successes;
        std::vector<FailureBlock> failures;
    };

    std::optional<PendingLogin> pendingLogin_;
    std::optional<std::map<std::string, std::string>> nickNames_;
    std::vector<Conversation> conversations_;
    std::vector<SentCard> sentCards_;
};
