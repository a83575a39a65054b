#include "platform/base/LogMasking.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/LoggedAddress.h"
#include "platform/base/LoggedKeys.h"
#include "platform/base/LoggedText.h"
#include "platform/base/LoggedValues.h"
#include "platform/base/LoggedWords.h"
#include "platform/base/PhoneNumberMask.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"

namespace base {
namespace {

// How many bytes an ASCII byte takes in JSON (nlohmann's escapes; characters beyond ASCII are written as they are).
constexpr std::array<unsigned char, 128> kEscapedSizes = [] {
    std::array<unsigned char, 128> sizes{};
    for (std::size_t byte = 0; byte < sizes.size(); ++byte) sizes[byte] = byte < 0x20 ? 6 : 1;
    for (const char c : std::string_view("\"\\\b\f\n\r\t")) sizes[static_cast<unsigned char>(c)] = 2;
    return sizes;
}();

std::size_t escapedSize(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 ? kEscapedSizes[byte] : 1;
}

// The size of a text's JSON form, quotes included, as writeJson writes it, counted no further than `enough` (a text
// larger answers more than `enough`). Bytes that are not UTF-8 are written as U+FFFD there, so such a text is
// measured by writing it.
std::size_t jsonTextSize(std::string_view text, std::size_t enough = std::numeric_limits<std::size_t>::max()) {
    std::size_t size = 2;
    bool beyondAscii = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            size += kEscapedSizes[byte];
        } else {
            ++size;
            beyondAscii = true;
        }
        // Bytes that are not UTF-8 only make the text longer: past `enough` it is past it whatever they are.
        if (size > enough) return size;
    }
    if (beyondAscii && !isValidUtf8(text)) return writeJson(Json(std::string(text))).size();
    return size;
}

// Makes what was written to `out` from `from` on (the rule's own output, UTF-8) the inside of a JSON text, as
// writeJson writes it: escaped where it stands, moving bytes from the end, so that a text of megabytes is not copied
// again. Bytes that are not UTF-8 (the rule writes none) go through the JSON writer, which writes U+FFFD for them;
// `from` must then follow the text's opening quote, which the writer's own text replaces.
void escapeAsJson(std::string& out, std::size_t from) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string_view written = std::string_view(out).substr(from);
    if (!isValidUtf8(written)) {
        std::string json = writeJson(Json(std::string(written)));
        json.pop_back();
        out.resize(from - 1);
        out += json;
        return;
    }
    std::size_t extra = 0;
    for (const char c : written) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) extra += kEscapedSizes[byte] - 1;
    }
    if (extra == 0) return;
    std::size_t read = out.size();
    out.resize(out.size() + extra);
    std::size_t write = out.size();
    while (read > from) {
        const char c = out[--read];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || kEscapedSizes[byte] == 1) {
            out[--write] = c;
            continue;
        }
        char escaped = 0;
        switch (c) {
        case '"': escaped = '"'; break;
        case '\\': escaped = '\\'; break;
        case '\b': escaped = 'b'; break;
        case '\f': escaped = 'f'; break;
        case '\n': escaped = 'n'; break;
        case '\r': escaped = 'r'; break;
        case '\t': escaped = 't'; break;
        default: break;
        }
        if (escaped != 0) {
            out[--write] = escaped;
        } else {
            out[--write] = kHex[byte & 0xF];
            out[--write] = kHex[byte >> 4];
            out[--write] = '0';
            out[--write] = '0';
            out[--write] = 'u';
        }
        out[--write] = '\\';
    }
}

// Appends a text as a JSON text.
void appendJsonText(std::string& out, std::string_view text) {
    out += '"';
    const std::size_t from = out.size();
    out += text;
    escapeAsJson(out, from);
    out += '"';
}

// The size of a scalar's JSON text, computed without writing it but for fractions (rare in a reply), which the JSON
// writer measures itself.
std::size_t scalarSize(const Json& value) {
    std::array<char, 24> digits{};
    if (value.is_number_unsigned()) {
        return static_cast<std::size_t>(
            std::to_chars(digits.data(), digits.data() + digits.size(), value.get<std::uint64_t>()).ptr -
            digits.data());
    }
    if (value.is_number_integer()) {
        return static_cast<std::size_t>(
            std::to_chars(digits.data(), digits.data() + digits.size(), value.get<std::int64_t>()).ptr -
            digits.data());
    }
    if (value.is_boolean()) return value.get<bool>() ? 4 : 5;
    if (value.is_null()) return 4;
    return writeJson(value).size();
}

