/*
 * Checks that base::Coder turns objects, lists and JSON values into binary property lists and
 * reads them back, and that input it can't use gives an empty result. Frame::encode stores its
 * fields under text keys, nested Lens objects included, and Frame::decode reads them back by the
 * same keys; the helpers then compare the result with the original. Later tests build their bytes
 * by hand, to reach shapes that the coder's own writer would not produce: NUL characters in texts,
 * cycles, extreme nesting and oversized tables. Files go into a temporary home that belongs to the
 * single test.
 */
#include "platform/base/Coder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/platform/base/BinaryPlistFile.h"

namespace {

namespace fs = std::filesystem;
using base::Coder;
using base::Json;

struct Lens : base::Codable {
    std::string name;
    double power = 0;

    // Declaring the constructor below removes the implicit default one, which reading needs: an
    // empty Lens is made first and decode() fills it.
    Lens() = default;
    Lens(std::string n, double p) : name(std::move(n)), power(p) {}
    // The keys must match those in decode() exactly. A key that differs raises no error; the field
    // would just read back as empty.
    void encode(Coder& coder) const override {
        coder.encodeText("name", name);
        coder.encodeDouble("power", power);
    }
    void decode(const Coder& coder) override {
        name = coder.decodeText("name");
        power = coder.decodeDouble("power");
    }
    // Compares the doubles exactly, without a tolerance, because an archive has to return the same
    // number that went in.
    bool operator==(const Lens& other) const { return name == other.name && power == other.power; }
};

// A record with one field of every kind the coder stores.
struct Frame : base::Codable {
    std::int64_t id = 0;
    double price = 0;
    float ratio = 0;
    bool inStock = false;
    std::string title;
    std::string picture; // bytes
    Json extra;
    std::shared_ptr<Lens> lens;
    std::vector<std::shared_ptr<Lens>> lenses;
    std::vector<std::string> tags;
    std::map<std::string, std::string> names;

    void encode(Coder& coder) const override {
        coder.encodeInt64("id", id);
        coder.encodeDouble("price", price);
        coder.encodeFloat("ratio", ratio);
        coder.encodeBool("in_stock", inStock);
        coder.encodeText("title", title);
        // Stored as data, not as text: picture bytes may hold NULs and invalid UTF-8, which a text
        // would have cut or repaired.
        coder.encodeData("picture", picture);
        coder.encodeJson("extra", extra);
        coder.encodeObject("lens", lens);
        coder.encodeObjects("lenses", lenses);
        coder.encodeTexts("tags", tags);
        coder.encodeTextDictionary("names", names);
    }
    // Assigns every field, so for a missing key the result is the coder's empty value and not the
    // initial value declared above.
    void decode(const Coder& coder) override {
        id = coder.decodeInt64("id");
        price = coder.decodeDouble("price");
        ratio = coder.decodeFloat("ratio");
        inStock = coder.decodeBool("in_stock");
        title = coder.decodeText("title");
        picture = coder.decodeData("picture");
        // decodeJson tells a missing value from a present one; here both a missing value and a
        // stored null end as a null Json.
        extra = coder.decodeJson("extra").value_or(Json());
        lens = coder.decodeObject<Lens>("lens");
        lenses = coder.decodeObjects<Lens>("lenses");
        tags = coder.decodeTexts("tags");
        names = coder.decodeTextDictionary("names");
    }
};

// Expects lists without null entries on the expected side, since those are dereferenced unchecked.
// Callers remove nulls first, as the coder leaves them out of an archive.
void expectSameLenses(const std::vector<std::shared_ptr<Lens>>& actual, const std::vector<std::shared_ptr<Lens>>& expected) {
    // Leaves the helper when the sizes differ, so that the loop can't index past the shorter list.
    // ASSERT returns only from this function; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_TRUE(actual[i]);
        EXPECT_EQ(*actual[i], *expected[i]) << "entry " << i;
    }
}

// Compares field by field, so that a failure names the field that was lost.
void expectSameFrame(const Frame& actual, const Frame& expected) {
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.price, expected.price);
    EXPECT_EQ(actual.ratio, expected.ratio);
    EXPECT_EQ(actual.inStock, expected.inStock);
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.picture, expected.picture);
    EXPECT_EQ(actual.extra, expected.extra);
    // Both must be null or both set. After this, checking one pointer is enough to dereference the
    // two of them.
    ASSERT_EQ(actual.lens == nullptr, expected.lens == nullptr);
    if (actual.lens) {
        EXPECT_EQ(*actual.lens, *expected.lens);
    }
    expectSameLenses(actual.lenses, expected.lenses);
    EXPECT_EQ(actual.tags, expected.tags);
    EXPECT_EQ(actual.names, expected.names);
}

