/*
 * Binary property lists are put together here byte by byte and handed to BinaryPlistReader, so
 * each test decides exactly which markers, counts and references the reader meets. The helpers add
 * the header, offset table and trailer around the encoded objects, with object 0 at the top. The
 * tests cover the decoding of each kind of value, key lookup in dictionaries, the refusal of
 * malformed files on opening, and the limits on nesting and on the number of values. Values are
 * reached as they are in use: open the file, take the top object, then follow its elements or
 * entries.
 */
#include "platform/base/BinaryPlistReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/base/BinaryPlistFile.h"

namespace {

using base::BinaryPlistReader;
using Kind = BinaryPlistReader::Kind;

// Offsets and references are one byte wide here, so every object has to start within the first 256
// bytes of the file.
std::string plistOf(const std::vector<std::string>& objects, const std::string& magic = "bplist00") {
    return binary_plist_testing::binaryPlistOf(objects, 1, magic);
}

// Takes ints because values above 0x7F, such as 0xFF, would be a narrowing error in a list of char
// where char is signed.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int value : values) out.push_back(static_cast<char>(value));
    return out;
}

// An array (object 0) of objects 1..n.
std::string arrayOf(const std::vector<std::string>& elements) {
    const int count = static_cast<int>(elements.size());
    // A marker's low four bits hold a count up to 14; 15 says that an integer object with the
    // count follows. Three elements give A3, eighteen give AF 10 12.
    std::string array = count < 15 ? bytes({0xA0 | count}) : bytes({0xAF, 0x10, count});
    // Object 0 is the array itself, so element i is object i + 1. References are one byte each.
    for (std::size_t i = 0; i < elements.size(); ++i) array.push_back(static_cast<char>(i + 1));
    std::vector<std::string> objects{array};
    objects.insert(objects.end(), elements.begin(), elements.end());
    return plistOf(objects);
}

// Opens with a nesting limit of 256 and a limit of 2,000,000 expanded values, far above what these
// small files hold, so that a refusal comes from the file's contents and not from a limit.
std::optional<BinaryPlistReader> open(const std::string& file) {
    return BinaryPlistReader::open(file, 256, 2'000'000);
}

