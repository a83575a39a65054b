#include "platform/base/LoggedAddresses.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "platform/base/EscapedText.h"

namespace base {
namespace {

bool isSchemeLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeCharacter(char c) { return isSchemeLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.'; }

// What ends an address: a blank or control character (escaped ones too), a quote, an angle bracket, a backslash
// that escapes nothing an address holds.
bool endsAddress(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '`' || c == '<' || c == '>' || c == '\\';
}

bool isPhoneScheme(std::string_view scheme) {
    if (scheme.size() != 3 && scheme.size() != 5) return false;
    std::array<char, 5> lower{};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        lower[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const std::string_view name(lower.data(), scheme.size());
    return name == "tel" || name == "sms" || name == "smsto";
}

// Whether an escaped or plain slash may begin at this byte: the cheap test before reading one.
bool maySlash(char c) { return c == '/' || c == '\\' || c == '%'; }

// The digits of a phone number written from `from` on, as every log shows a phone number: its first three and
// last four characters ("+86" counts) stay, the digits between become "*". A "*" counts as a digit already masked,
// so masking again changes nothing; fewer than eight are masked whole.
void maskPhoneDigits(std::string& text, std::size_t from) {
    auto isSlot = [](char c) { return isAsciiDigit(c) || c == '*' || c == '+'; };
    std::size_t slots = 0;
    for (std::size_t i = from; i < text.size(); ++i) slots += isSlot(text[i]) ? 1 : 0;
    std::size_t slot = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (!isSlot(text[i])) continue;
        const bool shown = slots >= 8 && (slot < 3 || slot + 4 >= slots);
        if (!shown && isAsciiDigit(text[i])) text[i] = '*';
        ++slot;
    }
}

// One pass over the text: every character is read once, and once more at most where an address inside another
// address's path turns out to begin (its scheme is read again from there). What an address keeps is not copied as
// it is read: only what it loses ends a stretch of the text, which is copied whole.
class AddressMasker {
    // Where an address ended, and whether another one begins there with its two slashes.
    struct End {
        std::size_t at;
        bool schemeRelativeNext = false;
    };

public:
    AddressMasker(std::string_view text, bool cut) : text_(text), cut_(cut) {}

    std::string masked() && {
        std::size_t at = 0;
        std::size_t run = 0; // where the run of scheme characters that ends at `at` begins
        char before = '\0';  // the character before `at`
        while (at < text_.size()) {
            const auto c = read(at);
            std::optional<End> end;
            if (c.value == ':' && run < at) {
                end = afterColon(run, at, c.size);
            } else if (c.value == '/' && beginsSchemeRelative(before)) {
                end = schemeRelative(at);
            }
            // Addresses inside addresses' paths follow one another here, not by recursion, however many there are.
            while (end && end->schemeRelativeNext) end = schemeRelative(end->at);
            if (end) {
                at = run = end->at;
                before = 'a'; // what follows an address is not the start of another one without a blank
                continue;
            }
            before = c.value;
            at += c.size;
            if (c.size != 1 || !isSchemeCharacter(c.value)) run = at;
        }
        if (copied_ == 0) return std::string(text_);
        out_.append(text_.substr(copied_));
        return std::move(out_);
    }

private:
    EscapedText::Character read(std::size_t at) const { return EscapedText::at(text_, at); }
    std::size_t size() const { return text_.size(); }

    // Where the authority begins when "//" (in any escaping) stands at `at`.
    std::optional<std::size_t> afterTwoSlashes(std::size_t at) const {
        if (at >= size() || !maySlash(text_[at])) return std::nullopt;
        const auto first = read(at);
        if (first.value != '/' || at + first.size >= size()) return std::nullopt;
        const auto second = read(at + first.size);
        if (second.value != '/') return std::nullopt;
        return at + first.size + second.size;
    }

    bool startsAddressPart(std::size_t at) const { return at < size() && !endsAddress(read(at).value); }

    // The scheme that ends at the ':' at `colon`, within the run of scheme characters from `run`: where it starts,
    // at the run's first letter ("1https:" holds the scheme "https").
    std::optional<std::size_t> schemeStart(std::size_t run, std::size_t colon) const {
        std::size_t start = run;
        while (start < colon && !isSchemeLetter(text_[start])) ++start;
        if (start == colon) return std::nullopt;
        return start;
    }

    // Whether "//" after `before` begins a scheme-relative address rather than some other pair of slashes ("a//b",
    // a path's "//", a third slash, the slashes after a scheme).
    static bool beginsSchemeRelative(char before) {
        return !(isSchemeCharacter(before) || before == '/' || before == '\\' || before == ':' || before == '_');
    }

    std::optional<End> afterColon(std::size_t run, std::size_t colon, std::size_t colonSize) {
        const auto scheme = schemeStart(run, colon);
        if (!scheme) return std::nullopt;
        const bool phone = isPhoneScheme(text_.substr(*scheme, colon - *scheme));
        const std::size_t next = colon + colonSize;
        if (const auto authority = afterTwoSlashes(next)) {
            if (!startsAddressPart(*authority)) return std::nullopt;
            return address(*authority, true, phone);
        }
        // "mailto:…", "sms:…": a scheme of two letters or more, its path right after the colon.
        if (colon - *scheme < 2 || !startsAddressPart(next)) return std::nullopt;
        return address(next, false, phone);
    }

    std::optional<End> schemeRelative(std::size_t at) {
        const auto authority = afterTwoSlashes(at);
        if (!authority || !startsAddressPart(*authority)) return std::nullopt;
        return address(*authority, true, false);
    }

    // Leaves text_[from, to) out, writing `instead` in its place.
    void leaveOut(std::size_t from, std::size_t to, std::string_view instead) {
        if (out_.empty()) out_.reserve(text_.size());
        out_.append(text_.substr(copied_, from - copied_));
        out_.append(instead);
        copied_ = to;
    }

    // The address whose authority (or, without one, its path) begins at `body`, after its scheme or its slashes,
    // without its user info, query and fragment; answers where it ends: where its text ends, or where another
    // address begins inside its path ("scheme://…", or "//…" after anything but a slash).
    End address(std::size_t body, bool withAuthority, bool phone) {
        std::size_t at = body;
        char before = withAuthority ? '/' : ':'; // the character before the path
        std::size_t host = body;                 // where what the address keeps after its scheme begins
        if (withAuthority) {
            while (at < size()) {
                const auto c = read(at);
                if (endsAddress(c.value) || c.value == '/' || c.value == '?' || c.value == '#') break;
                at += c.size;
                before = c.value;
                if (c.value == '@') host = at;
            }
            if (cut_ && at == size()) {
                // The text was cut inside the authority: whatever "@" would have shown the user info is gone.
                leaveOut(body, at, "…");
                return {at};
            }
            if (host > body) leaveOut(body, host, "");
        }
        std::size_t run = at;
        std::optional<End> next;
        bool query = false;
        while (at < size()) {
            const auto c = read(at);
            if (endsAddress(c.value)) break;
            if ((c.value == '?' || c.value == '#') && startsAddressPart(at + c.size)) {
                query = true;
                break;
            }
            if (c.value == ':' && run < at && at + c.size < size() && maySlash(text_[at + c.size])) {
                const auto scheme = schemeStart(run, at);
                if (scheme && afterTwoSlashes(at + c.size)) next = End{*scheme};
            } else if (c.value == '/' && before != '/' && at + c.size < size() && maySlash(text_[at + c.size])) {
                const auto authority = afterTwoSlashes(at);
                if (authority && startsAddressPart(*authority)) next = End{at, true};
            }
            if (next) {
                at = next->at;
                break;
            }
            at += c.size;
            before = c.value;
            if (c.size != 1 || !isSchemeCharacter(c.value)) run = at;
        }
        if (phone) {
            // The number shows only its first three and last four digits, as every phone number in a log.
            if (out_.empty()) out_.reserve(text_.size());
            out_.append(text_.substr(copied_, host - copied_));
            const std::size_t number = out_.size();
            out_.append(text_.substr(host, at - host));
            maskPhoneDigits(out_, number);
            copied_ = at;
        }
        if (next) return *next;
        if (query) {
            const std::size_t queryStart = at;
            while (at < size()) {
                const auto c = read(at);
                if (endsAddress(c.value)) break;
                at += c.size;
            }
            leaveOut(queryStart, at, "?…");
        }
        return {at};
    }

    std::string_view text_;
    bool cut_;
    std::string out_;
    std::size_t copied_ = 0; // text before this has been written out
};

} // namespace

std::string loggedAddresses(std::string_view text, bool cut) { return AddressMasker(text, cut).masked(); }

} // namespace base
