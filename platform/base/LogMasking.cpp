#include "platform/base/LogMasking.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/EscapedText.h"
#include "platform/base/LoggedAddresses.h"
#include "platform/base/PhoneNumberMask.h"

namespace base {
namespace {

using Character = EscapedText::Character;

constexpr bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLowerAscii(char c) { return c >= 'a' && c <= 'z'; }
// A letter, a digit or a byte of a character beyond ASCII: what a key's words are made of.
constexpr bool isWordByte(char c) {
    return isUpperAscii(c) || isLowerAscii(c) || isAsciiDigit(c) || static_cast<unsigned char>(c) >= 0x80;
}

// What a byte is to the pair masker as it stands: part of a key; one that may matter (a quote, a blank, a line break
// or the start of an escape); or one that only ends a key.
enum class ByteClass : unsigned char { Other, Key, Marker };
constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (std::size_t byte = 0; byte < classes.size(); ++byte) {
        const auto c = static_cast<char>(byte);
        if (isWordByte(c) || c == '_' || c == '-' || c == '.') {
            classes[byte] = ByteClass::Key;
        } else if (c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\\' || c == '%') {
            classes[byte] = ByteClass::Marker;
        }
    }
    return classes;
}();
ByteClass classOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }

// ASCII letters in lower case, digits and characters of other scripts; every separator dropped.
std::string normalisedKey(std::string_view key) {
    std::string normalised;
    normalised.reserve(key.size());
    for (const char c : key) {
        if (isWordByte(c)) normalised += lowerAscii(c);
    }
    return normalised;
}

