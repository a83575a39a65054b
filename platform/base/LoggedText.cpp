#include "platform/base/LoggedText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include "platform/base/HexDigits.h"
#include "platform/base/LogMasking.h"
#include "platform/base/LoggedAddress.h"

namespace base {
namespace {

// What a byte is to the reader where it stands outside a quote.
enum class Role : unsigned char {
    Word,      // part of a word (every byte beyond ASCII too)
    Space,     // a blank or a line break
    Structure, // { } ] ( ) , ; & : shown as it is
    Separator, // = :
    Quote,     // "
    Open,      // [ : a key in brackets, or structure
    Angle,     // < : an XML element, or structure
    Close,     // > : the end of an element's tag
};

constexpr std::array<Role, 256> kRoles = [] {
    std::array<Role, 256> roles{};
    for (auto& role : roles) role = Role::Word;
    for (const char c : std::string_view(" \t\n\r")) roles[static_cast<unsigned char>(c)] = Role::Space;
    for (const char c : std::string_view("{}]),;&(")) roles[static_cast<unsigned char>(c)] = Role::Structure;
    roles[static_cast<unsigned char>('=')] = Role::Separator;
    roles[static_cast<unsigned char>(':')] = Role::Separator;
    roles[static_cast<unsigned char>('"')] = Role::Quote;
    roles[static_cast<unsigned char>('[')] = Role::Open;
    roles[static_cast<unsigned char>('<')] = Role::Angle;
    roles[static_cast<unsigned char>('>')] = Role::Close;
    return roles;
}();

Role roleOf(char c) { return kRoles[static_cast<unsigned char>(c)]; }
bool isSpace(char c) { return roleOf(c) == Role::Space; }
bool isBlankByte(char c) { return c == ' ' || c == '\t'; }
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// What ends a value written without quotes.
bool endsBareValue(char c) {
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '&':
    case ';':
    case ',':
    case '"':
    case '<':
    case '>':
    case '}':
    case ']':
    case ')': return true;
    default: return false;
    }
}

// What ends an address written in a text.
bool endsAddress(char c) {
    return isSpace(c) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

bool isTimeCharacter(char c) {
    return isAsciiDigit(c) || c == ':' || c == '.' || c == '-' || c == '/' || c == '+' || c == 'T' || c == 'Z';
}

bool isAuthorizationScheme(std::string_view word) {
    return equalsIgnoringAsciiCase(word, "bearer") || equalsIgnoringAsciiCase(word, "basic") ||
           equalsIgnoringAsciiCase(word, "digest");
}

// "＝" and "：" in UTF-8.
constexpr std::string_view kFullWidthEquals = "\xEF\xBC\x9D";
constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";

void appendUtf8(std::string& out, UChar32 code) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, code);
    out.append(bytes, static_cast<std::size_t>(length));
}

