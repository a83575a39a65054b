#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// What a log shows of one word from outside (a word of a free text, a key, a segment of an address's path, a label
// of its host): a plain word as it is, anything else as "<text N>" (N bytes). Used by every part of the log rule
// (LogMasking), so a word reads the same wherever it stands.
//
// A plain word is made only of
// - letters of any script and their combining marks, without a compatibility form of their own (so full-width Latin
//   letters, mathematical or circled look-alikes and half-width forms are not plain), and the ASCII digits;
// - the ordinary punctuation of prose: . ! ? - _ ' / + * # $ ~ ( ) , and % where no two hexadecimal digits follow
//   it; and 。，！？（）、；《》「」『』【】“”‘’…·—¥￥;
// and holds no run of more than kMaxAsciiRun ASCII letters and digits (with _ - . + / % counted in): such a run is
// a token, a key, a signature or base64 ("<text N>" whole). Any other character (a zero-width or other format
// character, a control character, a backslash, "@", "&", "=", ":", ";", quotes, brackets, a blank, an emoji, bytes
// that are not UTF-8) makes the word "<text N>".
//
// Digits: a run of kMaskedDigits or more ASCII digits shows only its first three and last four, the others as "*"
// (phone, card and identity numbers: "138****5678"). Groups of at least three digits joined by one "-" or one blank
// count as one run ("138 1234 5678", "6222-0212-3456-7890"), so a number written in groups is masked as a whole;
// shorter groups end a run, so dates ("2024-01-01") and times stay as they are.
class LoggedWords {
public:
    static constexpr std::size_t kMaxAsciiRun = 24;
    static constexpr std::size_t kMaskedDigits = 8;

    // Appends what a log shows to `out`, masking the runs of digits among what it writes as plain text.
    class Writer {
    public:
        explicit Writer(std::string& out) : out_(out) {}
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        ~Writer() { finish(); }

        // Text shown as it is, its digits counted into runs (a plain word, a blank between words).
        void plain(std::string_view text);
        // Text the rule writes itself or a value an allowed key shows as it is: ends a run of digits.
        void raw(std::string_view text) {
            finish();
            out_ += text;
        }
        void raw(char c) {
            finish();
            out_ += c;
        }
        // "<kind N>".
        void kindAndSize(std::string_view kind, std::size_t size);
        // Ends a run of digits: the text written so far is final.
        void finish() {
            if (state_ != State::Idle) endPending();
        }
        std::string& out() { return out_; }

    private:
        enum class State { Idle, Group, AfterSeparator };
        void put(char c);
        void endPending();
        void endRun(std::size_t end, std::size_t digits);

        std::string& out_;
        State state_ = State::Idle;
        std::size_t runStart_ = 0;      // where in out_ the run's first digit is
        std::size_t runDigits_ = 0;     // digits of the run, its current group included
        std::size_t groupDigits_ = 0;   // digits of the current group
        bool joined_ = false;           // the current group follows a separator
        std::size_t separatorAt_ = 0;   // where the separator before the current group is
    };

    // Whether `word` is a plain word (above); the empty word is.
    static bool isPlain(std::string_view word);
    // Whether every word of `words`, split at `separator` (an ASCII byte that is no part of a plain word, such as the
    // "/" of a path), is plain: one pass, for a path of many segments.
    static bool arePlain(std::string_view words, char separator);
    // Whether `word` is made of letters and ASCII digits as a plain word's are, and of the bytes of `extra`.
    static bool isLettersAndDigits(std::string_view word, std::string_view extra);
    // Whether a text holds an ASCII letter or digit (a piece of a token or a number may).
    static bool holdsAsciiLetterOrDigit(std::string_view text);
    // Appends the word as a log shows it.
    static void append(Writer& out, std::string_view word);
    // A key as a log shows it: as a word, and a plain key longer than `maxBytes` cut at a character, with "…".
    static void appendKey(Writer& out, std::string_view key, std::size_t maxBytes);
    static std::string shownKey(std::string_view key, std::size_t maxBytes);

    // The length of the UTF-8 character at `at` (1 for a byte that begins none), and its code point (or 0xFFFD).
    struct Character {
        char32_t code;
        std::size_t size;
    };
    static Character characterAt(std::string_view text, std::size_t at);
    // Where a text of more than `limit` bytes is cut: at most `limit`, never inside a UTF-8 sequence.
    static std::size_t cutPoint(std::string_view text, std::size_t limit);
};

} // namespace base