TEST(BinaryPlistReaderTest, ReadsEveryKindOfValue) {
    const std::string file = arrayOf({
        bytes({0x08}),                                                             // 1 false
        bytes({0x09}),                                                             // 2 true
        bytes({0x10, 0xFF}),                                                       // 3 one-byte integer: 255
        bytes({0x11, 0x01, 0x00}),                                                 // 4 two bytes: 256
        bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFF}),                                     // 5 four bytes: unsigned
        bytes({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),             // 6 eight bytes: -2
        bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}),             // 7 sixteen bytes: 7
        bytes({0x22, 0x3F, 0xC0, 0x00, 0x00}),                                     // 8 float 1.5
        bytes({0x23, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}),             // 9 double pi
        bytes({0x33, 0x40, 0xF5, 0x18, 0x00, 0, 0, 0, 0}),                         // 10 date: 86400 s after 2001
        bytes({0x43, 0x00, 0x01, 0xFF}),                                           // 11 data
        "\x55hello",                                                               // 12 ASCII text
        bytes({0x64, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x0E, 0xD8, 0x00}),             // 13 "A", 😎, lone lead
        bytes({0x53, 'a', 0xE9, 'b'}),                                             // 14 "ASCII" that is not
        bytes({0x5F, 0x10, 0x10}) + std::string(16, 'x'),                         // 15 a count after the marker
        bytes({0x00}),                                                             // 16 null
        bytes({0x80, 0x05}),                                                       // 17 UID
        bytes({0xC1, 0x01}),                                                       // 18 set of false
    });
    const auto reader = open(file);
    ASSERT_TRUE(reader);
    const auto top = reader->top();
    ASSERT_EQ(reader->kind(top), Kind::Array);
    ASSERT_EQ(reader->count(top), 18u);
    // Counts from 1, so that the numbers match those in the comments beside the objects above.
    auto at = [&](std::size_t i) { return reader->element(top, i - 1); };

    EXPECT_EQ(reader->kind(at(1)), Kind::Bool);
    EXPECT_FALSE(reader->boolean(at(1)));
    EXPECT_TRUE(reader->boolean(at(2)));
    // Integers of one, two and four bytes are unsigned, so four bytes of FF give 4294967295. Those
    // of eight bytes are signed, so a last byte of FE after seven of FF gives -2.
    const std::int64_t integers[] = {255, 256, 4294967295, -2, 7};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reader->kind(at(3 + i)), Kind::Integer);
        EXPECT_EQ(reader->integer(at(3 + i)), integers[i]) << "object " << 3 + i;
    }
    EXPECT_EQ(reader->kind(at(8)), Kind::Real);
    EXPECT_EQ(reader->real(at(8)), 1.5);
    EXPECT_DOUBLE_EQ(reader->real(at(9)), 3.141592653589793);
    EXPECT_EQ(reader->kind(at(10)), Kind::Date);
    // A date is read through the same accessor as a real number, as seconds from the start of
    // 2001; 86400 is one day later.
    EXPECT_EQ(reader->real(at(10)), 86400.0);
    EXPECT_EQ(reader->kind(at(11)), Kind::Data);
    EXPECT_EQ(reader->data(at(11)), bytes({0x00, 0x01, 0xFF}));
    EXPECT_EQ(reader->kind(at(12)), Kind::Text);
    EXPECT_EQ(reader->text(at(12)), "hello");
    // The marker 64 announces four UTF-16 units, not four bytes: 0041 is "A", D83D DE0E pair up
    // into the emoji, and D800 has no second half, so it becomes the replacement character.
    EXPECT_EQ(reader->text(at(13)), "A😎\uFFFD");
    // A byte above 7F in a text marked as ASCII is replaced as well, and the letters around it are
    // kept.
    EXPECT_EQ(reader->text(at(14)), "a\uFFFDb");
    // The count stands in an integer object after the marker: 5F, then 10 10 for a one-byte
    // integer of 16.
    EXPECT_EQ(reader->text(at(15)), std::string(16, 'x'));
    // Null, UID and set are accepted when the file is opened, but all come out as the one kind
    // Other.
    for (const std::size_t other : {16u, 17u, 18u}) EXPECT_EQ(reader->kind(at(other)), Kind::Other) << other;
}

TEST(BinaryPlistReaderTest, FindsTheFirstEntryOfAKeyStoredEitherWay) {
    // D4 means four entries: first the four key references 1, 2, 1, 6, then the four value
    // references 3, 4, 5, 7. Object 1 is used as a key twice, which makes the duplicate "id".
    const std::string file = plistOf({
        bytes({0xD4, 1, 2, 1, 6, 3, 4, 5, 7}), // {"id": 1, "名": 2, "id": 3, "😎": 4}
        "\x52id",
        bytes({0x61, 0x54, 0x0D}), // 名
        bytes({0x10, 1}),
        bytes({0x10, 2}),
        bytes({0x10, 3}),
        bytes({0x62, 0xD8, 0x3D, 0xDE, 0x0E}), // 😎, a surrogate pair
        bytes({0x10, 4}),
    });
    const auto reader = open(file);
    ASSERT_TRUE(reader);
    const auto top = reader->top();
    ASSERT_EQ(reader->count(top), 4u);
    EXPECT_EQ(reader->text(reader->keyAt(top, 1)), "名");
    // Access by position still reaches the second "id" with its value 3, whereas find() below
    // stops at the first and gives 1.
    EXPECT_EQ(reader->integer(reader->valueAt(top, 2)), 3);
    const auto id = reader->find(top, "id");
    ASSERT_TRUE(id);
    EXPECT_EQ(reader->integer(*id), 1);
    const auto name = reader->find(top, "名");
    ASSERT_TRUE(name);
    EXPECT_EQ(reader->integer(*name), 2);
    const auto emoji = reader->find(top, "😎");
    ASSERT_TRUE(emoji);
    EXPECT_EQ(reader->integer(*emoji), 4);
    // Near misses: "i" is only the start of the key "id", and "名字" goes on after the key "名". A
    // replacement character must not match a key that is stored as UTF-16 either.
    EXPECT_FALSE(reader->find(top, "i"));
    EXPECT_FALSE(reader->find(top, "\uFFFD"));
    EXPECT_FALSE(reader->find(top, "名字"));
}