Frame sampleFrame() {
    Frame frame;
    // Larger than 2^32 (4,294,967,296), so a value cut to 32 bits would show.
    frame.id = 5'000'000'000LL;
    frame.price = 1299.99;
    // 0.1 has no exact binary form; the float must still come back bit for bit.
    frame.ratio = 0.1f;
    frame.inStock = true;
    frame.title = "钛合金镜框 🕶 é";
    // The length is given because the literal ends in two NUL bytes. Without it the string would
    // stop after 8 bytes instead of 10.
    frame.picture = std::string("\x89PNG\r\n\x1a\n\x00\x00", 10);
    // A braced list becomes a JSON object only when each entry is a pair starting with a text, as
    // out here; the inner list of two plain texts becomes an array.
    frame.extra = {{"colors", {"黑", "gold"}}, {"discount", -2.75}, {"count", 3}, {"note", nullptr}};
    frame.lens = std::make_shared<Lens>("防蓝光", -1.25);
    frame.lenses = {std::make_shared<Lens>("A", 0.5), std::make_shared<Lens>("B", -0.5)};
    // The empty tag must survive as an entry of its own and not be dropped.
    frame.tags = {"新品", "", "sale"};
    frame.names = {{"zh", "镜框"}, {"en", "frame"}};
    return frame;
}

class CoderTest : public ::testing::Test {
protected:
    // Only builds the path; nothing is created, so a test can also use it for a file that should
    // not exist.
    fs::path file(const std::string& name) const { return home_.path() / name; }
    testing::TemporaryHome home_;
};

TEST_F(CoderTest, EveryKindOfFieldRoundTripsThroughAFile) {
    const Frame original = sampleFrame();
    ASSERT_TRUE(Coder::archiveToFile(original, file("frame.plist")));
    // The first 8 bytes are the signature of a binary property list, so this shows that the writer
    // doesn't produce XML.
    EXPECT_EQ(base::AtomicFile::read(file("frame.plist"))->substr(0, 8), "bplist00");

    const auto restored = Coder::unarchiveFromFile<Frame>(file("frame.plist"));
    ASSERT_TRUE(restored);
    expectSameFrame(*restored, original);
}

TEST_F(CoderTest, LayoutIsOneDictionaryPerObject) {
    Frame frame;
    frame.id = 7;
    frame.lens = std::make_shared<Lens>("L", 1.5);
    frame.lenses = {std::make_shared<Lens>("A", 0.5), nullptr};
    // The archive is read as plain JSON, without Frame::decode, so the keys and nesting are
    // checked as stored. As layout is const, operator[] may be used only with keys that exist.
    const auto layout = Coder::unarchiveValue(Coder::archivedData(frame));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ((*layout)["id"], 7);
    EXPECT_EQ((*layout)["lens"], Json({{"name", "L"}, {"power", 1.5}}));
    EXPECT_EQ((*layout)["lenses"], Json::array({{{"name", "A"}, {"power", 0.5}}})) << "null entries are left out";
    EXPECT_EQ((*layout)["extra"], nullptr);
}

TEST_F(CoderTest, Int64ValuesKeepAll64Bits) {
    // The values sit where a narrower type would fail. 2^32 + 1 would turn into 1 in 32 bits,
    // -2^31 - 1 is one below the 32-bit minimum, and 9,007,199,254,740,993 is 2^53 + 1, which a
    // double would round to ...992.
    for (const std::int64_t value :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 31, (std::int64_t{1} << 32) + 1, -(std::int64_t{1} << 31) - 1,
          std::int64_t{9'007'199'254'740'993}, std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::int64_t>::min()}) {
        Frame frame;
        frame.id = value;
        // Sends the same number through the JSON path too, next to encodeInt64.
        frame.extra = value;
        const auto restored = Coder::unarchive<Frame>(Coder::archivedData(frame));
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->id, value);
        EXPECT_EQ(restored->extra, Json(value));
    }
}

TEST_F(CoderTest, UnicodeTextsRoundTrip) {
    // Covers the empty text, joined emoji, and an "e" followed by a combining accent, which must
    // stay two code points and not be merged into one. The escaped emoji lie above U+FFFF and so
    // take two units each in UTF-16.
    for (const std::string text : {"", "plain ascii", "中文镜框", "emoji 👓🕶️ and 👨‍👩‍👧", "e\xcc\x81 combining",
                                   "\xf0\x9f\x98\x80\xf0\x9f\x98\x81", "mixed 中 a 😀 z"}) {
        Frame frame;
        frame.title = text;
        frame.tags = {text};
        // The text also serves as a key, since keys have to survive in the same way as values; for
        // the first text this means an empty key.
        frame.names = {{text, text}};
        frame.extra = {{text, text}};
        const auto restored = Coder::unarchive<Frame>(Coder::archivedData(frame));
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->title, text);
        EXPECT_EQ(restored->tags, std::vector<std::string>{text});
        EXPECT_EQ(restored->names, (std::map<std::string, std::string>{{text, text}}));
        EXPECT_EQ(restored->extra, Json({{text, text}}));
    }
}

