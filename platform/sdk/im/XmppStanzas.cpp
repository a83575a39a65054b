/*
 * Turns the app's chat messages and read markers into XMPP stanzas, and sorts what arrives into a
 * message, a marker, a returned message or something to ignore. On the way out, chatMessage and
 * displayedMarker build a tree that the caller sends and then releases. On the way in, read looks
 * at the sender and type first, then prefers the app's payload to the plain text, and checks sizes
 * and the id before it reports a message. The functions keep no state between calls.
 */
#include "platform/sdk/im/XmppStanzas.h"

#include <strophe.h>

#include <cctype>
#include <ctime>
#include <memory>

#include "platform/sdk/im/PayloadCodec.h"
#include "platform/sdk/im/StanzaAccess.h"

namespace sdk::im {

// The header writes the payload's limit as a plain 64 * 1024; this ties it to
// PayloadCodec::kMaxBytes, so changing one alone stops the build. The sum is 6 * (65536 + 65536) +
// 32768 = 819200 bytes.
static_assert(XmppStanzas::kMaxStanzaBytes == 6 * (PayloadCodec::kMaxBytes + XmppStanzas::kMaxBodyBytes) + 32 * 1024,
              "the stanza bound holds a payload and a fallback text of the largest size, each byte a six-byte entity");

namespace {

using stanza::attribute;
using stanza::element;

constexpr const char* kDelayNamespace = "urn:xmpp:delay";
constexpr const char* kStanzaErrorNamespace = "urn:ietf:params:xml:ns:xmpp-stanzas";

// The text of an element, nothing when it holds more than `limit` bytes.
std::optional<std::string> textOf(xmpp_stanza_t* element, std::size_t limit) {
    std::string text;
    for (auto* child = xmpp_stanza_get_children(element); child; child = xmpp_stanza_get_next(child)) {
        // Only the element's direct text counts; nested elements are passed over with whatever
        // they hold.
        if (!xmpp_stanza_is_text(child)) continue;
        const char* part = xmpp_stanza_get_text_ptr(child);
        if (!part) continue;
        text += part;
        // Checked after each piece, so an oversized text is given up early; a text of exactly
        // `limit` bytes still passes.
        if (text.size() > limit) return std::nullopt;
    }
    return text;
}

void addText(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const std::string& text) {
    auto* node = xmpp_stanza_new(ctx);
    xmpp_stanza_set_text_with_size(node, text.data(), text.size());
    // The 0 means the child is not cloned: the parent takes over the caller's reference, so the
    // node must not be released here. addChild works the same way.
    xmpp_stanza_add_child_ex(parent, node, 0);
}

void addChild(xmpp_stanza_t* parent, xmpp_stanza_t* child) {
    xmpp_stanza_add_child_ex(parent, child, 0);
}

Error errorOf(xmpp_stanza_t* stanza) {
    auto* error = xmpp_stanza_get_child_by_name(stanza, "error");
    std::string condition;
    if (error) {
        for (auto* child = xmpp_stanza_get_children(error); child; child = xmpp_stanza_get_next(child)) {
            const char* ns = xmpp_stanza_get_ns(child);
            const char* name = xmpp_stanza_get_name(child);
            // The optional <text> shares the condition's namespace and may come first, so it is
            // skipped by name; otherwise "text" would be taken for the condition.
            if (ns && name && std::string(ns) == kStanzaErrorNamespace && std::string(name) != "text") {
                condition = name;
                break;
            }
        }
    }
    if (condition == "policy-violation") {
        return {ErrorCode::MessageContainsForbiddenWords, "the service refused the message's words"};
    }
    return {ErrorCode::MessageRefused, condition.empty() ? "the service returned the message" : condition};
}

// Takes ids of 1 to 128 bytes without spaces or control characters. The bytes are read as unsigned
// so that those of UTF-8 characters, 0x80 and up, pass; as negative numbers they would fall below
// 0x21.
bool isPlainId(const std::string& id) {
    if (id.empty() || id.size() > XmppStanzas::kMaxIdLength) return false;
    for (unsigned char c : id) {
        if (c < 0x21 || c == 0x7f) return false;
    }
    return true;
}

} // namespace

std::string XmppStanzas::accountOf(const std::string& jid, const std::string& domain) {
    std::string bare = jid.substr(0, jid.find('/'));
    const auto at = bare.find('@');
    if (at != std::string::npos && bare.compare(at + 1, std::string::npos, domain) == 0) return bare.substr(0, at);
    return bare;
}

std::string XmppStanzas::jidOf(const std::string& account, const std::string& domain) {
    if (account.find('@') != std::string::npos) return account;
    return account + "@" + domain;
}

std::optional<std::int64_t> XmppStanzas::parseStamp(const std::string& text) {
    std::tm parts{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // %n stores how many characters were read but is not counted in the result, hence 6 for seven
    // arguments. The fraction and zone are read from that position on.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(consumed);
    std::int64_t milliseconds = 0;
    if (at < text.size() && text[at] == '.') {
        int digits = 0;
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
            // Digits past the third are read over, not rounded: ".123456" gives 123. The loop
            // below pads short fractions, so ".5" gives 500.
            if (digits < 3) milliseconds = milliseconds * 10 + (text[at] - '0');
        }
        for (; digits < 3; ++digits) milliseconds *= 10;
    }
    std::int64_t offsetSeconds = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int offsetHours = 0, offsetMinutes = 0;
        if (std::sscanf(text.c_str() + at + 1, "%2d:%2d", &offsetHours, &offsetMinutes) != 2) return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[at] == '+' ? 1 : -1);
    } else if (at >= text.size() || text[at] != 'Z') {
        return std::nullopt;
    }
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm takes the fields as UTC whatever the device's time zone is. The offset is then
    // subtracted: 08:30:00+08:00 is 28800 seconds ahead, so it becomes 00:30:00 UTC.
    const std::int64_t seconds = static_cast<std::int64_t>(timegm(&parts)) - offsetSeconds;
    return seconds * 1000 + milliseconds;
}

