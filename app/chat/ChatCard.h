#pragma once

#include <string>
#include <string_view>

#include "platform/base/Json.h"

// The card format of chat card messages: a text message whose text is a fixed placeholder and whose "ext" is
// {"msgtype": {K: card}}, K "track" for a product card or "order" for an order or after-sales card; the card maps
// its keys to texts. The builders of TTInstantMessage write it; the chat cells and card bubbles read it here. Cards
// come from other clients too, so reading trusts nothing: a key of the wrong kind reads as missing.
class ChatCard {
public:
    static constexpr const char* kPlaceholderText = "客服图文混排消息";
    static constexpr const char* kMsgTypeKey = "msgtype";
    static constexpr const char* kProductKey = "track";
    static constexpr const char* kOrderKey = "order";
    // Beside "msgtype" in the "ext": the name of an app picture shown while the card's picture downloads.
    static constexpr const char* kImageNameKey = "imageName";
    // An order card whose price begins with this is the text-only variant (orders of two or more items).
    static constexpr const char* kTotalPricePrefix = "总金额:";

    // Whether the "ext" carries a card at all ("msgtype" present); without, a text message is plain text.
    static bool isCard(const base::Json& ext);
    // Whether the card is an order card (an "order" entry under "msgtype").
    static bool isOrderCard(const base::Json& ext);
    // The card dictionary: the "order" entry, else the "track" entry; nullptr when it is missing or no dictionary.
    static const base::Json* cardOf(const base::Json& ext);
    // A text of the card; empty when missing or not a text.
    static std::string text(const base::Json* card, std::string_view key);
    // Whether an order card has a "total_number" (what its row height goes by).
    static bool hasTotalNumber(const base::Json& ext);
    // Whether an order card's "price" begins with "总金额:" (what its bubble goes by).
    static bool isTextOnlyOrder(const base::Json& ext);
};
