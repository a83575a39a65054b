#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct ArchiveNode;

// Writes a tree of archive values as a binary property list ("bplist00") in time linear in its size (libplist's
// writer looks every object up in a hash table of fixed size, which makes archives of long lists quadratic to
// write). Equal texts and dictionary keys are written once and shared, as libplist does; containers are written as
// they are. libplist reads what this writes.
//
// Values other than containers are encoded into the output as they are added, so nothing of the tree is kept: a
// list can be written element by element (`writeArray`) with each element's tree dropped once it is in. A long list
// of records then never holds all its trees at once, which would be most of the memory (and, in fresh pages, most
// of the time) writing it takes. Containers go after the other values, once the width of a reference is known.
class BinaryPlistWriter {
public:
    static std::string write(const ArchiveNode& root);
    // An array of `count` elements at the top; `element(i)` makes element i.
    static std::string writeArray(std::size_t count, const std::function<ArchiveNode(std::size_t)>& element);

private:
    enum class Kind : std::uint8_t { Encoded, Array, Dictionary };
    // 16 bytes: a list of many records makes hundreds of thousands of these.
    struct Object {
        Kind kind = Kind::Encoded;
        std::uint32_t count = 0; // Encoded: the bytes of a text's encoding (0 for other values); Array: elements;
                                 // Dictionary: entries
        std::uint64_t value = 0; // Encoded: its offset in the output; Array and Dictionary: where its references start
                                 // in refs_, and once encoded, its offset
    };

    BinaryPlistWriter();
    std::uint64_t add(const ArchiveNode& node);
    // A new object whose encoding starts at the end of the output.
    std::uint64_t addEncoded();
    // A text or key, shared with an equal one written before (keys with keys, texts with texts).
    std::uint64_t addText(std::string_view text, bool isKey);
    std::uint64_t* findText(std::vector<std::uint64_t>& slots, std::string_view encoded, std::uint32_t hash);
    static void growTextTable(std::vector<std::uint64_t>& slots);
    // Appends the containers and the offset table to the output and hands the output over.
    std::string finish();

    std::string out_;                 // the header, every encoded value, then the containers and the tables
    std::string scratch_;             // a text's encoding, to compare with the texts written before
    std::vector<Object> objects_;
    std::vector<std::uint64_t> refs_; // every container's references, one slice after another
    std::vector<std::uint64_t> textSlots_; // open addressing: hash and object index + 1, 0 when empty
    std::vector<std::uint64_t> keySlots_;
    std::size_t textCount_ = 0;
    std::size_t keyCount_ = 0;
};

} // namespace base
