// Arbitrary bytes through every property-list reader: the value reader (the preferences file, JSON caches), and
// an object reader that walks every key of every dictionary with every getter, nested objects and lists
// included, as no record does (records only ask for the keys they know). Nothing may crash, abort or throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

namespace {

// How deep the walk is now: nested walkers are made by the coder, so they cannot be told.
int walkDepth = 0;

// Reads whatever it finds under whatever keys there are.
class KeyWalker : public base::Codable {
public:
    void encode(base::Coder& coder) const override { coder.encodeInt64("keys", keys_); }

    void decode(const base::Coder& coder) override {
        ++walkDepth;
        for (const auto& key : coder.keys()) {
            ++keys_;
            (void)coder.containsKey(key);
            (void)coder.decodeInt64(key);
            (void)coder.decodeDouble(key);
            (void)coder.decodeFloat(key);
            (void)coder.decodeBool(key);
            (void)coder.decodeText(key);
            (void)coder.decodeData(key);
            (void)coder.decodeTexts(key);
            (void)coder.decodeTextDictionary(key);
            // The whole subtree once, at the top; below, each dictionary is walked by its own walker.
            if (walkDepth == 1) {
                if (const auto json = coder.decodeJson(key)) (void)base::writeJson(*json);
            }
            if (walkDepth < kMaxDepth) {
                if (auto object = coder.decodeObject<KeyWalker>(key)) keys_ += object->keys_;
                for (const auto& element : coder.decodeObjects<KeyWalker>(key)) keys_ += element->keys_;
            }
        }
        --walkDepth;
    }

private:
    // Deeper than any record of ours; the reader itself refuses archives deeper than 256 levels.
    static constexpr int kMaxDepth = 32;
    std::int64_t keys_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto value = base::Coder::unarchiveValue(bytes)) {
        // What the preferences store writes back after a change.
        (void)base::Coder::archivedValueData(*value);
        (void)base::writeJson(*value);
    }
    if (const auto walker = base::Coder::unarchive<KeyWalker>(bytes)) (void)base::Coder::archivedData(*walker);
    if (const auto list = base::Coder::unarchiveList<KeyWalker>(bytes)) (void)base::Coder::archivedListData(*list);
    return 0;
}