// The key's last word in lower case: what follows its last separator or its last change from a small letter or a
// digit to a capital ("sign" of "pay_sign" and "paySign", "design" of "design").
std::string lastWordOf(std::string_view key) {
    std::size_t end = key.size();
    while (end > 0 && !isWordByte(key[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && isWordByte(key[start - 1])) {
        const char before = key[start - 1];
        if (start < end && isUpperAscii(key[start]) && (isLowerAscii(before) || isAsciiDigit(before))) break;
        --start;
    }
    std::string word;
    for (std::size_t i = start; i < end; ++i) word += lowerAscii(key[i]);
    return word;
}

bool isAnyOf(std::string_view normalised, std::initializer_list<std::string_view> listed) {
    for (const auto entry : listed) {
        if (normalised == entry) return true;
    }
    return false;
}
// The lists are short and so are most keys: a byte is compared before a whole entry.
bool endsWithAnyOf(std::string_view normalised, std::initializer_list<std::string_view> listed) {
    for (const auto entry : listed) {
        if (entry.size() <= normalised.size() && entry.back() == normalised.back() && normalised.ends_with(entry)) {
            return true;
        }
    }
    return false;
}
bool containsAnyOf(std::string_view normalised, std::initializer_list<std::string_view> listed) {
    for (std::size_t at = 0; at < normalised.size(); ++at) {
        for (const auto entry : listed) {
            if (entry.front() == normalised[at] && normalised.substr(at).starts_with(entry)) return true;
        }
    }
    return false;
}

bool isSecretKey(std::string_view key, std::string_view normalised) {
    // Codes a user types or redeems (sign-in and binding codes, WeChat's grant, captcha answers, invitation and
    // voucher codes), signatures, payment ids, headers that carry a credential, and names of secret keys.
    if (isAnyOf(normalised, {"code",           "sign",           "sig",           "signature",      "authorization",
                             "auth",           "cookie",         "setcookie",     "otp",            "passcode",
                             "verifycode",     "verificationcode", "smscode",     "authcode",       "oauthcode",
                             "checkcode",      "securitycode",   "codeverificate", "codeinvite",    "invitecode",
                             "invitationcode", "promotioncode",  "vouchercode",   "couponcode",     "redeemcode",
                             "apikey",         "privatekey",     "accesskey",     "signkey"})) {
        return true;
    }
    if (endsWithAnyOf(normalised, {"token", "tokens", "pwd", "authorization"})) return true;
    if (containsAnyOf(normalised, {"password", "passwd", "secret", "session", "sessid", "captcha", "prepay",
                                   "credential", "密码", "验证码"})) {
        return true;
    }
    if (!normalised.ends_with("sign") && !normalised.ends_with("signature")) return false;
    const std::string word = lastWordOf(key);
    return word == "sign" || word == "signature";
}

bool isMobileKey(std::string_view normalised) {
    return isAnyOf(normalised, {"mobile", "phone", "tel"}) ||
           endsWithAnyOf(normalised, {"mobile", "phone", "phonenu", "phoneno", "phonenum", "phonenumber", "mobileno",
                                      "mobilenumber", "telephone"});
}

bool isPersonalKey(std::string_view normalised) {
    return endsWithAnyOf(normalised, {"nickname", "realname", "username", "truename", "fullname", "firstname",
                                      "lastname", "consignee", "address", "addressdetail", "street", "streetnumber",
                                      "pcd", "chattext", "chatcontent", "chatmessage", "msgcontent",
                                      "messagecontent"});
}

// "<masked>" or "<masked N>" at `at`: how long it is, so that a masked value is never masked again.
std::optional<std::size_t> maskMarkAt(std::string_view text, std::size_t at) {
    constexpr std::string_view kOpening = "<masked";
    if (text.substr(at, kOpening.size()) != kOpening) return std::nullopt;
    std::size_t next = at + kOpening.size();
    if (next < text.size() && text[next] == ' ') {
        const std::size_t digits = ++next;
        while (next < text.size() && isAsciiDigit(text[next]) && next - digits < 20) ++next;
        if (next == digits) return std::nullopt;
    }
    if (next >= text.size() || text[next] != '>') return std::nullopt;
    return next + 1 - at;
}

// Writes "<masked N>".
void appendMaskMark(std::string& out, std::size_t size) {
    std::array<char, 32> mark{'<', 'm', 'a', 's', 'k', 'e', 'd', ' '};
    char* const end = std::to_chars(mark.data() + 8, mark.data() + mark.size() - 1, size).ptr;
    *end = '>';
    out.append(mark.data(), static_cast<std::size_t>(end + 1 - mark.data()));
}

bool isMaskMark(std::string_view text) {
    const auto mark = maskMarkAt(text, 0);
    return mark && *mark == text.size();
}

// What ends a value written without quotes.
constexpr bool endsBareValue(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
    switch (c) {
    case '&':
    case ';':
    case ',':
    case '"':
    case '\'':
    case '`':
    case '<':
    case '>':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '\\': return true;
    default: return false;
    }
}

// The bytes that, as they stand, neither end a value written without quotes nor begin an escape that might.
constexpr std::array<bool, 256> kBareValueBytes = [] {
    std::array<bool, 256> plain{};
    for (std::size_t byte = 0; byte < plain.size(); ++byte) {
        const auto c = static_cast<char>(byte);
        plain[byte] = !endsBareValue(c) && c != '%';
    }
    return plain;
}();

// The schemes of an Authorization header's value.
bool isAuthorizationScheme(std::string_view word) {
    for (const auto scheme : {"bearer", "basic", "digest", "token", "negotiate", "ntlm"}) {
        if (equalsIgnoringAsciiCase(word, scheme)) return true;
    }
    return false;
}

// Whether a separator may follow a word that ends before this byte: after blanks, its key's closing quote, or
// escaped. Most words are followed by none of these.
bool mayLeadToSeparator(char c) {
    return c == '=' || c == ':' || c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == '%';
}

// Passes, from `at`, the words that no separator follows and the bytes that matter nowhere, in a loop of its own so
// that it stays tight: most of any text is passed here. Stops at a word a separator may follow, or at a byte that may
// matter (a quote, a blank, a line break, the start of an escape).
std::size_t passPlain(std::string_view text, std::size_t at) {
    const char* const data = text.data();
    while (at < text.size()) {
        const ByteClass byte = classOf(data[at]);
        if (byte == ByteClass::Marker) return at;
        if (byte == ByteClass::Other) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < text.size() && classOf(data[end]) == ByteClass::Key) ++end;
        if (end < text.size() && mayLeadToSeparator(data[end])) return at;
        at = end;
    }
    return at;
}

// The key-value pairs of a text ("key=value", key="value", "key": "value", \"key\":\"value\", "Key: value" at the
// start of a line) and "Bearer <token>": values under a secret or personal key are masked, phone numbers shortened.
// One pass: every character is read once, a blank run after a word at most twice. What stays is not copied as it is
// read: only a masked value ends a stretch of the text, which is copied whole.
class PairMasker {
public:
    explicit PairMasker(std::string_view text) : text_(text) {}

    // The text masked; nothing when nothing in it is masked.
    std::optional<std::string> masked() && {
        std::size_t at = 0;
        std::optional<Quote> quote; // the quote that ends at `at`, if one does
        bool lineStart = true;      // nothing but blanks since the text or its line began
        while (at < size()) {
            if (const std::size_t stop = passPlain(text_, at); stop > at) {
                quote.reset();
                lineStart = false;
                at = stop;
                if (at == size()) break;
            }
            if (classOf(text_[at]) == ByteClass::Key) {
                // A key's characters stand for themselves: none of them begins an escape.
                const std::size_t start = at;
                while (at < size() && classOf(text_[at]) == ByteClass::Key) ++at;
                at = afterWord(start, at, quote && quote->at + quote->size == start ? quote : std::nullopt, lineStart);
                quote.reset();
                lineStart = false;
                continue;
            }
            const auto c = read(at);
            if (c.value == '"' || c.value == '\'') {
                quote = Quote{at, c.size, c.value};
            } else {
                quote.reset();
            }
            if (c.value == '\n' || c.value == '\r') {
                lineStart = true;
            } else if (c.value != ' ' && c.value != '\t') {
                lineStart = false;
            }
            at += c.size;
        }
        if (copied_ == 0) return std::nullopt;
        out_.append(text_.substr(copied_));
        return std::move(out_);
    }

private:
    struct Quote {
        std::size_t at;
        std::size_t size;
        char value;
    };

    Character read(std::size_t at) const { return EscapedText::at(text_, at); }
    std::size_t size() const { return text_.size(); }

    std::size_t skipBlanks(std::size_t at) const {
        while (at < size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
        return at;
    }

    std::size_t bareValueEnd(std::size_t at) const {
        while (at < size()) {
            if (kBareValueBytes[static_cast<unsigned char>(text_[at])]) {
                ++at;
                continue;
            }
            const auto c = read(at);
            if (endsBareValue(c.value)) break;
            at += c.size;
        }
        return at;
    }


    // After the word text_[start, end): where reading goes on, past a value this has masked.
    std::size_t afterWord(std::size_t start, std::size_t end, std::optional<Quote> quote, bool lineStart) {
        if (end >= size() || !mayLeadToSeparator(text_[end])) return end;
        // "word:" inside a line, its key unquoted, is no pair ("error: what?").
        if (text_[end] == ':' && !quote && !lineStart) return end;
        const std::string_view word = text_.substr(start, end - start);
        if (equalsIgnoringAsciiCase(word, "bearer")) return afterScheme(end).value_or(end);
        std::size_t at = end;
        if (quote) {
            if (at >= size()) return end;
            const auto closing = read(at);
            if (closing.value != quote->value || closing.size != quote->size) return end;
            at += closing.size;
        }
        at = skipBlanks(at);
        if (at >= size()) return end;
        const auto separator = read(at);
        // A colon only after a quoted key (JSON) or a key that begins its line (a header); "error: what?" is a
        // sentence.
        const bool pair = separator.value == '=' || (separator.value == ':' && (quote || lineStart));
        if (!pair) return end;
        const auto kind = LogMasking::kindOfKey(word);
        if (kind == LogMasking::KeyKind::Plain) return end;
        return value(skipBlanks(at + separator.size), kind, quote).value_or(end);
    }

    // The value at `at` of a key of `kind`, quoted by `keyQuote` when the key is quoted: masked, answering where it
    // ends; nothing for a value that stays (none, null, a literal, a structure whose own keys decide, a mask).
    std::optional<std::size_t> value(std::size_t at, LogMasking::KeyKind kind, std::optional<Quote> keyQuote) {
        if (at >= size()) return std::nullopt;
        const auto c = read(at);
        if (c.value == '"' || c.value == '\'') {
            std::size_t closing = at + c.size;
            while (closing < size()) {
                const auto d = read(closing);
                if (d.value == c.value && d.size == c.size) break;
                closing += d.size;
            }
            const std::size_t from = at + c.size;
            if (!isMaskMark(text_.substr(from, closing - from))) replace(from, closing, kind, std::nullopt);
            return closing < size() ? closing + c.size : closing;
        }
        if (const auto mark = maskMarkAt(text_, at)) return at + *mark;
        if (c.value == '{' || c.value == '[') return std::nullopt;
        const std::size_t end = bareValueEnd(at);
        if (end == at) return std::nullopt;
        const std::string_view bare = text_.substr(at, end - at);
        if (bare == "null" || bare == "true" || bare == "false") return std::nullopt;
        // An Authorization value names its scheme first: the scheme stays, the credential after it goes.
        if (isAuthorizationScheme(bare)) {
            if (const auto credential = afterScheme(end)) return credential;
        }
        replace(at, end, kind, keyQuote);
        return end;
    }

    // The credential after an authorization scheme ending at `end` ("Bearer" then blanks then a token): masked,
    // answering where it ends.
    std::optional<std::size_t> afterScheme(std::size_t end) {
        if (end >= size() || text_[end] != ' ') return std::nullopt;
        const std::size_t at = skipBlanks(end);
        if (const auto mark = maskMarkAt(text_, at)) return at + *mark;
        const std::size_t credentialEnd = bareValueEnd(at);
        if (credentialEnd == at) return std::nullopt;
        replace(at, credentialEnd, LogMasking::KeyKind::Secret, std::nullopt);
        return credentialEnd;
    }

    // Writes text_[from, to) masked for a key of `kind`, between copies of `quote` when the value had none of its own
    // but its key had (a JSON number under a quoted key becomes a masked text).
    void replace(std::size_t from, std::size_t to, LogMasking::KeyKind kind, std::optional<Quote> quote) {
        // A masked value may be longer than the value ("a=1&" gives "a=<masked 1>&"): room for two and a half times
        // the text, enough for all but the densest run of pairs, so that the text is seldom copied again.
        if (out_.empty()) out_.reserve(text_.size() * 5 / 2);
        out_.append(text_.substr(copied_, from - copied_));
        const std::string_view raw = text_.substr(from, to - from);
        if (quote) out_.append(text_.substr(quote->at, quote->size));
        if (kind == LogMasking::KeyKind::Mobile) {
            out_.append(LogMasking::maskedMobile(raw));
        } else {
            appendMaskMark(out_, raw.size());
        }
        if (quote) out_.append(text_.substr(quote->at, quote->size));
        copied_ = to;
    }

    std::string_view text_;
    std::string out_;
    std::size_t copied_ = 0; // text before this has been written out
};

// JSON ---------------------------------------------------------------------------------------------------------

constexpr std::string_view kTooDeep = "<nested too deeply>";

// How many bytes a byte of a text takes in JSON (nlohmann's escapes, characters beyond ASCII written as they are).
std::size_t escapedSize(char c) {
    switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t': return 2;
    default: return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
    }
}

std::size_t escapedLength(std::string_view text) {
    std::size_t length = 0;
    for (const char c : text) length += escapedSize(c);
    return length;
}

std::string jsonString(std::string_view text) { return writeJson(Json(std::string(text))); }

// A number, a boolean or null as JSON writes it. Integers are written here, without the allocations of a JSON
// writer, so that a reply of a million numbers costs the log what a text of that size does; fractions (rare in a
// reply) go through the JSON writer.
std::string scalarText(const Json& value) {
    std::array<char, 24> digits{};
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value.get<std::int64_t>()).ptr;
        return {digits.data(), end};
    }
    if (value.is_number_unsigned()) {
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value.get<std::uint64_t>()).ptr;
        return {digits.data(), end};
    }
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_null()) return "null";
    return writeJson(value);
}