TEST_F(CoderTest, MalformedUtf8IsRepairedInsteadOfLosingTheArchive) {
    const struct {
        std::string text;
        std::string stored;
    } cases[] = {
        {"\xc3", "\xef\xbf\xbd"},
        {"ab\xe4\xb8", "ab\xef\xbf\xbd"},
        {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80!", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!"}, // an encoded surrogate half
        {"中\x80文", "中\xef\xbf\xbd文"},
    };
    // Each broken piece becomes U+FFFD, the bytes EF BF BD. A sequence cut short counts as one
    // piece, so E4 B8 gives one mark. FF and FE can't start a sequence and give one each. After ED
    // the byte A0 is not allowed, so ED, A0 and 80 give three. Whole characters around them stay
    // as they are.
    for (const auto& c : cases) {
        Frame frame;
        frame.id = 1;
        frame.title = c.text;
        // Keys go through the same repair as values, so the expected dictionary has the stored
        // form on both sides.
        frame.names = {{c.text, c.text}};
        frame.extra = {{c.text, c.text}};
        const auto restored = Coder::unarchive<Frame>(Coder::archivedData(frame));
        ASSERT_TRUE(restored) << "one bad text must not lose the record";
        EXPECT_EQ(restored->id, 1);
        EXPECT_EQ(restored->title, c.stored);
        EXPECT_EQ(restored->names, (std::map<std::string, std::string>{{c.stored, c.stored}}));
        EXPECT_EQ(restored->extra, Json({{c.stored, c.stored}}));
    }
}

// Keys are cut at a NUL and repaired like texts, so two different keys can meet on their way into an archive:
// the dictionary then holds the key once, with the value set last (a map's and JSON's keys come in byte order).
// Encoding a key again replaces its value in place; a null object removes the key.
TEST_F(CoderTest, KeysThatMeetAreStoredOnceWithTheLaterValue) {
    const std::string repaired = "\xef\xbf\xbd";
    Frame frame;
    // The map hands these over as "a", "a\0b", "\xc0" and the repaired text. The second is cut to
    // "a" and replaces "first" with "second"; the third is repaired to U+FFFD and its "bad" then
    // gives way to "literal". Four entries become two.
    frame.names = {{"a", "first"}, {std::string("a\0b", 3), "second"}, {"\xc0", "bad"}, {repaired, "literal"}};
    frame.extra = {{"a", 1}, {std::string("a\0b", 3), 2}, {"z", 3}};
    const auto restored = Coder::unarchive<Frame>(Coder::archivedData(frame));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->names, (std::map<std::string, std::string>{{"a", "second"}, {repaired, "literal"}}));
    EXPECT_EQ(restored->extra, Json({{"a", 2}, {"z", 3}}));

    // Calls the coder directly, because a map can't offer the same key twice.
    struct Replacing : base::Codable {
        void encode(Coder& coder) const override {
            coder.encodeText("b", "kept");
            coder.encodeInt64("a", 1);
            coder.encodeText("a", "again");
            coder.encodeObject("gone", &inner);
            // The object stored one line earlier is removed again, so "gone" must not appear in
            // the result at all.
            coder.encodeObject("gone", nullptr);
        }
        // This type is only written and then read as plain JSON, so there is nothing to restore.
        void decode(const Coder&) override {}
        Frame inner;
    } replacing;
    const auto value = Coder::unarchiveValue(Coder::archivedData(replacing));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, Json({{"a", "again"}, {"b", "kept"}}));
}

TEST_F(CoderTest, JsonValuesKeepTheirKinds) {
    // Every entry is a pair that starts with a text, which makes the whole an object. The inner
    // lists use Json::array so that their kind doesn't depend on how the braces are read.
    const Json value = {
        {"null", nullptr},
        {"bool", false},
        {"int", -42},
        {"big", std::numeric_limits<std::int64_t>::max()},
        {"huge unsigned", std::numeric_limits<std::uint64_t>::max()},
        {"real", 0.1},
        {"text", "文本"},
        {"empty object", Json::object()},
        {"empty array", Json::array()},
        {"nested", Json::array({1, "two", nullptr, Json::array({3.5}), {{"k", true}}})},
        {"bytes", Json::binary({0, 1, 255})},
    };
    const auto restored = Coder::unarchiveValue(Coder::archivedValueData(value));
    ASSERT_TRUE(restored.has_value());
    Json expected = value;
    // 2^64 - 1 doesn't fit into a signed 64-bit integer and comes back as a real, which rounds it
    // to 2^64.
    expected["huge unsigned"] = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(*restored, expected);
    // Json compares numbers by value, so -42 and -42.0 would count as equal above. The kinds
    // therefore need checks of their own.
    EXPECT_TRUE((*restored)["int"].is_number_integer());
    EXPECT_TRUE((*restored)["real"].is_number_float());
    EXPECT_TRUE((*restored)["bool"].is_boolean());

    EXPECT_FALSE(Coder::unarchiveValue(Coder::archivedValueData(nullptr)).has_value())
        << "null alone at the top is the archive of nothing";
}

