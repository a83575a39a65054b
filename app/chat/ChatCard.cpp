/*
 * Reads card messages without copying the card: msgType() finds the outer entry, cardOf() picks
 * the dictionary within it, and text() takes single values from that. The pointers handed out
 * point into the "ext" they were read from, so they hold only while it lives unchanged.
 */
#include "app/chat/ChatCard.h"

#include <nlohmann/json.hpp>

namespace {

const base::Json* msgType(const base::Json& ext) { return base::objectForKeyNotNull(ext, ChatCard::kMsgTypeKey); }

} // namespace

bool ChatCard::isCard(const base::Json& ext) { return msgType(ext) != nullptr; }

bool ChatCard::isOrderCard(const base::Json& ext) {
    const base::Json* type = msgType(ext);
    return type && base::objectForKeyNotNull(*type, kOrderKey) != nullptr;
}

const base::Json* ChatCard::cardOf(const base::Json& ext) {
    const base::Json* type = msgType(ext);
    if (!type) return nullptr;
    // An "order" entry wins even when it is no dictionary: the result is then nullptr, and "track"
    // is not tried.
    const base::Json* card = base::objectForKeyNotNull(*type, kOrderKey);
    if (!card) card = base::objectForKeyNotNull(*type, kProductKey);
    return card && card->is_object() ? card : nullptr;
}

std::string ChatCard::text(const base::Json* card, std::string_view key) {
    const base::Json* value = card ? base::objectForKeyNotNull(*card, key) : nullptr;
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool ChatCard::hasTotalNumber(const base::Json& ext) {
    const base::Json* card = isOrderCard(ext) ? cardOf(ext) : nullptr;
    return card && base::objectForKeyNotNull(*card, "total_number") != nullptr;
}

bool ChatCard::isTextOnlyOrder(const base::Json& ext) {
    if (!isOrderCard(ext)) return false;
    // A null card is fine here, as text() turns it into an empty text, which lacks the prefix.
    return text(cardOf(ext), "price").starts_with(kTotalPricePrefix);
}