// The length of a scalar's JSON text, computed without writing it: exact for integers, booleans and null, the
// shortest round-trip form for a fraction (the JSON writer's own form may differ by a byte or two).
std::size_t scalarLength(const Json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return 4; // written as null
        std::array<char, 32> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
        const std::string_view written(digits.data(), static_cast<std::size_t>(end - digits.data()));
        return written.size() + (written.find_first_of(".e") == std::string_view::npos ? 2 : 0); // "1.0"
    }
    if (value.is_number()) return scalarText(value).size();
    if (value.is_boolean()) return value.get<bool>() ? 4 : 5;
    return 4; // null
}

// The length of the value's compact JSON text (the part nested too deeply counted as it is written).
std::size_t jsonSize(const Json& value, std::size_t depth) {
    if (value.is_structured() && depth >= kMaxJsonDepth) return kTooDeep.size() + 2;
    if (value.is_object()) {
        std::size_t size = 2 + (value.empty() ? 0 : value.size() - 1);
        for (auto it = value.begin(); it != value.end(); ++it) {
            size += escapedLength(it.key()) + 3 + jsonSize(it.value(), depth + 1);
        }
        return size;
    }
    if (value.is_array()) {
        std::size_t size = 2 + (value.empty() ? 0 : value.size() - 1);
        for (const auto& element : value) size += jsonSize(element, depth + 1);
        return size;
    }
    if (value.is_string()) return escapedLength(value.get_ref<const std::string&>()) + 2;
    return scalarLength(value);
}

