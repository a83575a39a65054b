#include "platform/base/LoggedWords.h"

#include <array>
#include <charconv>

#include <unicode/uchar.h>

#include "platform/base/HexDigits.h"

namespace base {
namespace {

// What an ASCII byte is to a plain word: not part of one; part of one; part of one and of a token's run.
enum class AsciiInWord : unsigned char { Not, Plain, Run };

constexpr std::array<AsciiInWord, 128> kAsciiInWord = [] {
    std::array<AsciiInWord, 128> classes{};
    for (std::size_t byte = 0; byte < classes.size(); ++byte) {
        const auto c = static_cast<char>(byte);
        if (isAsciiLetter(c) || isAsciiDigit(c)) classes[byte] = AsciiInWord::Run;
    }
    for (const char c : std::string_view("_-.+/%")) classes[static_cast<unsigned char>(c)] = AsciiInWord::Run;
    for (const char c : std::string_view("!?'*#$~(),")) classes[static_cast<unsigned char>(c)] = AsciiInWord::Plain;
    return classes;
}();

// The punctuation of prose beyond ASCII that a plain word may hold.
constexpr char32_t kProsePunctuation[] = {
    0x00A5, // ¥
    0x00B7, // ·
    0x2014, // —
    0x2018, 0x2019, 0x201C, 0x201D, // ‘ ’ “ ”
    0x2026, // …
    0x3001, 0x3002, // 、 。
    0x300A, 0x300B, 0x300C, 0x300D, 0x300E, 0x300F, 0x3010, 0x3011, // 《 》 「 」 『 』 【 】
    0xFF01, 0xFF08, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1B, 0xFF1F, // ！ （ ） ， ： ； ？
    0xFFE5, // ￥
};

bool isProsePunctuation(char32_t code) {
    for (const char32_t listed : kProsePunctuation) {
        if (listed == code) return true;
    }
    return false;
}

// A letter of any script or a combining mark, without a compatibility form (full-width, half-width, font, circled,
// super- and subscript look-alikes are not letters here). The scripts most texts of the shop are written in are
// answered without asking ICU.
bool isLetter(char32_t code) {
    if ((code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x3041 && code <= 0x3096) ||
        (code >= 0x30A1 && code <= 0x30FA) || (code >= 0xAC00 && code <= 0xD7A3)) {
        return true;
    }
    const auto c = static_cast<UChar32>(code);
    const auto type = static_cast<UCharCategory>(u_charType(c));
    if (!u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && type != U_NON_SPACING_MARK && type != U_COMBINING_SPACING_MARK) {
        return false;
    }
    const auto decomposition = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
    return decomposition == U_DT_NONE || decomposition == U_DT_CANONICAL;
}

bool startsPercentEscape(std::string_view word, std::size_t at) {
    return at + 2 < word.size() && hexDigitValue(word[at + 1]) >= 0 && hexDigitValue(word[at + 2]) >= 0;
}

bool isSeparatorOfDigitGroups(char c) { return c == ' ' || c == '-'; }

} // namespace

// Writer ---------------------------------------------------------------------------------------------------------

void LoggedWords::Writer::plain(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (state_ == State::Idle) {
            // Up to the next digit in one piece: most text holds few digits.
            std::size_t next = at;
            while (next < text.size() && !isAsciiDigit(text[next])) ++next;
            out_.append(text.data() + at, next - at);
            at = next;
            if (at == text.size()) break;
        }
        put(text[at++]);
    }
}

void LoggedWords::Writer::kindAndSize(std::string_view kind, std::size_t size) {
    finish();
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), size).ptr;
    out_ += '<';
    out_ += kind;
    out_ += ' ';
    out_.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
    out_ += '>';
}

void LoggedWords::Writer::put(char c) {
    if (isAsciiDigit(c)) {
        if (state_ == State::Idle) {
            runStart_ = out_.size();
            runDigits_ = 0;
            groupDigits_ = 0;
            joined_ = false;
        } else if (state_ == State::AfterSeparator) {
            groupDigits_ = 0;
            joined_ = true;
        }
        state_ = State::Group;
        out_ += c;
        ++groupDigits_;
        ++runDigits_;
        return;
    }
    if (state_ == State::Group && isSeparatorOfDigitGroups(c) && groupDigits_ >= 3) {
        // A group long enough to join the next one, if the next is long enough too.
        separatorAt_ = out_.size();
        out_ += c;
        state_ = State::AfterSeparator;
        return;
    }
    finish();
    out_ += c;
}