// The size of writeJson(value), walked without writing it.
std::size_t jsonSize(const Json& value) {
    if (value.is_object()) {
        std::size_t size = 2 + (value.empty() ? 0 : value.size() - 1);
        for (auto it = value.begin(); it != value.end(); ++it) size += jsonTextSize(it.key()) + 1 + jsonSize(it.value());
        return size;
    }
    if (value.is_array()) {
        std::size_t size = 2 + (value.empty() ? 0 : value.size() - 1);
        for (const auto& element : value) size += jsonSize(element);
        return size;
    }
    if (value.is_string()) return jsonTextSize(value.get_ref<const std::string&>());
    return scalarSize(value);
}

// Where the members of a value that is or is not a reply envelope stand.
LoggedKeys::Place placeOfMembers(bool envelope) {
    return envelope ? LoggedKeys::Place::EnvelopeTop : LoggedKeys::Place::Anywhere;
}

// Writes a value's masked JSON text in the order of its own JSON text, counting that text's bytes, and stops where
// the count would pass the limit: only what is written is masked, so a reply of megabytes costs the log what it
// keeps (and one count of what it leaves out).
class CappedJsonWriter {
public:
    explicit CappedJsonWriter(std::size_t limit) : limit_(limit) {
        out_.reserve(std::min(limit, LogMasking::kMaxLoggedBytes) + 64);
    }

    // `members`: the place of the value's own members when it is an object.
    void write(const Json& value, std::optional<LoggedKeys::Kind> kind, LoggedKeys::Place members, std::size_t depth) {
        if (stopped_) return;
        if (value.is_structured() && (!kind || depth >= kMaxJsonDepth)) {
            atom(jsonSize(value), writeJson(LoggedValues::kindAndSize(value)));
        } else if (value.is_object()) {
            if (!punctuation('{')) return;
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first && !punctuation(',')) return;
                first = false;
                if (!key(it.key()) || !punctuation(':')) return;
                write(it.value(), LoggedKeys::kindOf(it.key(), members), LoggedKeys::placeWithin(members, it.key()),
                      depth + 1);
                if (stopped_) return;
            }
            punctuation('}');
        } else if (value.is_array()) {
            if (!punctuation('[')) return;
            bool first = true;
            for (const auto& element : value) {
                if (!first && !punctuation(',')) return;
                first = false;
                write(element, kind, LoggedKeys::Place::Anywhere, depth + 1);
                if (stopped_) return;
            }
            punctuation(']');
        } else if (value.is_string() && kind && *kind != LoggedKeys::Kind::Records) {
            text(value.get_ref<const std::string&>(), *kind, depth);
        } else {
            const std::size_t size =
                value.is_string() ? jsonTextSize(value.get_ref<const std::string&>(), limit_ - counted_)
                                  : scalarSize(value);
            atom(size, writeJson(LoggedValues::shownScalar(kind, value, {0, depth})));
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

    // How much of a text's start fits in what is left before the limit, its opening quote counted: bytes of the
    // text (never a piece of a character) and bytes of its JSON form.
    std::pair<std::size_t, std::size_t> fittingStart(std::string_view text) const {
        const std::size_t room = limit_ - counted_ - 1;
        std::size_t kept = 0;
        std::size_t used = 0;
        while (kept < text.size() && used + escapedSize(text[kept]) <= room) used += escapedSize(text[kept++]);
        // Back to the first byte of a character (continuation bytes count one byte each).
        while (kept > 0 && kept < text.size() && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
            --kept;
            --used;
        }
        return {kept, used};
    }

    // A piece of a text written as the start of a JSON text, without its closing quote.
    void writeStart(const std::string& shown, std::size_t used) {
        appendJsonText(out_, shown);
        out_.pop_back();
        counted_ += 1 + used;
    }

    // A key: whole when its JSON form fits, else the piece of it that fits (a piece that might be one of a token's
    // as its size). Answers whether it was written whole.
    bool key(const std::string& key) {
        if (stopped_) return false;
        const std::size_t size = jsonTextSize(key, limit_ - counted_);
        if (counted_ + size <= limit_) {
            appendJsonText(out_, LoggedWords::shownKey(key, LogMasking::kMaxLoggedKeyBytes));
            counted_ += size;
            return true;
        }
        stopped_ = true;
        if (counted_ + 2 > limit_) return false;
        const auto [kept, used] = fittingStart(key);
        const std::string_view piece = std::string_view(key).substr(0, kept);
        std::string shown;
        {
            LoggedWords::Writer writer(shown);
            if (LoggedWords::isPlain(piece) && !LoggedWords::holdsAsciiLetterOrDigit(piece)) {
                writer.plain(piece);
            } else {
                writer.kindAndSize("text", piece.size());
            }
        }
        writeStart(shown, used);
        return false;
    }

    // A text under an allowed key: whole when its JSON form fits, else the piece of it that fits, read as a text cut
    // short.
    void text(std::string_view value, LoggedKeys::Kind kind, std::size_t depth) {
        const std::size_t size = jsonTextSize(value, limit_ - counted_);
        if (counted_ + size <= limit_) {
            // Written where it goes, then escaped there.
            out_ += '"';
            const std::size_t from = out_.size();
            {
                LoggedWords::Writer writer(out_);
                LoggedValues::appendText(writer, kind, value, false, {0, depth});
            }
            escapeAsJson(out_, from);
            out_ += '"';
            counted_ += size;
            return;
        }
        stopped_ = true;
        if (counted_ + 2 > limit_) return;
        const auto [kept, used] = fittingStart(value);
        std::string shown;
        {
            LoggedWords::Writer writer(shown);
            LoggedValues::appendText(writer, kind, value.substr(0, kept), true, {0, depth});
        }
        writeStart(shown, used);
    }

    std::size_t limit_;
    std::size_t counted_ = 0; // bytes of the value's own JSON text written so far
    bool stopped_ = false;
    std::string out_;
};

} // namespace