xmpp_stanza_t* XmppStanzas::chatMessage(xmpp_ctx_t* ctx, const Message& message, const std::string& toJid) {
    auto* stanza = xmpp_message_new(ctx, "chat", toJid.c_str(), message.messageId.c_str());
    const std::string fallback = PayloadCodec::fallbackText(message);
    // With no fallback text the body is left out altogether; read on the other side needs only the
    // payload.
    if (!fallback.empty()) {
        auto* body = element(ctx, "body", nullptr);
        addText(ctx, body, fallback);
        addChild(stanza, body);
    }
    auto* payload = element(ctx, PayloadCodec::kElement, PayloadCodec::kNamespace);
    addText(ctx, payload, PayloadCodec::encode(message));
    addChild(stanza, payload);
    addChild(stanza, element(ctx, "markable", kMarkersNamespace));
    return stanza;
}

// Two ids are at work: `markerId` names the message that was displayed, `stanzaId` is the marker's
// own. XmppTransport draws the latter from its own prefix, by which it tells a returned marker
// from a returned chat message.
xmpp_stanza_t* XmppStanzas::displayedMarker(xmpp_ctx_t* ctx, const std::string& markerId,
                                            const std::string& stanzaId, const std::string& toJid) {
    auto* stanza = xmpp_message_new(ctx, "chat", toJid.c_str(), stanzaId.c_str());
    auto* displayed = element(ctx, "displayed", kMarkersNamespace);
    xmpp_stanza_set_attribute(displayed, "id", markerId.c_str());
    addChild(stanza, displayed);
    // Kept by the service for a receiver who is away, like a message.
    addChild(stanza, element(ctx, "store", "urn:xmpp:hints"));
    return stanza;
}