void LoggedWords::Writer::endPending() {
    switch (state_) {
    case State::Idle: return;
    case State::Group:
        // A short group after a separator is a number of its own: the run ends before the separator.
        if (joined_ && groupDigits_ < 3) {
            endRun(separatorAt_, runDigits_ - groupDigits_);
        } else {
            endRun(out_.size(), runDigits_);
        }
        break;
    case State::AfterSeparator: endRun(separatorAt_, runDigits_); break;
    }
    state_ = State::Idle;
}

void LoggedWords::Writer::endRun(std::size_t end, std::size_t digits) {
    if (digits < kMaskedDigits) return;
    std::size_t seen = 0;
    for (std::size_t at = runStart_; at < end; ++at) {
        if (!isAsciiDigit(out_[at])) continue;
        if (seen >= 3 && seen < digits - 4) out_[at] = '*';
        ++seen;
    }
}

// Words ----------------------------------------------------------------------------------------------------------

LoggedWords::Character LoggedWords::characterAt(std::string_view text, std::size_t at) {
    constexpr Character kInvalid{0xFFFD, 1};
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t size = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return kInvalid;
    }
    if (at + size > text.size()) return kInvalid;
    for (std::size_t i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return kInvalid;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kInvalid;
    return {code, size};
}

bool LoggedWords::isPlain(std::string_view word) { return arePlain(word, '\0'); }

bool LoggedWords::arePlain(std::string_view words, char separator) {
    std::size_t run = 0;
    std::size_t at = 0;
    while (at < words.size()) {
        const auto byte = static_cast<unsigned char>(words[at]);
        if (byte < 0x80) {
            if (separator != '\0' && words[at] == separator) {
                run = 0;
                ++at;
                continue;
            }
            const AsciiInWord inWord = kAsciiInWord[byte];
            if (inWord == AsciiInWord::Not) return false;
            if (byte == '%' && startsPercentEscape(words, at)) return false;
            if (inWord == AsciiInWord::Run) {
                if (++run > kMaxAsciiRun) return false;
            } else {
                run = 0;
            }
            ++at;
            continue;
        }
        run = 0;
        const Character c = characterAt(words, at);
        if (c.size == 1 || !(isLetter(c.code) || isProsePunctuation(c.code))) return false;
        at += c.size;
    }
    return true;
}

bool LoggedWords::isLettersAndDigits(std::string_view word, std::string_view extra) {
    std::size_t at = 0;
    while (at < word.size()) {
        const char byte = word[at];
        if (static_cast<unsigned char>(byte) < 0x80) {
            const bool letterOrDigit = isAsciiLetter(byte) || isAsciiDigit(byte);
            if (!letterOrDigit && extra.find(byte) == std::string_view::npos) return false;
            ++at;
            continue;
        }
        const Character c = characterAt(word, at);
        if (c.size == 1 || !isLetter(c.code)) return false;
        at += c.size;
    }
    return true;
}

bool LoggedWords::holdsAsciiLetterOrDigit(std::string_view text) {
    for (const char c : text) {
        if (isAsciiLetter(c) || isAsciiDigit(c)) return true;
    }
    return false;
}

void LoggedWords::append(Writer& out, std::string_view word) {
    if (isPlain(word)) {
        out.plain(word);
    } else {
        out.kindAndSize("text", word.size());
    }
}

void LoggedWords::appendKey(Writer& out, std::string_view key, std::size_t maxBytes) {
    if (!isPlain(key)) {
        out.kindAndSize("text", key.size());
        return;
    }
    if (key.size() <= maxBytes) {
        out.plain(key);
        out.finish();
        return;
    }
    std::string shown;
    {
        Writer whole(shown);
        whole.plain(key);
    }
    out.raw(std::string_view(shown).substr(0, cutPoint(shown, maxBytes)));
    out.raw("…");
}

std::string LoggedWords::shownKey(std::string_view key, std::size_t maxBytes) {
    std::string shown;
    Writer out(shown);
    appendKey(out, key, maxBytes);
    out.finish();
    return shown;
}

std::size_t LoggedWords::cutPoint(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    // Back to the first byte of a UTF-8 sequence (three steps at most: a sequence has four bytes at most).
    for (int step = 0; step < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++step) --cut;
    return cut;
}

} // namespace base