Json maskedSecret(const Json& value) {
    if (value.is_string()) return "<masked " + std::to_string(value.get_ref<const std::string&>().size()) + ">";
    if (value.is_null()) return value;
    return "<masked>";
}

Json maskedMobileValue(const Json& value) {
    if (value.is_string()) return LogMasking::maskedMobile(value.get_ref<const std::string&>());
    if (value.is_number_integer() || value.is_number_unsigned()) return LogMasking::maskedMobile(value.dump());
    return maskedSecret(value);
}

// What the key `key`, shown as `shown` (an address used as a key loses its query), says of its value.
LogMasking::KeyKind kindInside(const std::string& key, std::string_view shown, bool envelope, std::size_t depth) {
    // The envelope's own status code is no secret; a "code" inside its data may be.
    if (envelope && depth == 0 && key == "code") return LogMasking::KeyKind::Plain;
    return LogMasking::kindOfKey(shown);
}

Json maskedCopy(const Json& value, bool envelope, std::size_t depth) {
    if (value.is_structured() && depth >= kMaxJsonDepth) return kTooDeep;
    if (value.is_object()) {
        Json copy = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string shownKey = LogMasking::maskedText(it.key()); // a key may be an address too
            auto& masked = copy[shownKey];
            switch (kindInside(it.key(), shownKey, envelope, depth)) {
            case LogMasking::KeyKind::Secret:
            case LogMasking::KeyKind::Personal: masked = maskedSecret(it.value()); break;
            case LogMasking::KeyKind::Mobile: masked = maskedMobileValue(it.value()); break;
            case LogMasking::KeyKind::Plain: masked = maskedCopy(it.value(), envelope, depth + 1); break;
            }
        }
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const auto& element : value) copy.push_back(maskedCopy(element, envelope, depth + 1));
        return copy;
    }
    if (value.is_string()) return LogMasking::maskedText(value.get_ref<const std::string&>());
    return value;
}