TEST_F(CoderTest, MissingKeysAndKeysOfAnotherKindGiveEmptyValues) {
    // Writes Frame's keys with values of the wrong kind, to show that one unusable field leaves
    // only itself empty and doesn't lose the record.
    struct Mismatched : base::Codable {
        void encode(Coder& coder) const override {
            coder.encodeText("id", "12");
            coder.encodeInt64("title", 5);
            coder.encodeText("picture", "text, not bytes");
            coder.encodeText("lens", "not an object");
            coder.encodeJson("lenses", {{"name", "a dictionary, not a list"}});
            coder.encodeJson("tags", {1, 2});
            // The only mixed entry: "zh" holds a number and is skipped, "en" holds a text and is
            // kept, so one name remains.
            coder.encodeJson("names", {{"zh", 1}, {"en", "frame"}});
            coder.encodeText("price", "12.5");
            coder.encodeText("in_stock", "YES");
        }
        void decode(const Coder&) override {}
    };
    // The second archive is an empty dictionary, so the same expectations cover keys of the wrong
    // kind and keys that are absent. Texts such as "12" or "YES" are not parsed into numbers or
    // flags.
    for (const std::string& bytes : {Coder::archivedData(Mismatched()), Coder::archivedValueData(Json::object())}) {
        const auto frame = Coder::unarchive<Frame>(bytes);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->id, 0);
        EXPECT_EQ(frame->price, 0.0);
        EXPECT_FALSE(frame->inStock);
        EXPECT_EQ(frame->title, "");
        EXPECT_EQ(frame->picture, "");
        EXPECT_FALSE(frame->lens);
        EXPECT_TRUE(frame->lenses.empty());
        EXPECT_TRUE(frame->tags.empty());
        // The archive is built again to tell which of the two inputs is being read; this relies on
        // equal objects giving equal bytes.
        EXPECT_EQ(frame->names.size(), bytes == Coder::archivedData(Mismatched()) ? 1u : 0u)
            << "text entries of a dictionary are kept, others skipped";
    }
}

TEST_F(CoderTest, NumbersReadAsOneAnother) {
    // encode() writes fixed values and ignores the fields, which only receive what decode() reads,
    // each under a kind other than the one written.
    struct Numbers : base::Codable {
        void encode(Coder& coder) const override {
            coder.encodeDouble("real", -7.9);
            coder.encodeInt64("integer", 3);
            coder.encodeBool("flag", true);
            coder.encodeDouble("huge", 1e300);
        }
        void decode(const Coder& coder) override {
            realAsInteger = coder.decodeInt64("real");
            integerAsReal = coder.decodeDouble("integer");
            flagAsInteger = coder.decodeInt64("flag");
            integerAsFlag = coder.decodeBool("integer");
            hugeAsInteger = coder.decodeInt64("huge");
        }
        std::int64_t realAsInteger = 0, flagAsInteger = 0, hugeAsInteger = 0;
        double integerAsReal = 0;
        bool integerAsFlag = false;
    };
    const auto numbers = Coder::unarchive<Numbers>(Coder::archivedData(Numbers()));
    ASSERT_TRUE(numbers);
    // The fraction is dropped toward zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(numbers->realAsInteger, -7);
    EXPECT_EQ(numbers->integerAsReal, 3.0);
    EXPECT_EQ(numbers->flagAsInteger, 1);
    EXPECT_TRUE(numbers->integerAsFlag);
    // 1e300 is far outside the 64-bit range, where a plain cast would be undefined; the reader
    // stops at the largest value instead.
    EXPECT_EQ(numbers->hugeAsInteger, std::numeric_limits<std::int64_t>::max());
}

TEST_F(CoderTest, ListsOfObjectsRoundTripThroughAFile) {
    std::vector<std::shared_ptr<Frame>> frames;
    for (int i = 0; i < 3; ++i) {
        auto frame = std::make_shared<Frame>(sampleFrame());
        // Gives the otherwise equal frames the ids 0, -1 and -2, so that a swapped or repeated
        // entry shows.
        frame->id = -i;
        frames.push_back(frame);
    }
    // A null between the first and second frame makes four entries, of which three are written.
    // The ids then still match the positions 0, 1 and 2.
    frames.insert(frames.begin() + 1, nullptr);
    ASSERT_TRUE(Coder::archiveListToFile(frames, file("frames.plist")));

    const auto restored = Coder::unarchiveListFromFile<Frame>(file("frames.plist"));
    ASSERT_TRUE(restored.has_value());
    ASSERT_EQ(restored->size(), 3u) << "null entries are left out";
    for (int i = 0; i < 3; ++i) {
        Frame expected = sampleFrame();
        expected.id = -i;
        expectSameFrame(*(*restored)[static_cast<std::size_t>(i)], expected);
    }

    // The vector type is spelled out because a bare pair of braces would not tell the template
    // which object type is meant.
    ASSERT_TRUE(Coder::archiveListToFile(std::vector<std::shared_ptr<Frame>>{}, file("empty.plist")));
    const auto empty = Coder::unarchiveListFromFile<Frame>(file("empty.plist"));
    // An empty list and no list are different answers; callers can tell "nothing in it" from
    // "could not be read".
    ASSERT_TRUE(empty.has_value()) << "an empty list is still a list";
    EXPECT_TRUE(empty->empty());
}

