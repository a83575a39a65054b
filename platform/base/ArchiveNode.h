#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A property-list value on its way into an archive: the coder builds a tree of these as objects encode themselves,
// and BinaryPlistWriter writes it out. Texts and keys arrive well-formed (the coder repairs them first). A plain
// tree of values costs far fewer allocations than libplist's nodes, which is most of what writing an archive costs.
// An XML archive is read by turning it into such a tree and writing it in the binary form; dates come only from
// there.
struct ArchiveNode {
    enum class Kind : std::uint8_t { Text, Bool, Integer, Real, Date, Data, Array, Dictionary };

    Kind kind = Kind::Dictionary;
    bool flag = false;             // Bool
    std::uint64_t integer = 0;     // Integer, as the 64 bits of a signed value
    double real = 0;               // Real; Date: seconds since 2001-01-01
    std::string bytes;             // Text and Data
    std::vector<std::string> keys; // Dictionary: its keys in the order they were first set
    std::vector<ArchiveNode> children; // Array: its elements; Dictionary: the value of each key

    static ArchiveNode text(std::string value);
    static ArchiveNode boolean(bool value);
    static ArchiveNode integerNumber(std::int64_t value);
    static ArchiveNode realNumber(double value);
    static ArchiveNode date(double secondsSince2001);
    static ArchiveNode data(std::string_view value);
    static ArchiveNode array();
    static ArchiveNode dictionary();

    // Dictionary: sets `key`, replacing an earlier value under it in its place.
    void set(std::string key, ArchiveNode value);
    // Dictionary: adds a key known not to be there yet (the keys of a map or a JSON object).
    void append(std::string key, ArchiveNode value);
    // Dictionary: removes `key` and its value, if any.
    void remove(std::string_view key);
};

} // namespace base
