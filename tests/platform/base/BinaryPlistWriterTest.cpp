#include "platform/base/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/ArchiveNode.h"
#include "platform/base/BinaryPlistReader.h"

namespace {

using base::ArchiveNode;
using base::BinaryPlistReader;
using base::BinaryPlistWriter;

ArchiveNode record(const std::string& name, const std::string& note) {
    ArchiveNode node = ArchiveNode::dictionary();
    node.append("name", ArchiveNode::text(name));
    node.append("note", ArchiveNode::text(note));
    node.append("count", ArchiveNode::integerNumber(3));
    return node;
}

// Equal texts are written once and shared, whether stored as ASCII or as UTF-16; texts that differ never are, and
// a list written element by element is the same file as the same list written whole.
TEST(BinaryPlistWriterTest, SharesEqualTextsOnly) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"同款", "name"}, {"同款", "same"}, {"same", "同款"}, {"同款 ", "sam"}, {"same", "name"},
    };
    ArchiveNode array = ArchiveNode::array();
    for (const auto& [name, note] : rows) array.children.push_back(record(name, note));
    const std::string whole = BinaryPlistWriter::write(array);
    const std::string streamed =
        BinaryPlistWriter::writeArray(rows.size(), [&](std::size_t i) { return record(rows[i].first, rows[i].second); });
    EXPECT_EQ(streamed, whole);

    const auto reader = BinaryPlistReader::open(whole, 256, 1000);
    ASSERT_TRUE(reader);
    const auto top = reader->top();
    ASSERT_EQ(reader->count(top), rows.size());
    auto valueOf = [&](std::size_t row, const char* key) { return *reader->find(reader->element(top, row), key); };
    for (std::size_t a = 0; a < rows.size(); ++a) {
        EXPECT_EQ(reader->text(valueOf(a, "name")), rows[a].first);
        EXPECT_EQ(reader->text(valueOf(a, "note")), rows[a].second);
        EXPECT_EQ(reader->keyAt(reader->element(top, a), 0), reader->keyAt(reader->element(top, 0), 0)) << "keys";
        for (std::size_t b = 0; b < rows.size(); ++b) {
            EXPECT_EQ(valueOf(a, "name") == valueOf(b, "name"), rows[a].first == rows[b].first) << a << ", " << b;
            EXPECT_EQ(valueOf(a, "note") == valueOf(b, "name"), rows[a].second == rows[b].first) << a << ", " << b;
        }
    }
    // Keys have a table of their own: the key "name" is not the text "name".
    EXPECT_NE(reader->keyAt(reader->element(top, 0), 0), valueOf(0, "note"));
}

} // namespace