XmppStanzas::Incoming XmppStanzas::read(xmpp_stanza_t* stanza, const std::string& domain) {
    Incoming incoming;
    // Returns a copy of what has been read so far, so the peer and byte estimate stay filled in
    // once they are known.
    const auto ignore = [&incoming](const char* reason) {
        incoming.kind = Incoming::Kind::Ignored;
        incoming.reason = reason;
        return incoming;
    };
    const char* name = xmpp_stanza_get_name(stanza);
    if (!name || std::string(name) != "message") return ignore("not a message");
    const std::string type = attribute(stanza, "type");
    const std::string from = attribute(stanza, "from");
    const std::string id = attribute(stanza, "id");
    if (from.empty()) return ignore("message without a sender");
    incoming.peer = accountOf(from, domain);
    // Ids, addresses and the object around them; the texts are added as they are read.
    incoming.bytes = 256 + id.size() + from.size();

    // Must come before the content is looked at: a returned message may still carry its original
    // body or payload, and would otherwise be read as a new message from the peer.
    if (type == "error") {
        if (!isPlainId(id)) return ignore("returned message without a usable id");
        incoming.kind = Incoming::Kind::Bounce;
        incoming.markerId = id;
        incoming.error = errorOf(stanza);
        return incoming;
    }
    if (!type.empty() && type != "chat" && type != "normal") return ignore("message of another type");

    auto* payloadElement = xmpp_stanza_get_child_by_name_and_ns(stanza, PayloadCodec::kElement, PayloadCodec::kNamespace);
    auto* bodyElement = xmpp_stanza_get_child_by_name(stanza, "body");
    auto* displayed = xmpp_stanza_get_child_by_name_and_ns(stanza, "displayed", kMarkersNamespace);
    // A marker counts only when it stands alone. A stanza that also has a payload or body is read
    // as a message, so its content is not lost.
    if (displayed && !payloadElement && !bodyElement) {
        const std::string marked = attribute(displayed, "id");
        if (!isPlainId(marked)) return ignore("displayed marker without a usable id");
        incoming.kind = Incoming::Kind::Displayed;
        incoming.markerId = marked;
        return incoming;
    }

    Message& message = incoming.message;
    // The payload wins over the body, which is then only the fallback for other clients and is not
    // read. A payload that is too large or cannot be decoded does not fall back to the body
    // either; the message is ignored.
    if (payloadElement) {
        auto text = textOf(payloadElement, PayloadCodec::kMaxBytes);
        if (!text) return ignore("malformed payload: payload too large");
        // The decoded bodies and ext take about the payload's bytes again.
        incoming.bytes += 2 * text->size();
        std::string why;
        auto payload = PayloadCodec::decode(*text, &why);
        if (!payload) {
            // The kind is still Ignored from its default, so setting the reason is enough.
            incoming.reason = "malformed payload: " + why;
            return incoming;
        }
        message.bodies = std::move(payload->bodies);
        if (!payload->ext.empty()) message.setExt(std::move(payload->ext));
    } else if (bodyElement) {
        // A client that only speaks plain XMPP: its text is the message.
        auto text = textOf(bodyElement, kMaxBodyBytes);
        if (!text) return ignore("text too large");
        incoming.bytes += text->size();
        if (text->empty()) return ignore("empty message");
        message.bodies.push_back(TextBody{std::move(*text)});
    } else {
        return ignore("message without content");
    }
    // The bodies may already be filled in here, but with the kind left at Ignored the caller takes
    // no message from it.
    if (!isPlainId(id)) return ignore("message without a usable id");

    message.messageId = id;
    message.from = incoming.peer;
    // The conversation is named after the sender, since an incoming chat belongs to the other
    // side's account.
    message.conversationChatter = incoming.peer;
    message.to = accountOf(attribute(stanza, "to"), domain);
    message.chatType = ChatType::Chat;
    if (auto* delay = xmpp_stanza_get_child_by_name_and_ns(stanza, "delay", kDelayNamespace)) {
        // A stamp that cannot be parsed does not cost the message: it goes on as if it had no
        // delay. `delayed` matters to XmppTransport, which counts only delayed messages as kept
        // while the account was away.
        if (auto stamp = parseStamp(attribute(delay, "stamp"))) {
            message.timestamp = *stamp;
            incoming.delayed = true;
        }
    }
    // Set last, so that each early return above leaves a message that failed a check as Ignored.
    incoming.kind = Incoming::Kind::Message;
    return incoming;
}

} // namespace sdk::im
