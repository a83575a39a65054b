#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Reads a binary property list ("bplist00") in place: values are read from the bytes when asked for, so reading
// allocates nothing per value. libplist's reader makes a node and a copy for every value and frees them one by one,
// which is most of what reading an archive cost; this reader is the counterpart of BinaryPlistWriter.
//
// `open` checks the whole file once, and every accessor relies on that check: the trailer and offset table, each
// object reachable from the top (its marker, and its contents within the file), references within the table,
// dictionary keys that are texts. It also refuses what no archive of ours holds and what would be unsafe to walk:
// a container inside itself, nesting deeper than `maxDepth`, shared references that expand to more than `maxNodes`
// values, and texts with an embedded NUL character.
//
// Objects are named by their number in the file; `top()` and the container accessors hand out only numbers of
// checked objects. The bytes must outlive the reader.
class BinaryPlistReader {
public:
    using Object = std::uint64_t;
    enum class Kind : std::uint8_t { Text, Bool, Integer, Real, Date, Data, Array, Dictionary, Other };

    // Nothing when the bytes are not a sound binary property list within the limits.
    static std::optional<BinaryPlistReader> open(std::string_view bytes, unsigned maxDepth, std::uint64_t maxNodes);

    Object top() const { return top_; }
    Kind kind(Object object) const;

    bool boolean(Object object) const;
    // The integer's 64 bits as a signed value (a 16-byte integer gives its low 64 bits).
    std::int64_t integer(Object object) const;
    // A real's value; a date's seconds since 2001-01-01.
    double real(Object object) const;
    // A text as UTF-8; an ill-formed sequence (bytes stored as ASCII that are not, a lone surrogate) as U+FFFD.
    std::string text(Object object) const;
    // Whether a text equals `other`, without making a copy of it when it is stored as ASCII.
    bool textEquals(Object object, std::string_view other) const;
    std::string_view data(Object object) const;

    // Array: its elements; Dictionary: its entries.
    std::size_t count(Object container) const;
    Object element(Object array, std::size_t index) const;
    Object keyAt(Object dictionary, std::size_t index) const;
    Object valueAt(Object dictionary, std::size_t index) const;
    // The value of the first entry whose key is `key`.
    std::optional<Object> find(Object dictionary, std::string_view key) const;

private:
    struct Header {
        unsigned type = 0;      // the marker's high nibble
        unsigned low = 0;       // its low nibble
        std::uint64_t count = 0; // units of a text or data, entries of a container
        std::uint64_t payload = 0; // where its contents or references start
    };

    BinaryPlistReader(std::string_view bytes) : bytes_(bytes) {}
    bool readTrailer();
    bool check(unsigned maxDepth, std::uint64_t maxNodes);
    // The object's header; false when its offset, marker or contents do not fit in the file.
    bool checkedHeader(Object object, Header& found) const;
    Header header(Object object) const;
    std::uint64_t offsetOf(Object object) const;
    std::uint64_t reference(std::uint64_t position) const;
    std::uint64_t number(std::uint64_t position, unsigned size) const;
    unsigned byteAt(std::uint64_t position) const { return static_cast<unsigned char>(bytes_[position]); }

    std::string_view bytes_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    Object top_ = 0;
    std::uint64_t tableStart_ = 0;
};

} // namespace base
