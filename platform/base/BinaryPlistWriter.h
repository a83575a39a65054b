#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace base {

// Writes a libplist tree as a binary property list ("bplist00") in time linear in its size. libplist's own writer
// looks every object up in a hash table of fixed size, which makes archives of long lists quadratic to write.
// Equal texts and dictionary keys are written once and shared, as libplist does; containers are written as they are.
class BinaryPlistWriter {
public:
    // `root` is a plist_t (kept opaque so that users need not see libplist). Empty for a null root.
    static std::string write(void* root);

private:
    struct Object {
        void* node = nullptr;            // the libplist node; null for a text or key
        std::string_view key;            // the text (texts and keys only)
        std::vector<std::uint64_t> refs; // containers: elements, or keys then values
    };

    std::uint64_t add(void* node);
    // A text or key, shared with an equal one written before.
    std::uint64_t addText(std::string_view text);
    std::string encode() const;
    void encodeObject(std::string& out, const Object& object, unsigned refSize) const;

    std::vector<Object> objects_;
    std::deque<std::string> keys_; // owned copies of dictionary keys, at stable addresses
    std::unordered_map<std::string_view, std::uint64_t> texts_;
};

} // namespace base
