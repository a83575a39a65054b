#include "platform/base/LoggedAddresses.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "platform/base/EscapedText.h"

namespace base {
namespace {

constexpr bool isSchemeLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isSchemeCharacter(char c) {
    return isSchemeLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
}

// What ends an address: a blank or control character (escaped ones too), a quote, an angle bracket, a backslash
// that escapes nothing an address holds.
constexpr bool endsAddress(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '`' || c == '<' || c == '>' || c == '\\';
}

// Whether "//" after `before` begins a scheme-relative address rather than some other pair of slashes ("a//b", a
// path's "//", a third slash, the slashes after a scheme).
bool beginsSchemeRelative(char before) {
    return !(isSchemeCharacter(before) || before == '/' || before == '\\' || before == ':' || before == '_');
}

// Whether an escaped or plain slash may begin at this byte: the cheap test before reading one.
bool maySlash(char c) { return c == '/' || c == '\\' || c == '%'; }

bool isPhoneScheme(std::string_view scheme) {
    return equalsIgnoringAsciiCase(scheme, "tel") || equalsIgnoringAsciiCase(scheme, "sms") ||
           equalsIgnoringAsciiCase(scheme, "smsto");
}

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

// What a byte is to one part of the masker as it stands: part of a scheme; one that may matter there (a separator
// of an address's parts, the start of an escape, the end of an address); or one that does not. Outside addresses
// only a colon, a slash and the start of an escape may matter; inside a host also what ends it and "@"; inside a
// path also what ends it and "?" and "#"; inside a query only what ends it.
enum class AddressByte : unsigned char { Other, Scheme, Marker };
using AddressBytes = std::array<AddressByte, 256>;
constexpr AddressBytes addressBytes(bool (*marks)(char)) {
    AddressBytes kinds{};
    for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
        const auto c = static_cast<char>(byte);
        if (c == '\\' || c == '%' || marks(c)) {
            kinds[byte] = AddressByte::Marker;
        } else if (isSchemeCharacter(c)) {
            kinds[byte] = AddressByte::Scheme;
        }
    }
    return kinds;
}
constexpr AddressBytes kOutside = addressBytes([](char c) { return c == ':' || c == '/'; });
constexpr AddressBytes kHost = addressBytes([](char c) {
    return endsAddress(c) || c == '/' || c == '?' || c == '#' || c == '@';
});
constexpr AddressBytes kPath = addressBytes([](char c) {
    return endsAddress(c) || c == ':' || c == '/' || c == '?' || c == '#';
});
constexpr AddressBytes kQuery = addressBytes([](char c) { return endsAddress(c); });
AddressByte kindIn(const AddressBytes& kinds, char c) { return kinds[static_cast<unsigned char>(c)]; }

// How many bytes of the percent escape at `at` may be passed at once, for it stands for no character that is a
// marker in `kinds` (a percent escape stands only for one of "/:?#@&=", see EscapedText); 0 when it must be read.
std::size_t plainEscape(std::string_view text, std::size_t at, const AddressBytes& kinds) {
    if (at + 2 >= text.size() || hexDigitValue(text[at + 1]) < 0 || hexDigitValue(text[at + 2]) < 0) return 1;
    if (text[at + 1] == '2' && text[at + 2] == '5') {
        // A percent sign, unless escaped once more for the next level.
        const bool again =
            at + 4 < text.size() && hexDigitValue(text[at + 3]) >= 0 && hexDigitValue(text[at + 4]) >= 0;
        return again ? 0 : 3;
    }
    const auto decoded = static_cast<char>(hexDigitValue(text[at + 1]) * 16 + hexDigitValue(text[at + 2]));
    const bool stands = decoded == '/' || decoded == ':' || decoded == '?' || decoded == '#' || decoded == '@' ||
                        decoded == '&' || decoded == '=';
    return stands && kindIn(kinds, decoded) == AddressByte::Marker ? 0 : 3;
}

// Where a part of the masker stands: the byte it reads next, where the run of scheme characters that ends there
// begins, the character before it, and (in a host) where the host begins after any user info.
struct Reading {
    std::size_t at;
    std::size_t run;
    char before;
    std::size_t host = 0;
};

// The loops below pass what cannot matter, and stop where a character may: most of any text is passed in them, so
// they are kept small, every value they keep in a register.

// Outside addresses: stops where an address may begin.
Reading passOutside(std::string_view text, Reading from) {
    const char* const data = text.data();
    std::size_t at = from.at;
    std::size_t run = from.run;
    char before = from.before;
    while (at < text.size()) {
        const char b = data[at];
        const auto kind = kindIn(kOutside, b);
        std::size_t passed = 1;
        if (kind == AddressByte::Marker) {
            if (b == ':') {
                if (run != at) break; // a scheme may end here
            } else if (b == '/') {
                if (beginsSchemeRelative(before)) break;
            } else if (b == '%') {
                passed = plainEscape(text, at, kOutside);
                if (passed == 0) break;
            } else {
                break;
            }
        }
        at += passed;
        before = b;
        if (kind != AddressByte::Scheme) run = at;
    }
    return {at, run, before};
}

// Inside an authority: stops where it may end; keeps where the host begins after the last "@".
Reading passHost(std::string_view text, Reading from) {
    const char* const data = text.data();
    std::size_t at = from.at;
    std::size_t host = from.host;
    char before = from.before;
    while (at < text.size()) {
        const char b = data[at];
        std::size_t passed = 1;
        if (kindIn(kHost, b) == AddressByte::Marker) {
            if (b == '@') {
                host = at + 1;
            } else if (b == '%') {
                passed = plainEscape(text, at, kHost);
                if (passed == 0) break;
            } else {
                break;
            }
        }
        at += passed;
        before = b;
    }
    return {at, at, before, host};
}

// Inside a path: stops where it may end or another address may begin in it.
Reading passPath(std::string_view text, Reading from) {
    const char* const data = text.data();
    std::size_t at = from.at;
    std::size_t run = from.run;
    char before = from.before;
    while (at < text.size()) {
        const char b = data[at];
        const auto kind = kindIn(kPath, b);
        std::size_t passed = 1;
        char stands = b;
        if (kind == AddressByte::Marker) {
            if (b == '/' || (b == '\\' && at + 1 < text.size() && data[at + 1] == '/')) {
                // A slash (also "\/") begins another address only after anything but a slash and before another.
                passed = b == '/' ? 1 : 2;
                if (before != '/' && at + passed < text.size() && maySlash(data[at + passed])) break;
                stands = '/';
            } else if (b == ':') {
                // A colon ends a scheme only after one and before two slashes.
                if (run != at && at + 1 < text.size() && maySlash(data[at + 1])) break;
            } else if (b == '%') {
                passed = plainEscape(text, at, kPath);
                if (passed == 0) break;
            } else {
                break;
            }
        }
        at += passed;
        before = stands;
        if (kind != AddressByte::Scheme) run = at;
    }
    return {at, run, before};
}

// Inside a query or fragment: stops where it may end (a percent escape never stands for what ends it).
std::size_t passQuery(std::string_view text, std::size_t at) {
    const char* const data = text.data();
    while (at < text.size() && (kindIn(kQuery, data[at]) != AddressByte::Marker || data[at] == '%')) ++at;
    return at;
}

// One pass over the text: every character is read once, and once more at most where an address inside another
// address's path turns out to begin (its scheme is read again from there). What an address keeps is not copied as
// it is read: only what it loses ends a stretch of the text, which is copied whole.
class AddressMasker {
    // Where an address ended, and whether another one begins there (by its scheme or its two slashes): then where
    // that one's authority begins, and whether its scheme is a phone number's.
    struct End {
        std::size_t at;
        std::optional<std::size_t> nextAuthority = std::nullopt;
        bool nextPhone = false;
    };

public:
    AddressMasker(std::string_view text, bool cut) : text_(text), cut_(cut) {}