// Every accessor trusts the check made when the file is opened, so whatever does not fit is refused there.
TEST(BinaryPlistReaderTest, RefusesMalformedFiles) {
    // Each file goes through the same builders as the sound ones, so the header, table and trailer
    // fit, and the fault lies in the one thing its name tells. The cut objects promise more than
    // they hold: 59 announces nine characters and has one, and 62 needs four bytes and has three.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"another version", plistOf({bytes({0x08})}, "bplist01")},
        {"an unknown simple value", arrayOf({bytes({0x01})})},
        {"an integer of 32 bytes", arrayOf({bytes({0x15, 0})})},
        {"a real of two bytes", arrayOf({bytes({0x21, 0, 0})})},
        {"a date of four bytes", arrayOf({bytes({0x32, 0, 0, 0, 0})})},
        {"an unknown type", arrayOf({bytes({0x70})})},
        {"an integer cut by the table", arrayOf({bytes({0x13, 0, 0})})},
        {"a text running into the table", arrayOf({bytes({0x59, 'a'})})},
        {"UTF-16 running into the table", arrayOf({bytes({0x62, 0, 'a', 0})})},
        {"a count that is not an integer", arrayOf({bytes({0x5F, 0x22, 0, 0, 0, 1}) + "a"})},
        {"a count of sixteen bytes", arrayOf({bytes({0x5F, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}) + "a"})},
        {"a huge count", arrayOf({bytes({0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})},
        {"a key that is not a text", plistOf({bytes({0xD1, 1, 1}), bytes({0x10, 1})})},
        {"a reference past the last object", plistOf({bytes({0xA1, 5})})},
        {"an array inside itself", plistOf({bytes({0xA1, 0})})},
        {"a text with NUL", arrayOf({bytes({0x52, 'a', 0})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(open(c.file));
    }
    // The counterpart of the last case: the same two-byte text with a letter in place of the NUL
    // opens, so the refusals above are not the builder's doing.
    ASSERT_TRUE(open(arrayOf({bytes({0x52, 'a', 'b'})}))) << "the builder makes sound files";
}

TEST(BinaryPlistReaderTest, KeepsToItsLimits) {
    // A chain of arrays, each holding the next: depth 4 counts the innermost too.
    const std::string chain = plistOf({bytes({0xA1, 1}), bytes({0xA1, 2}), bytes({0xA1, 3}), bytes({0xA0})});
    // The limit is inclusive: four levels open with a limit of 4 and not with 3. The value limit
    // of 100 is far out of reach, so depth alone decides.
    EXPECT_TRUE(BinaryPlistReader::open(chain, 4, 100));
    EXPECT_FALSE(BinaryPlistReader::open(chain, 3, 100));
    // Three arrays that each refer twice to the next: 1 + 2 + 4 + 8 values once expanded.
    const std::string doubling = plistOf({bytes({0xA2, 1, 1}), bytes({0xA2, 2, 2}), bytes({0xA2, 3, 3}), bytes({0xA0})});
    // Only four objects are stored, yet a shared object counts once for every path that leads to
    // it: 1 + 2 + 4 + 8 = 15. Exactly 15 is allowed and 14 is not, which bounds the work when
    // small files expand into huge trees. The nesting is four deep, well under 10.
    EXPECT_TRUE(BinaryPlistReader::open(doubling, 10, 15));
    EXPECT_FALSE(BinaryPlistReader::open(doubling, 10, 14));
}

} // namespace
