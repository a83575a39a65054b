#pragma once

#include <optional>
#include <string_view>

namespace base {

// The one list of keys whose values a log may show (see LogMasking), each with the kind of value it holds. Written
// from the app's own records and requests: ids, amounts, counts, states and types, times, the shop's own texts that a
// screen shows, phone numbers, picture and page addresses, and the keys that hold lists or objects of such records.
// A key is matched exactly as it is spelt (bytes compared, no case folding, no normalising), so "Order_ID",
// "ｏｒｄｅｒ_ｉｄ" or "order\u200B_id" are simply not on it.
//
// Nothing that is or may be a credential or personal is listed: tokens, codes a user types or redeems (sign-in,
// invitation, voucher, captcha, a grant's "code"), signs and signatures, payment ids and the payment services' own
// fields and trade strings, device ids, app keys and app ids, sessions, passwords, open and union ids, people's names
// and nicknames, genders, postal addresses and their parts (regions, zip codes), avatars, birthdays, prescriptions and
// their names, parcel traces (they name the courier and the receiver). Nor is anything a shopper types or picks from
// their own life (but a phone number, which shows masked under a phone key): descriptions, remarks, review texts,
// feedback and chat texts, search words, the waybill of a parcel sent back. An entry is checked against every request
// that sends its key, not only the reply that holds it, so a key that is a shown text in one reply but carries typed
// text in some request ("desc", "keyword", "eye_examine_name") is not listed, nor is any key whose value may be one of
// these ("name", "content", "info", "comment", "remark"; the order counts' "comment" is a count in one place only, see
// Place).
class LoggedKeys {
public:
    enum class Kind {
        Id,      // a record's id or number
        Amount,  // a price, a fee, a discount, a balance
        Count,   // a number of things, a page, an index
        State,   // a status, a type, a flag, a choice
        Time,    // a time, a date, a duration
        Text,    // a text the shop or a service wrote (a title, a product's name, a reply's message)
        Phone,   // a phone number (shown as its first three and last four digits)
        Address, // an address of a picture or a page
        Records, // a list or an object of records, walked key by key; never a value of its own
    };

    // Where a key stands. A few keys are known only in one place of a reply envelope; anywhere else they are what
    // the same key holds in a request or a record.
    enum class Place {
        Anywhere,
        EnvelopeTop,  // a member of a reply envelope: "code", "message", "msg" and "has_more" are its status (anywhere
                      // else a "code" is a one-time code and a "message" may be anyone's)
        EnvelopeData, // a member of the envelope's "data" object (not of the objects of a "data" list): the order
                      // counts' "comment" is a count (anywhere else it is an order's remark or a review)
    };

    // The kind of the values under `key` standing at `place`, or nothing for a key whose values never show there.
    static std::optional<Kind> kindOf(std::string_view key, Place place = Place::Anywhere);
    // The place of the members of an object that stands under `key` at `place`.
    static Place placeWithin(Place place, std::string_view key);
};

} // namespace base