// Writes a value's masked JSON text in the order of its own JSON text, counting that text's bytes, and stops where
// the count would pass the limit: only what is written is masked, so a reply of megabytes costs the log what it
// keeps (and one count of what it leaves out).
class CappedJsonWriter {
public:
    explicit CappedJsonWriter(std::size_t limit) : limit_(limit) {}

    void write(const Json& value, bool envelope, std::size_t depth) {
        if (stopped_) return;
        if (value.is_structured() && depth >= kMaxJsonDepth) {
            atom(kTooDeep.size() + 2, jsonString(kTooDeep));
        } else if (value.is_object()) {
            if (!punctuation('{')) return;
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first && !punctuation(',')) return;
                first = false;
                const auto shownKey = text(it.key());
                if (!shownKey || !punctuation(':')) return;
                switch (kindInside(it.key(), *shownKey, envelope, depth)) {
                case LogMasking::KeyKind::Secret:
                case LogMasking::KeyKind::Personal:
                    atom(jsonSize(it.value(), depth + 1), writeJson(maskedSecret(it.value())));
                    break;
                case LogMasking::KeyKind::Mobile:
                    atom(jsonSize(it.value(), depth + 1), writeJson(maskedMobileValue(it.value())));
                    break;
                case LogMasking::KeyKind::Plain: write(it.value(), envelope, depth + 1); break;
                }
                if (stopped_) return;
            }
            punctuation('}');
        } else if (value.is_array()) {
            if (!punctuation('[')) return;
            bool first = true;
            for (const auto& element : value) {
                if (!first && !punctuation(',')) return;
                first = false;
                write(element, envelope, depth + 1);
                if (stopped_) return;
            }
            punctuation(']');
        } else if (value.is_string()) {
            text(value.get_ref<const std::string&>());
        } else {
            atom(scalarLength(value), scalarText(value));
        }
    }

    bool stopped() const { return stopped_; }
    std::size_t counted() const { return counted_; }
    std::string take() && { return std::move(out_); }