// The four hexadecimal digits at `at` as a number, or -1.
long hexQuad(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A text between double quotes with JSON's escapes undone, as far as they are escapes (a text cut short may end
// inside one): what the text says, so that "a\nBearer S" reads as two lines and "{\"sign\": …}" as JSON. Texts
// without a backslash are answered as they are.
std::string_view unescaped(std::string_view raw, std::string& buffer) {
    if (raw.find('\\') == std::string_view::npos) return raw;
    buffer.clear();
    buffer.reserve(raw.size());
    std::size_t at = 0;
    while (at < raw.size()) {
        const char c = raw[at];
        if (c != '\\' || at + 1 >= raw.size()) {
            buffer += c;
            ++at;
            continue;
        }
        const char escaped = raw[at + 1];
        switch (escaped) {
        case '"':
        case '\\':
        case '/': buffer += escaped; break;
        case 'b': buffer += '\b'; break;
        case 'f': buffer += '\f'; break;
        case 'n': buffer += '\n'; break;
        case 'r': buffer += '\r'; break;
        case 't': buffer += '\t'; break;
        case 'u': {
            long code = hexQuad(raw, at + 2);
            if (code < 0) {
                buffer += "\\u";
                at += 2;
                continue;
            }
            std::size_t size = 6;
            if (code >= 0xD800 && code <= 0xDBFF && raw.substr(at + 6, 2) == "\\u") {
                const long low = hexQuad(raw, at + 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    size = 12;
                }
            }
            if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
            appendUtf8(buffer, static_cast<UChar32>(code));
            at += size;
            continue;
        }
        default:
            buffer += c;
            buffer += escaped;
            break;
        }
        at += 2;
    }
    return buffer;
}

// One pass over a free text, writing what the log shows (see LoggedText.h).
class FreeTextReader {
public:
    FreeTextReader(LoggedWords::Writer& out, std::string_view text, bool cut, LoggedValues::Reading reading)
        : out_(out), text_(text), size_(text.size()), cut_(cut), reading_(reading) {}

    void read() {
        std::size_t at = 0;
        while (at < size_) {
            if (isSpace(text_[at])) {
                std::size_t end = at + 1;
                while (end < size_ && isSpace(text_[end])) ++end;
                out_.plain(text_.substr(at, end - at));
                at = end;
                continue;
            }
            at = item(at);
        }
    }

private:
    enum class KeyForm { None, Bare, Quoted, Bracketed };
    struct Key {
        std::size_t start;
        std::size_t end;
        KeyForm form;
        std::size_t after; // where what follows the key as written begins (past its closing quote or bracket)
    };

    bool touchesCut(std::size_t end) const { return cut_ && end >= size_; }

    std::size_t skipBlanks(std::size_t at) const {
        while (at < size_ && isBlankByte(text_[at])) ++at;
        return at;
    }

    std::size_t separatorLength(std::size_t at) const {
        if (at >= size_) return 0;
        const char c = text_[at];
        if (c == '=') return at + 1 < size_ && text_[at + 1] == '>' ? 2 : 1;
        if (c == ':') return 1;
        if (static_cast<unsigned char>(c) == 0xEF) {
            const std::string_view rest = text_.substr(at, 3);
            if (rest == kFullWidthEquals || rest == kFullWidthColon) return 3;
        }
        return 0;
    }

    bool isColon(std::size_t at) const {
        return text_[at] == ':' || text_.substr(at, 3) == kFullWidthColon;
    }

    std::size_t wordEnd(std::size_t at) const {
        while (at < size_) {
            const char c = text_[at];
            if (roleOf(c) != Role::Word) break;
            if (static_cast<unsigned char>(c) == 0xEF && separatorLength(at) > 0) break;
            ++at;
        }
        return at;
    }

    // The closing quote of a quoted text whose first byte is at `from`, past escaped ones; size_ when none.
    std::size_t quoteEnd(std::size_t from, char quote) const {
        std::size_t at = from;
        while (at < size_) {
            const char c = text_[at];
            if (c == '\\') {
                at += 2;
                continue;
            }
            if (c == quote) return at;
            ++at;
        }
        return size_;
    }

    // Past the bracket that closes the one at `at` (quoted texts skipped), and whether there was one.
    std::pair<std::size_t, bool> bracketEnd(std::size_t at) const {
        std::size_t depth = 0;
        while (at < size_) {
            const char c = text_[at];
            if (c == '"') {
                at = quoteEnd(at + 1, '"');
                if (at < size_) ++at;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return {at + 1, true};
            }
            ++at;
        }
        return {size_, false};
    }

    std::size_t item(std::size_t at) {
        const char c = text_[at];
        switch (roleOf(c)) {
        case Role::Quote: return quoted(at);
        case Role::Angle: return angle(at);
        case Role::Close: return closeAngle(at);
        case Role::Open:
            if (const auto next = bracketedKey(at)) return *next;
            out_.raw(c);
            return at + 1;
        case Role::Structure: out_.raw(c); return at + 1;
        case Role::Separator: return pair(Key{at, at, KeyForm::None, at}, at);
        case Role::Space:
        case Role::Word: break;
        }
        if (c == '\'') return quoted(at);
        if (separatorLength(at) > 0) return pair(Key{at, at, KeyForm::None, at}, at);
        return word(at);
    }

    std::size_t word(std::size_t at) {
        const std::size_t end = wordEnd(at);
        const std::string_view word = text_.substr(at, end - at);
        const bool slashAfterScheme =
            end + 1 < size_ && text_[end] == ':' && (text_[end + 1] == '/' || text_[end + 1] == '\\');
        if (word.starts_with("//") || (slashAfterScheme && LoggedAddress::isScheme(word))) return address(at);
        if (isAsciiDigit(word[0]) && end < size_ && text_[end] == ':') {
            if (const std::size_t timeEnd = this->timeEnd(at); timeEnd > 0) {
                if (touchesCut(timeEnd)) {
                    out_.kindAndSize("text", timeEnd - at);
                } else {
                    out_.plain(text_.substr(at, timeEnd - at));
                }
                return timeEnd;
            }
        }
        const std::size_t separatorAt = skipBlanks(end);
        if (separatorLength(separatorAt) > 0) return pair(Key{at, end, KeyForm::Bare, end}, separatorAt);
        emitWord(at, end);
        return isAuthorizationScheme(word) ? credentialAfter(end) : end;
    }

    void emitWord(std::size_t at, std::size_t end) {
        const std::string_view word = text_.substr(at, end - at);
        if (touchesCut(end) && LoggedWords::holdsAsciiLetterOrDigit(word)) {
            out_.kindAndSize("text", word.size());
        } else {
            LoggedWords::append(out_, word);
        }
    }

    // Where a time that begins at `at` ends, or 0 when none does: every ":" between digits, and no letter, digit or
    // separator right after it.
    std::size_t timeEnd(std::size_t at) const {
        std::size_t end = at;
        while (end < size_ && isTimeCharacter(text_[end])) ++end;
        for (std::size_t i = at; i < end; ++i) {
            if (text_[i] == ':' && (i + 1 >= end || !isAsciiDigit(text_[i - 1]) || !isAsciiDigit(text_[i + 1]))) {
                return 0;
            }
        }
        if (end < size_) {
            const char next = text_[end];
            if (isAsciiLetter(next) || next == '_' || next == '=' || next == '%' || next == '\\') return 0;
        }
        return end;
    }

    std::size_t address(std::size_t at) {
        std::size_t end = at;
        while (end < size_ && !endsAddress(text_[end])) ++end;
        LoggedAddress::append(out_, text_.substr(at, end - at), touchesCut(end));
        return end;
    }

    std::size_t quoted(std::size_t at) {
        const char quote = text_[at];
        const std::size_t close = quoteEnd(at + 1, quote);
        if (close < size_) {
            const std::size_t separatorAt = skipBlanks(close + 1);
            if (separatorLength(separatorAt) > 0) return pair(Key{at + 1, close, KeyForm::Quoted, close + 1}, separatorAt);
        }
        // A quoted text that is no key: its words, read again.
        const std::size_t innerEnd = std::min(close, size_);
        out_.raw(quote);
        quotedValue(LoggedKeys::Kind::Text, quote, at + 1, innerEnd);
        if (close >= size_) return size_;
        out_.raw(quote);
        return close + 1;
    }

    std::optional<std::size_t> bracketedKey(std::size_t at) {
        std::size_t end = at + 1;
        while (end < size_ && text_[end] != ']' && text_[end] != '[' && !isSpace(text_[end])) ++end;
        if (end >= size_ || text_[end] != ']' || end == at + 1) return std::nullopt;
        const std::size_t separatorAt = skipBlanks(end + 1);
        if (separatorLength(separatorAt) != 2) return std::nullopt;
        return pair(Key{at + 1, end, KeyForm::Bracketed, end + 1}, separatorAt);
    }

    std::size_t pair(const Key& key, std::size_t separatorAt) {
        std::string keyBuffer;
        std::string_view keyText = text_.substr(key.start, key.end - key.start);
        if (key.form == KeyForm::Quoted && text_[key.start - 1] == '"') keyText = unescaped(keyText, keyBuffer);
        switch (key.form) {
        case KeyForm::None: break;
        case KeyForm::Bare: LoggedWords::appendKey(out_, keyText, LogMasking::kMaxLoggedKeyBytes); break;
        case KeyForm::Quoted:
            out_.raw(text_[key.start - 1]);
            LoggedWords::appendKey(out_, keyText, LogMasking::kMaxLoggedKeyBytes);
            out_.raw(text_[key.end]);
            break;
        case KeyForm::Bracketed:
            out_.raw('[');
            LoggedWords::appendKey(out_, keyText, LogMasking::kMaxLoggedKeyBytes);
            out_.raw(']');
            break;
        }
        const std::optional<LoggedKeys::Kind> kind =
            key.form == KeyForm::None ? std::nullopt : LoggedKeys::kindOf(keyText);
        const std::size_t separatorSize = separatorLength(separatorAt);
        out_.raw(text_.substr(key.after, separatorAt + separatorSize - key.after));
        const std::size_t afterSeparator = separatorAt + separatorSize;
        const std::size_t valueAt = skipBlanks(afterSeparator);
        out_.raw(text_.substr(afterSeparator, valueAt - afterSeparator));

        const bool bare = key.form == KeyForm::Bare || key.form == KeyForm::None;
        const bool restOfLine = (separatorSize == 2 && text_[separatorAt] == '=') || key.form == KeyForm::Bracketed ||
                                (bare && isColon(separatorAt) && valueAt > afterSeparator);
        if (restOfLine) {
            std::size_t lineEnd = valueAt;
            while (lineEnd < size_ && !isLineBreak(text_[lineEnd])) ++lineEnd;
            std::size_t valueEnd = lineEnd;
            while (valueEnd > valueAt && isBlankByte(text_[valueEnd - 1])) --valueEnd;
            value(kind, valueAt, valueEnd);
            return valueEnd;
        }
        if (valueAt >= size_) return valueAt;
        const char first = text_[valueAt];
        if (first == '"' || first == '\'') {
            const std::size_t close = quoteEnd(valueAt + 1, first);
            out_.raw(first);
            quotedValue(kind, first, valueAt + 1, std::min(close, size_));
            if (close >= size_) return size_;
            out_.raw(first);
            return close + 1;
        }
        if (first == '{' || first == '[') {
            const auto [end, closed] = bracketEnd(valueAt);
            structure(kind, valueAt, end, closed);
            return end;
        }
        std::size_t valueEnd = valueAt;
        while (valueEnd < size_ && !endsBareValue(text_[valueEnd])) ++valueEnd;
        value(kind, valueAt, valueEnd);
        // "Authorization:Basic S": the scheme is the value, the credential follows it.
        const bool scheme = isAuthorizationScheme(text_.substr(valueAt, valueEnd - valueAt));
        return scheme ? credentialAfter(valueEnd) : valueEnd;
    }

    // After an authorization scheme ("Bearer", "Basic", "Digest") and its blanks, the next word on the line is a
    // credential: it shows as its size. Answers where reading goes on.
    std::size_t credentialAfter(std::size_t end) {
        const std::size_t credential = skipBlanks(end);
        if (credential == end || credential >= size_ || isLineBreak(text_[credential])) return end;
        out_.plain(text_.substr(end, credential - end));
        std::size_t credentialEnd = credential;
        while (credentialEnd < size_ && !isSpace(text_[credentialEnd])) ++credentialEnd;
        out_.kindAndSize("text", credentialEnd - credential);
        return credentialEnd;
    }

    // A value between quotes (JSON's escapes undone between double quotes).
    void quotedValue(std::optional<LoggedKeys::Kind> kind, char quote, std::size_t start, std::size_t end) {
        if (end == start) return;
        std::string buffer;
        std::string_view inner = text_.substr(start, end - start);
        if (quote == '"') inner = unescaped(inner, buffer);
        LoggedValues::appendText(out_, kind, inner, touchesCut(end), reading_);
    }

    // A value of a pair or an element; an empty one has nothing to show.
    void value(std::optional<LoggedKeys::Kind> kind, std::size_t start, std::size_t end) {
        if (end == start) return;
        LoggedValues::appendText(out_, kind, text_.substr(start, end - start), touchesCut(end), reading_);
    }

    // A value in brackets: masked JSON under its key when it is JSON, a text key's text otherwise.
    void structure(std::optional<LoggedKeys::Kind> kind, std::size_t start, std::size_t end, bool closed) {
        const std::string_view span = text_.substr(start, end - start);
        if (kind && closed && reading_.rereads < LoggedValues::kMaxRereads) {
            if (const auto json = parseJson(span); json && json->is_structured()) {
                out_.raw(writeJson(LoggedValues::masked(*json, kind, LoggedKeys::Place::Anywhere,
                                                        {reading_.rereads + 1, reading_.depth})));
                return;
            }
        }
        if (kind == LoggedKeys::Kind::Text) {
            value(kind, start, end);
        } else {
            out_.kindAndSize("text", span.size());
        }
    }

    // "<name" begins an element, "</name" ends one; anything else is a "<".
    std::size_t angle(std::size_t at) {
        const bool closing = at + 1 < size_ && text_[at + 1] == '/';
        const std::size_t nameAt = at + (closing ? 2 : 1);
        const std::size_t nameEnd = tagNameEnd(nameAt);
        if (nameEnd == nameAt) {
            out_.raw('<');
            return at + 1;
        }
        const std::string_view name = text_.substr(nameAt, nameEnd - nameAt);
        out_.raw(closing ? "</" : "<");
        LoggedWords::appendKey(out_, name, LogMasking::kMaxLoggedKeyBytes);
        if (!closing) openTag_ = name;
        return nameEnd;
    }

    // An element's name: any bytes up to a blank, a line break, "<", ">", "/", "=" or a quote, beginning with none of
    // those, a digit, "!" or "?" (so "< b", "<3", "<!--" and "<?xml" begin none). Written in any script or with any
    // escape, a name is a key all the same, one on no list.
    std::size_t tagNameEnd(std::size_t at) const {
        auto endsName = [](char c) {
            return isSpace(c) || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'';
        };
        if (at >= size_ || endsName(text_[at]) || isAsciiDigit(text_[at]) || text_[at] == '!' || text_[at] == '?') {
            return at;
        }
        std::size_t end = at + 1;
        while (end < size_ && !endsName(text_[end])) ++end;
        return end;
    }

    // The end of an element's opening tag: its content, up to the next "<", is its value.
    std::size_t closeAngle(std::size_t at) {
        out_.raw('>');
        if (!openTag_) return at + 1;
        const std::string_view name = *openTag_;
        openTag_.reset();
        if (at > 0 && text_[at - 1] == '/') return at + 1;
        std::size_t contentEnd = at + 1;
        bool blank = true;
        while (contentEnd < size_ && text_[contentEnd] != '<') {
            blank = blank && isSpace(text_[contentEnd]);
            ++contentEnd;
        }
        if (blank) {
            out_.plain(text_.substr(at + 1, contentEnd - at - 1));
        } else {
            value(LoggedKeys::kindOf(name), at + 1, contentEnd);
        }
        return contentEnd;
    }

    LoggedWords::Writer& out_;
    std::string_view text_;
    std::size_t size_;
    bool cut_;
    LoggedValues::Reading reading_;
    std::optional<std::string_view> openTag_; // an element whose opening tag has not ended yet
};

} // namespace

void LoggedText::append(LoggedWords::Writer& out, std::string_view text, bool cut, LoggedValues::Reading reading) {
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first])) ++first;
    if (!cut && first < text.size() && (text[first] == '{' || text[first] == '[')) {
        if (const auto json = parseJson(text); json && json->is_structured()) {
            out.raw(writeJson(
                LoggedValues::masked(*json, LoggedKeys::Kind::Records, LoggedKeys::Place::Anywhere, reading)));
            return;
        }
    }
    FreeTextReader(out, text, cut, reading).read();
}

} // namespace base
