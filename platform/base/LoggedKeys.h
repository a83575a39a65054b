#pragma once

#include <optional>
#include <string_view>

namespace base {

// The one list of keys whose values a log may show (see LogMasking), each with the kind of value it holds. Written
// from the app's own records and requests: ids, amounts, counts, states and types, times, the texts a screen shows,
// phone numbers, picture and page addresses, and the keys that hold lists or objects of such records. A key is
// matched exactly as it is spelt (bytes compared, no case folding, no normalising), so "Order_ID", "ｏｒｄｅｒ_ｉｄ"
// or "order\u200B_id" are simply not on it.
//
// Nothing that is or may be a credential or personal is listed: tokens, codes a user types or redeems (sign-in,
// invitation, voucher, captcha, a grant's "code"), signs and signatures, payment ids and the payment services' own
// fields and trade strings, device ids, app keys and app ids, sessions, passwords, open and union ids, people's names
// and nicknames, postal addresses and their parts (regions, zip codes), avatars, birthdays, prescriptions, chat texts,
// remarks and reviews a shopper wrote, parcel traces (they name the courier and the receiver), and any key whose
// value may be one of these in some reply ("name", "content", "info", "comment").
class LoggedKeys {
public:
    enum class Kind {
        Id,      // a record's id or number
        Amount,  // a price, a fee, a discount, a balance
        Count,   // a number of things, a page, an index
        State,   // a status, a type, a flag, a choice
        Time,    // a time, a date, a duration
        Text,    // a text a screen shows (a title, a name of a product, a description, a reply's message)
        Phone,   // a phone number (shown as its first three and last four digits)
        Address, // an address of a picture or a page
        Records, // a list or an object of records, walked key by key; never a value of its own
    };

    // The kind of the values under `key`, or nothing for a key whose values never show. `envelopeTop` says the key
    // stands at the top of a reply's envelope, where "code", "message", "msg" and "has_more" are its status; anywhere
    // else a "code" is a one-time code and a "message" may be anyone's.
    static std::optional<Kind> kindOf(std::string_view key, bool envelopeTop = false);
};

} // namespace base