    std::string masked() && {
        Reading reading{0, 0, '\0'};
        while (true) {
            reading = passOutside(text_, reading);
            const std::size_t at = reading.at;
            if (at >= size()) break;
            const auto c = read(at);
            std::optional<End> end;
            if (c.value == ':' && reading.run < at) {
                end = afterColon(reading.run, at, c.size);
            } else if (c.value == '/' && beginsSchemeRelative(reading.before)) {
                end = schemeRelative(at);
            }
            // Addresses inside addresses' paths follow one another here, not by recursion, however many there are.
            while (end && end->nextAuthority) end = address(*end->nextAuthority, true, end->nextPhone);
            if (end) {
                // What follows an address is not the start of another one without a blank.
                reading = {end->at, end->at, 'a'};
                continue;
            }
            reading.before = c.value;
            reading.at = at + c.size;
            if (c.size != 1 || !isSchemeCharacter(c.value)) reading.run = reading.at;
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
        if (!instead.empty()) out_.append(instead);
        copied_ = to;
    }

    // The address whose authority (or, without one, its path) begins at `body`, after its scheme or its slashes,
    // without its user info, query and fragment; answers where it ends: where its text ends, or where another
    // address begins inside its path ("scheme://…", or "//…" after anything but a slash).
    End address(std::size_t body, bool withAuthority, bool phone) {
        // What the address keeps after its scheme begins here, or after its user info.
        std::size_t host = body;
        Reading reading{body, body, withAuthority ? '/' : ':', body};
        if (withAuthority) {
            while (true) {
                reading = passHost(text_, reading);
                if (reading.at >= size()) break;
                const auto c = read(reading.at);
                if (endsAddress(c.value) || c.value == '/' || c.value == '?' || c.value == '#') break;
                reading.at += c.size;
                reading.before = c.value;
                if (c.value == '@') reading.host = reading.at;
            }
            host = reading.host;
            if (cut_ && reading.at == size()) {
                // The text was cut inside the authority: whatever "@" would have shown the user info is gone.
                leaveOut(body, reading.at, "…");
                return {reading.at};
            }
            if (host > body) leaveOut(body, host, "");
            reading.run = reading.at;
        }
        std::optional<End> next;
        bool query = false;
        while (true) {
            reading = passPath(text_, reading);
            const std::size_t at = reading.at;
            if (at >= size()) break;
            const auto c = read(at);
            if (endsAddress(c.value)) break;
            if ((c.value == '?' || c.value == '#') && startsAddressPart(at + c.size)) {
                query = true;
                break;
            }
            if (c.value == ':' && reading.run < at) {
                const auto scheme = schemeStart(reading.run, at);
                const auto authority = scheme ? afterTwoSlashes(at + c.size) : std::nullopt;
                if (authority && startsAddressPart(*authority)) {
                    next = End{*scheme, authority, isPhoneScheme(text_.substr(*scheme, at - *scheme))};
                }
            } else if (c.value == '/' && reading.before != '/') {
                const auto authority = afterTwoSlashes(at);
                if (authority && startsAddressPart(*authority)) next = End{at, authority};
            }
            if (next) {
                reading.at = next->at;
                break;
            }
            reading.at = at + c.size;
            reading.before = c.value;
            if (c.size != 1 || !isSchemeCharacter(c.value)) reading.run = reading.at;
        }
        std::size_t at = reading.at;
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
            while (true) {
                at = passQuery(text_, at);
                if (at >= size()) break;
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