std::string LogMasking::value(std::string_view key, std::string_view text) {
    return LoggedValues::shownText(LoggedKeys::kindOf(key), text, {});
}

std::string LogMasking::value(std::string_view key, double number) {
    // A whole number reads as an integer, as a JSON reply's would.
    constexpr double kLargestExact = 9007199254740992.0; // 2^53
    const Json json = std::isfinite(number) && number == std::trunc(number) && std::fabs(number) <= kLargestExact
                          ? Json(static_cast<std::int64_t>(number))
                          : Json(number);
    const Json shown = LoggedValues::shownScalar(LoggedKeys::kindOf(key), json, {});
    if (shown.is_string()) return shown.get<std::string>();
    return shown.is_number() ? numberText(number) : writeJson(shown);
}

std::string LogMasking::address(std::string_view text) { return LoggedAddress::shown(text); }

std::string LogMasking::text(std::string_view text, std::size_t limit) {
    const std::size_t cut = cutPoint(text, limit);
    std::string shown;
    // What is shown is seldom much longer than what was read: one allocation as a rule.
    shown.reserve(cut + cut / 8 + 32);
    {
        LoggedWords::Writer out(shown);
        LoggedText::append(out, text.substr(0, cut), cut < text.size(), {});
    }
    if (cut < text.size()) shown += leftOutNote(text.size() - cut);
    return shown;
}

Json LogMasking::masked(const Json& value, bool envelope) {
    return LoggedValues::masked(value, LoggedKeys::Kind::Records, placeOfMembers(envelope), {});
}

std::string LogMasking::cappedJson(const Json& value, bool envelope, std::size_t limit, std::size_t* leftOut) {
    CappedJsonWriter writer(limit);
    writer.write(value, LoggedKeys::Kind::Records, placeOfMembers(envelope), 0);
    const bool stopped = writer.stopped();
    const std::size_t left = stopped ? jsonSize(value) - writer.counted() : 0;
    if (leftOut) *leftOut = left;
    std::string text = std::move(writer).take();
    if (stopped) text += leftOutNote(left);
    return text;
}

std::string LogMasking::maskedMobile(std::string_view number) {
    return maskedPhoneNumber(number).value_or("<masked " + std::to_string(number.size()) + ">");
}

std::size_t LogMasking::cutPoint(std::string_view text, std::size_t limit) { return LoggedWords::cutPoint(text, limit); }

std::string LogMasking::leftOutNote(std::size_t bytes) { return "… (" + std::to_string(bytes) + " bytes left out)"; }

} // namespace base