// Long lists, as the order and address caches grow: every entry comes back once, in order, whichever way it is read.
TEST_F(CoderTest, LongListsKeepEveryEntryInOrder) {
    for (const int count : {1, 150, 2'000}) {
        SCOPED_TRACE(count);
        std::vector<std::shared_ptr<Lens>> lenses;
        std::vector<std::string> tags;
        std::map<std::string, std::string> names;
        Json values = Json::array();
        for (int i = 0; i < count; ++i) {
            // Multiples of 0.25 are exact in a double, so comparing them for equality is sound.
            lenses.push_back(std::make_shared<Lens>("lens " + std::to_string(i), i * 0.25));
            // Mixes in a null after the entries 3, 13, 23 and so on: none for a count of 1, 15 for
            // 150 and 200 for 2,000.
            if (i % 10 == 3) lenses.push_back(nullptr);
            tags.push_back("tag " + std::to_string(i));
            names.emplace("key " + std::to_string(i), "name " + std::to_string(i));
            // Alternates plain integers with small objects, so that the long array holds more than
            // one kind of entry.
            values.push_back(i % 2 ? Json(i) : Json({{"at", i}}));
        }
        Frame frame;
        frame.lenses = lenses;
        frame.tags = tags;
        frame.names = names;
        frame.extra = values;
        ASSERT_TRUE(Coder::archiveToFile(frame, file("long.plist")));
        const auto restored = Coder::unarchiveFromFile<Frame>(file("long.plist"));
        ASSERT_TRUE(restored);
        // Done after the frame is archived: the writer has to meet the nulls, while the comparison
        // needs the list without them.
        std::erase(lenses, nullptr);
        expectSameLenses(restored->lenses, lenses);
        EXPECT_EQ(restored->tags, tags);
        EXPECT_EQ(restored->names, names);
        EXPECT_EQ(restored->extra, values);

        // The same lenses once more, now as the top-level list of a file instead of a field inside
        // an object.
        ASSERT_TRUE(Coder::archiveListToFile(lenses, file("lenses.plist")));
        const auto list = Coder::unarchiveListFromFile<Lens>(file("lenses.plist"));
        ASSERT_TRUE(list.has_value());
        expectSameLenses(*list, lenses);
    }
}

// Values at the edges of the binary format's encodings: integer widths, counts that no longer fit in a marker,
// texts stored as bytes or as UTF-16, shared texts, and enough objects to need wider references.
TEST_F(CoderTest, BinaryEncodingEdgesReadBack) {
    const std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    Json integers = Json::array();
    // Pairs on both sides of each width: 255 is the largest value for one byte and 256 needs two,
    // then the same at 65,535 and at 4,294,967,295. Negative numbers take eight bytes in this
    // format.
    for (const std::int64_t value : {std::int64_t{0}, std::int64_t{255}, std::int64_t{256}, std::int64_t{65535},
                                     std::int64_t{65536}, std::int64_t{4294967295}, std::int64_t{4294967296},
                                     std::int64_t{-1}, int64Min, int64Max}) {
        integers.push_back(value);
    }
    Json wide = Json::object();
    // Each text is used both as a key and as a value, which lets a writer store it once and refer
    // to it twice. Twenty entries also exceed the 14 that fit into a marker.
    for (int i = 0; i < 20; ++i) wide["key " + std::to_string(i)] = "key " + std::to_string(i);
    Json distinct = Json::array();
    // The texts all differ, so sharing can't shrink the table. With the array itself that makes
    // 301 objects, more than a one-byte reference can number.
    for (int i = 0; i < 300; ++i) distinct.push_back("text " + std::to_string(i));
    struct Case {
        const char* name;
        Json value;
    };
    // A marker keeps the count in its low four bits, and 15 there means that the count follows as
    // an integer. Texts of 14 and 15 characters therefore lie on either side of the limit, and 300
    // bytes of data need a count wider than one byte.
    const Case cases[] = {
        {"integers of every width", integers},
        {"reals", Json::array({0.0, -0.5, 1e300, 0.1})},
        {"texts around the marker's limit", Json::array({"", "fourteen chars", "fifteen chars!!", "镜框镜框镜框镜框镜框镜框镜框镜", "🕶 é"})},
        {"data around the marker's limit", Json::array({Json::binary({}), Json::binary(std::vector<std::uint8_t>(14, 7)),
                                                        Json::binary(std::vector<std::uint8_t>(300, 9))})},
        {"containers of more than fourteen entries, keys shared with texts", Json::array({wide, Json(std::vector<int>(20, 1))})},
        {"an empty key", Json::object({{"", 1}})},
        {"more than 255 objects", distinct},
        {"more than 65535 objects", Json(std::vector<int>(70'000, 5))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto restored = Coder::unarchiveValue(Coder::archivedValueData(c.value));
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(*restored, c.value);
    }
}

TEST_F(CoderTest, AnArchiveOfNothingReadsBackAsNothing) {
    // Writing nothing succeeds and leaves a real file, yet each reader reports it as empty, unlike
    // an archived empty list, which reads back as a list.
    ASSERT_TRUE(Coder::archiveNothingToFile(file("nothing.plist")));
    EXPECT_FALSE(Coder::unarchiveFromFile<Frame>(file("nothing.plist")));
    EXPECT_FALSE(Coder::unarchiveListFromFile<Frame>(file("nothing.plist")).has_value());
    EXPECT_FALSE(Coder::unarchiveValueFromFile(file("nothing.plist")).has_value());
}

TEST_F(CoderTest, UnreadableOrWrongKindOfArchiveGivesNothing) {
    const std::string object = Coder::archivedData(sampleFrame());
    const std::string list = Coder::archivedListData(std::vector<std::shared_ptr<Frame>>{std::make_shared<Frame>()});
    // The last two rows use intact archives: what fails there is only the kind, and the matching
    // reader still accepts the same bytes.
    const struct {
        const char* name;
        std::optional<std::string> contents; // nothing: no file at all
        bool objectReadable;
        bool listReadable;
    } cases[] = {
        {"missing file", std::nullopt, false, false},
        {"empty file", "", false, false},
        {"garbage", "this is not a property list", false, false},
        {"binary magic only", "bplist00", false, false},
        {"truncated binary", object.substr(0, object.size() / 2), false, false},
        {"truncated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>id</key><integer>1", false, false},
        {"JSON text", "{\"id\": 1}", false, false},
        {"text at the top", Coder::archivedValueData("just a text"), false, false},
        {"list read as an object", list, false, true},
        {"object read as a list", object, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = file("case.plist");
        // The cases share one path, so the file of the previous case has to go first; otherwise
        // "missing file" could find leftovers. Removing a file that isn't there is no error.
        fs::remove(path);
        if (c.contents) {
            ASSERT_TRUE(base::AtomicFile::write(path, *c.contents));
        }
        EXPECT_EQ(Coder::unarchiveFromFile<Frame>(path) != nullptr, c.objectReadable);
        EXPECT_EQ(Coder::unarchiveListFromFile<Frame>(path).has_value(), c.listReadable);
    }
    // The path exists but is a directory, so this is a failed read and not a missing file.
    EXPECT_FALSE(Coder::unarchiveFromFile<Frame>(home_.path())) << "a folder";
}

TEST_F(CoderTest, DamagedArchivesNeverCrash) {
    const std::string bytes = Coder::archivedData(sampleFrame());
    // Every cut of the archive, then every byte overwritten with a few telling values.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const auto frame = Coder::unarchive<Frame>(bytes.substr(0, length));
        // A binary property list ends in a 32-byte trailer that locates its objects. Any cut loses
        // part of it, so no shorter piece may be accepted.
        EXPECT_FALSE(frame) << "cut at " << length;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The results are ignored on purpose: a changed byte inside a text can still leave a
        // readable archive. What counts is that both readers return.
        for (const char value : {'\x00', '\x7f', '\xff', '\x0f'}) {
            std::string damaged = bytes;
            damaged[i] = value;
            (void)Coder::unarchive<Frame>(damaged);
            (void)Coder::unarchiveValue(damaged);
        }
    }
}

// A binary property list of arrays whose entries are the given object numbers (4-byte offsets and references).
std::string binaryArrays(const std::vector<std::vector<std::uint32_t>>& arrays) {
    std::vector<std::string> objects;
    for (const auto& entries : arrays) {
        // The high four bits mark an array and the low four hold the count, so a list may have at
        // most 14 entries. Two entries give A2, followed by two references of four bytes.
        std::string array(1, static_cast<char>(0xA0 | entries.size()));
        for (const auto entry : entries) binary_plist_testing::appendBigEndian(array, entry, 4);
        objects.push_back(std::move(array));
    }
    // The width must be the same 4 that was used for the references above. Object 0 is the top of
    // the archive.
    return binary_plist_testing::binaryPlistOf(objects, 4);
}

TEST_F(CoderTest, PathologicalNestingGivesNothing) {
    // Deep enough that a reader which calls itself once per level would risk running out of stack.
    const int deep = 100000;
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < deep; ++i) xml += "<array>";
    for (int i = 0; i < deep; ++i) xml += "</array>";
    xml += "</plist>";
    std::string hiddenCloses = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Each closing tag sits in a comment, so a plain count of tags sees balanced arrays while the
    // real depth keeps growing to 100,000.
    for (int i = 0; i < deep; ++i) hiddenCloses += "<array><!-- </array> -->";

    std::vector<std::vector<std::uint32_t>> chain(deep);
    // Object i holds just object i + 1. The loop stops before the last array, which stays empty
    // and ends the chain.
    for (std::uint32_t i = 0; i + 1 < chain.size(); ++i) chain[i] = {i + 1};
    // Each level refers twice to the next: 60 objects that expand to 2^60 nodes.
    std::vector<std::vector<std::uint32_t>> doubling(60);
    for (std::uint32_t i = 0; i + 1 < doubling.size(); ++i) doubling[i] = {i + 1, i + 1};

    // The last two are tiny: an array whose only entry is itself never ends, and a reference to
    // object 1 leads nowhere when object 0 is the only one.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"deep XML", xml},
        {"deep XML with closing tags inside comments", hiddenCloses},
        {"deep binary", binaryArrays(chain)},
        {"exponential binary", binaryArrays(doubling)},
        {"binary array inside itself", binaryArrays({{0}})},
        {"reference past the last object", binaryArrays({{1}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Coder::unarchiveValue(c.bytes).has_value());
        EXPECT_FALSE(Coder::unarchiveList<Frame>(c.bytes).has_value());
    }

    // A table of more objects than an archive of ours can hold nodes (all but the top one unreachable) is refused
    // before anything is allocated per object.
    std::string crowded = "bplist00";
    crowded += '\xA0'; // object 0: an empty array
    const std::uint64_t crowdedCount = 2'000'001;
    // The offset table, one byte per object. All entries point at the array right after the 8-byte
    // signature.
    crowded.append(crowdedCount, '\x08'); // every object at offset 8
    // The 32-byte trailer starts here: six unused bytes, the width of an offset, the width of a
    // reference, then three eight-byte numbers, which are the object count, the top object and the
    // start of the table.
    crowded.append(6, '\0');
    crowded += '\x01';
    crowded += '\x01';
    // Writes the count with its highest byte first, as the format stores its numbers.
    for (int shift = 56; shift >= 0; shift -= 8) crowded.push_back(static_cast<char>((crowdedCount >> shift) & 0xFF));
    crowded.append(8, '\0'); // top object
    crowded.append(7, '\0');
    // Together with the seven zeros this is the number 9: eight bytes of signature and one byte
    // for the array.
    crowded += '\x09'; // the table starts after the array
    EXPECT_FALSE(Coder::unarchiveValue(crowded).has_value());
    // With the table cut to its one reachable object the same file is readable.
    crowded.replace(crowded.size() - 24, 8, std::string("\0\0\0\0\0\0\0\x01", 8));
    // Keeps one table entry at position 9 and removes the other 2,000,000, so the table again
    // matches the count and ends where the trailer begins.
    crowded.erase(9, crowdedCount - 1);
    ASSERT_TRUE(Coder::unarchiveValue(crowded).has_value());
    EXPECT_TRUE(Coder::unarchiveValue(crowded)->empty());

    // Sensible nesting and sharing stay readable.
    std::vector<std::vector<std::uint32_t>> modest(10);
    // The same doubling with ten arrays expands to 1 + 2 + 4 + ... + 512 = 1,023 nodes, which
    // shows that shared references as such are not refused.
    for (std::uint32_t i = 0; i + 1 < modest.size(); ++i) modest[i] = {i + 1, i + 1};
    const auto value = Coder::unarchiveValue(binaryArrays(modest));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->size(), 2u);
}

// A binary property list of one dictionary {key: value} of two texts (each under 15 units), written as UTF-16,
// or as ASCII when `ascii` (then each unit must be below 128).
std::string binaryTextPair(const std::u16string& key, const std::u16string& value, bool ascii = false) {
    std::vector<std::string> objects = {"\xD1\x01\x02"}; // a dictionary of one entry, key object 1, value object 2
    // Key first, then value: the dictionary above refers to them as objects 1 and 2.
    for (const auto& text : {key, value}) {
        // The low four bits hold the number of units, not bytes. Two UTF-16 units give the marker
        // 62 and four bytes; two ASCII characters give 52 and two bytes.
        std::string encoded(1, static_cast<char>((ascii ? 0x50 : 0x60) | text.size()));
        for (const char16_t unit : text) {
            // High byte first, as the format stores UTF-16 in big-endian order.
            if (!ascii) encoded.push_back(static_cast<char>(unit >> 8));
            encoded.push_back(static_cast<char>(unit & 0xFF));
        }
        objects.push_back(std::move(encoded));
    }
    return binary_plist_testing::binaryPlistOf(objects);
}

// libplist aborts the process when it hands out a key or a string holding U+0000; such a file once made the app
// abort at every launch. It reads as nothing, through every reader, the keys' walk included.
TEST_F(CoderTest, TextsWithAnEmbeddedNulGiveNothing) {
    // Reads ordinary texts through both encodings first, so that a refusal below can only come
    // from the NUL and not from badly built bytes.
    ASSERT_EQ(Coder::unarchiveValue(binaryTextPair(u"名字", u"é")), Json({{"名字", "é"}})) << "the builder is sound";
    ASSERT_EQ(Coder::unarchiveValue(binaryTextPair(u"ab", u"c", true)), Json({{"ab", "c"}}));

    // The lengths are passed explicitly, since a string made from the literal alone would end
    // before its NUL and the case would test nothing.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-16 key", binaryTextPair(std::u16string(u"é\0x", 3), u"v")},
        {"UTF-16 string", binaryTextPair(u"k", std::u16string(u"é\0b", 3))},
        {"UTF-16 key of NUL alone", binaryTextPair(std::u16string(1, u'\0'), u"v")},
        {"ASCII key", binaryTextPair(std::u16string(u"a\0b", 3), u"v", true)},
        {"ASCII string", binaryTextPair(u"k", std::u16string(u"a\0", 2), true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Coder::unarchiveValue(c.bytes).has_value());
        EXPECT_FALSE(Coder::unarchive<Frame>(c.bytes));
        EXPECT_FALSE(Coder::unarchiveList<Frame>(c.bytes).has_value());
        // Repeats the check through a file, as the reader for files has to refuse the same bytes.
        const fs::path path = file("nul.plist");
        ASSERT_TRUE(base::AtomicFile::write(path, c.bytes));
        EXPECT_FALSE(Coder::unarchiveValueFromFile(path).has_value());
    }
}

// libplist builds an XML archive whole, a few hundred bytes an element: one of more than Coder::kMaxXmlElements
// elements is refused before it is handed over (elements inside comments count for nothing), one of as many reads.
TEST_F(CoderTest, AnXmlArchiveOfMoreElementsThanItsBoundIsRefusedUnbuilt) {
    // Builds a document of exactly the given number of elements, for two or more. The plist and
    // array elements are the first two, so the loop starts at 2 and a request for 10 adds 8
    // entries.
    const auto xmlOf = [](std::size_t elements, const std::string& between) {
        std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"><array>";
        for (std::size_t i = 2; i < elements; ++i) xml += "<true/>" + between;
        return xml + "</array></plist>";
    };
    // A commented element follows each real one. If comments counted, this document would be
    // almost twice over the bound and be refused.
    const auto most = Coder::unarchiveValue(xmlOf(Coder::kMaxXmlElements, "<!-- <true/> -->"));
    ASSERT_TRUE(most);
    EXPECT_EQ(most->size(), Coder::kMaxXmlElements - 2);
    EXPECT_FALSE(Coder::unarchiveValue(xmlOf(Coder::kMaxXmlElements + 1, "")));
    // One element too many again, now from a file and with line breaks between the elements.
    ASSERT_TRUE(base::AtomicFile::write(file("many.plist"), xmlOf(Coder::kMaxXmlElements + 1, "\n")));
    EXPECT_FALSE(Coder::unarchiveValueFromFile(file("many.plist")));
}

TEST_F(CoderTest, HandWrittenXmlArchiveIsReadable) {
    // Covers what the coder's own writer doesn't produce: XML, a date, and lists with entries of a
    // foreign kind. The id lies below the 32-bit minimum of -2,147,483,648.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>id</key><integer>-3000000000</integer>
  <key>price</key><real>88.5</real>
  <key>ratio</key><real>0.25</real>
  <key>in_stock</key><true/>
  <key>title</key><string>圆框 &amp; 方框</string>
  <key>picture</key><data>AAH/</data>
  <key>lens</key><dict><key>name</key><string>A</string><key>power</key><real>-0.75</real></dict>
  <key>lenses</key><array><dict><key>name</key><string>B</string></dict><string>skipped</string></array>
  <key>tags</key><array><string>x</string><integer>1</integer></array>
  <key>extra</key><dict><key>made</key><date>2001-01-02T00:00:00Z</date></dict>
</dict>
</plist>)";
    ASSERT_TRUE(base::AtomicFile::write(file("hand.plist"), xml));
    const auto frame = Coder::unarchiveFromFile<Frame>(file("hand.plist"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->id, -3'000'000'000LL);
    EXPECT_EQ(frame->price, 88.5);
    EXPECT_EQ(frame->ratio, 0.25f);
    EXPECT_TRUE(frame->inStock);
    EXPECT_EQ(frame->title, "圆框 & 方框");
    // The four characters AAH/ stand for the 24 bits 00 01 FF. The explicit length keeps the
    // leading NUL.
    EXPECT_EQ(frame->picture, std::string("\x00\x01\xff", 3));
    ASSERT_TRUE(frame->lens);
    EXPECT_EQ(*frame->lens, Lens("A", -0.75));
    // The entry without a power reads as 0.0, and the text beside it is skipped because it is not
    // an object.
    expectSameLenses(frame->lenses, {std::make_shared<Lens>("B", 0.0)});
    EXPECT_EQ(frame->tags, std::vector<std::string>{"x"});
    // 978,307,200 is the start of 2001 in seconds since 1970; one day of 86,400 seconds leads to
    // January 2.
    EXPECT_EQ(frame->extra, Json({{"made", 978'307'200.0 + 86'400.0}})) << "dates read as seconds since 1970";
}

TEST_F(CoderTest, FactoryChoosesTheTypeAtRunTime) {
    const std::string bytes = Coder::archivedData(Lens("made", 2.0));
    // The factory supplies the empty object that is then filled from the archive, so the type need
    // not be known where the bytes are read.
    const auto object = Coder::unarchiveObject(bytes, [] { return std::make_shared<Lens>(); });
    ASSERT_TRUE(object);
    // The result comes back as the base type. The static cast is valid only because the factory
    // above made a Lens.
    EXPECT_EQ(*std::static_pointer_cast<Lens>(object), Lens("made", 2.0));
    // A factory that returns null gives a null result, even though the bytes themselves are
    // readable.
    EXPECT_FALSE(Coder::unarchiveObject(bytes, [] { return std::shared_ptr<base::Codable>(); }));
}

} // namespace
