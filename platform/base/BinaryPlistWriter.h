#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct ArchiveNode;

// Writes a tree of archive values as a binary property list ("bplist00") in time linear in its size (libplist's
// writer looks every object up in a hash table of fixed size, which makes archives of long lists quadratic to
// write). Equal texts and dictionary keys are written once and shared, as libplist does; containers are written as
// they are. Every node is read once; the objects are kept in flat tables so that writing allocates little. libplist
// reads what this writes.
class BinaryPlistWriter {
public:
    static std::string write(const ArchiveNode& root);

private:
    enum class Kind : std::uint8_t { Text, Bool, Integer, Real, Date, Data, Array, Dictionary };
    struct Object {
        Kind kind = Kind::Data;
        bool flag = false;          // Bool: its value
        std::uint64_t integer = 0;  // Integer: its value; Array and Dictionary: where its references start in refs_
        double real = 0;            // Real and Date: its value
        std::string_view bytes;     // Text and Data: its contents (owned by the tree)
        std::uint64_t count = 0;    // Array: elements; Dictionary: entries
    };
    struct Collecting {
        std::vector<std::uint64_t> refs; // an array's elements, or a dictionary's keys then its values
    };

    std::uint64_t add(const ArchiveNode& node, std::size_t depth);
    // A text or key, shared with an equal one written before (keys with keys, texts with texts).
    std::uint64_t addText(std::string_view text, bool isKey);
    std::uint64_t* findText(std::vector<std::uint64_t>& slots, std::string_view text, std::uint32_t hash);
    static void growTextTable(std::vector<std::uint64_t>& slots);
    std::string encode() const;
    void encodeObject(std::string& out, const Object& object, unsigned refSize) const;

    std::vector<Object> objects_;
    std::vector<std::uint64_t> refs_;                     // every container's references, one after another
    std::deque<Collecting> scratch_; // per nesting level, reused by every container there; growing keeps references
    std::vector<std::uint64_t> textSlots_; // open addressing: hash and object index + 1, 0 when empty
    std::vector<std::uint64_t> keySlots_;
    std::size_t textCount_ = 0;
    std::size_t keyCount_ = 0;
    std::size_t sizeEstimate_ = 0;                        // an upper bound of the encoded objects' bytes
};

} // namespace base