private:
    bool punctuation(char c) {
        if (stopped_ || counted_ + 1 > limit_) {
            stopped_ = true;
            return false;
        }
        out_ += c;
        ++counted_;
        return true;
    }

    // A value written whole or not at all: `shown` in place of `size` bytes of the value's own text.
    void atom(std::size_t size, const std::string& shown) {
        if (stopped_ || counted_ + size > limit_) {
            stopped_ = true;
            return;
        }
        out_ += shown;
        counted_ += size;
    }

    // A text (a key or a value) masked: whole when its JSON form fits, else as much of its start as fits, cut at a
    // character and without its closing quote. Answers the masked text when it was written whole.
    std::optional<std::string> text(std::string_view value) {
        if (stopped_) return std::nullopt;
        const std::size_t size = escapedLength(value) + 2;
        if (counted_ + size <= limit_) {
            std::string shown = LogMasking::maskedText(value);
            out_ += jsonString(shown);
            counted_ += size;
            return shown;
        }
        stopped_ = true;
        if (counted_ + 2 > limit_) return std::nullopt;
        const std::size_t room = limit_ - counted_ - 1;
        std::size_t kept = 0;
        std::size_t used = 0;
        while (kept < value.size() && used + escapedSize(value[kept]) <= room) used += escapedSize(value[kept++]);
        // Back to the first byte of a character (continuation bytes count one byte each).
        for (int step = 0; step < 3 && kept > 0 && kept < value.size() &&
                           (static_cast<unsigned char>(value[kept]) & 0xC0) == 0x80;
             ++step) {
            --kept;
            --used;
        }
        std::string shown = jsonString(LogMasking::maskedText(value.substr(0, kept), true));
        shown.pop_back(); // the text goes on beyond the cut
        out_ += shown;
        counted_ += 1 + used;
        return std::nullopt;
    }

    std::size_t limit_;
    std::size_t counted_ = 0; // bytes of the value's own JSON text written so far
    bool stopped_ = false;
    std::string out_;
};

} // namespace

LogMasking::KeyKind LogMasking::kindOfKey(std::string_view key) {
    const std::string normalised = normalisedKey(key);
    if (normalised.empty()) return KeyKind::Plain;
    if (isSecretKey(key, normalised)) return KeyKind::Secret;
    if (isMobileKey(normalised)) return KeyKind::Mobile;
    if (isPersonalKey(normalised)) return KeyKind::Personal;
    return KeyKind::Plain;
}

std::string LogMasking::maskedText(std::string_view text, bool cut) {
    std::string addressed = loggedAddresses(text, cut);
    auto paired = PairMasker(addressed).masked();
    if (paired) return std::move(*paired);
    return addressed;
}

std::string LogMasking::cappedText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return maskedText(text);
    const std::size_t cut = cutPoint(text, limit);
    std::string kept = maskedText(text.substr(0, cut), true);
    kept += leftOutNote(text.size() - cut);
    return kept;
}

Json LogMasking::masked(const Json& value, bool envelope) { return maskedCopy(value, envelope, 0); }

std::string LogMasking::cappedJson(const Json& value, bool envelope, std::size_t limit, std::size_t* leftOut) {
    CappedJsonWriter writer(limit);
    writer.write(value, envelope, 0);
    const std::size_t left = writer.stopped() ? jsonSize(value, 0) - writer.counted() : 0;
    if (leftOut) *leftOut = left;
    const bool stopped = writer.stopped();
    std::string text = std::move(writer).take();
    if (stopped) text += leftOutNote(left);
    return text;
}

// Until the allow-list reads them, outside values take the rule of what to hide: a value under a key as masked()
// shows it, an address and a free text as a line of text.
std::string LogMasking::value(std::string_view key, std::string_view text) {
    const Json shown = masked(Json{{std::string(key), std::string(text)}}).begin().value();
    return shown.is_string() ? shown.get<std::string>() : writeJson(shown);
}

std::string LogMasking::value(std::string_view key, double number) {
    return writeJson(masked(Json{{std::string(key), number}}).begin().value());
}

std::string LogMasking::address(std::string_view text) { return maskedText(text); }

std::string LogMasking::text(std::string_view text, std::size_t limit) { return cappedText(text, limit); }

std::string LogMasking::maskedMobile(std::string_view number) {
    return maskedPhoneNumber(number).value_or("<masked " + std::to_string(number.size()) + ">");
}

std::size_t LogMasking::cutPoint(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    // Back to the first byte of a UTF-8 sequence (three steps at most: a sequence has four bytes at most).
    for (int step = 0; step < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++step) --cut;
    return cut;
}

std::string LogMasking::leftOutNote(std::size_t bytes) { return "… (" + std::to_string(bytes) + " bytes left out)"; }

} // namespace base
