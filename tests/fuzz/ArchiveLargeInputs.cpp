// Writes large archive inputs that stress the reader's structure checks: a long list, references shared up to the
// node limit, nesting at the depth limit, a long text and XML full of comments. The archive fuzz target's
// large-input test replays them with a time-out per input, so a check that turns super-linear shows as a failure.
//
//   archive_large_inputs FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A binary property list built object by object; references are 4 bytes, offsets 8.
class BinaryPlist {
public:
    std::uint32_t add(std::string encoded) {
        objects_.push_back(std::move(encoded));
        return static_cast<std::uint32_t>(objects_.size() - 1);
    }
    std::uint32_t text(const std::string& ascii) { return add(marker(0x5, ascii.size()) + ascii); }
    std::uint32_t integer(std::int64_t value) {
        std::string out(1, '\x13');
        appendNumber(out, static_cast<std::uint64_t>(value), 8);
        return add(out);
    }
    std::uint32_t array(const std::vector<std::uint32_t>& refs) {
        std::string out = marker(0xA, refs.size());
        for (const auto ref : refs) appendNumber(out, ref, 4);
        return add(out);
    }
    std::uint32_t dictionary(const std::vector<std::uint32_t>& keys, const std::vector<std::uint32_t>& values) {
        std::string out = marker(0xD, keys.size());
        for (const auto ref : keys) appendNumber(out, ref, 4);
        for (const auto ref : values) appendNumber(out, ref, 4);
        return add(out);
    }
    std::string bytes(std::uint32_t top) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::uint64_t table = out.size();
        for (const auto offset : offsets) appendNumber(out, offset, 8);
        out.append(6, '\0');
        out += '\x08'; // offset size
        out += '\x04'; // reference size
        appendNumber(out, objects_.size(), 8);
        appendNumber(out, top, 8);
        appendNumber(out, table, 8);
        return out;
    }

private:
    static void appendNumber(std::string& out, std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    }
    // A type marker with its count, the count as a following 4-byte integer.
    static std::string marker(unsigned type, std::size_t count) {
        std::string out(1, static_cast<char>((type << 4) | 0xF));
        out += '\x12';
        appendNumber(out, count, 4);
        return out;
    }
    std::vector<std::string> objects_;
};

// 20 000 address-like dictionaries whose keys are shared, as a long cache list is.
std::string longList() {
    BinaryPlist plist;
    const auto idKey = plist.text("address_id");
    const auto nameKey = plist.text("consignee");
    const auto defaultKey = plist.text("is_default");
    std::vector<std::uint32_t> rows;
    for (int i = 0; i < 20'000; ++i) {
        rows.push_back(plist.dictionary({idKey, nameKey, defaultKey},
                                        {plist.integer(i), plist.text("name " + std::to_string(i)), plist.integer(0)}));
    }
    return plist.bytes(plist.array(rows));
}

// Each level refers twice to the next: 40 objects that would expand to 2^40 nodes (refused), and 17 that expand to a
// quarter of a million (read). The fuzz target parses each input once per record kind, so sizes stay moderate.
std::string sharedReferences(int levels) {
    BinaryPlist plist;
    auto next = plist.array({plist.text("leaf")});
    for (int level = 0; level < levels; ++level) next = plist.array({next, next});
    return plist.bytes(next);
}

// Arrays nested to just under the depth limit, each level also holding 300 texts.
std::string deepAndWide() {
    BinaryPlist plist;
    std::vector<std::uint32_t> texts;
    for (int i = 0; i < 300; ++i) texts.push_back(plist.text("t" + std::to_string(i)));
    auto next = plist.array(texts);
    for (int level = 0; level < 250; ++level) {
        auto refs = texts;
        refs.push_back(next);
        next = plist.array(refs);
    }
    return plist.bytes(next);
}

// One record whose name is 16 MB of text.
std::string longText() {
    BinaryPlist plist;
    const auto key = plist.text("nick_name");
    const auto value = plist.text(std::string(16u * 1024 * 1024, 'x'));
    return plist.bytes(plist.dictionary({key}, {value}));
}

// XML nested to the depth limit with a million comments and CDATA sections between the tags.
std::string xmlWithComments() {
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 250; ++i) xml += "<array>";
    for (int i = 0; i < 1'000'000; ++i) xml += i % 2 ? "<!-- <array> -->" : "<![CDATA[<dict>]]>";
    for (int i = 0; i < 250; ++i) xml += "</array>";
    xml += "</plist>";
    return xml;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: archive_large_inputs FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"long-list.plist", longList()},
        {"shared-references-refused.plist", sharedReferences(40)},
        {"shared-references-quarter-million.plist", sharedReferences(17)},
        {"deep-and-wide.plist", deepAndWide()},
        {"long-text.plist", longText()},
        {"xml-comments.plist", xmlWithComments()},
    };
    for (const auto& input : inputs) {
        std::ofstream out(folder / input.name, std::ios::binary | std::ios::trunc);
        out << input.bytes;
        if (!out) {
            std::fprintf(stderr, "archive_large_inputs: cannot write %s\n", input.name);
            return 1;
        }
    }
    std::printf("wrote %zu inputs to %s\n", std::size(inputs), folder.c_str());
    return 0;
}
