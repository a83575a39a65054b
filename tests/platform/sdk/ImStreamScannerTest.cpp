// The reader that bounds the chat service's stream as it arrives, on its own: where it finds each stanza's start and
// end whatever hides them (quotes, comments, CDATA), the bytes, levels and length of markup it lets through, the XML
// it refuses, and the same answer whatever slices the bytes come in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/im/StreamScanner.h"

namespace {

using sdk::im::StreamScanner;
using Verdict = StreamScanner::Verdict;

constexpr StreamScanner::Limits kLimits{64, 3, 64};
const std::string kHeader = "<stream:stream>"; // 15 bytes

struct Scan {
    Verdict verdict = Verdict::Open;
    std::uint64_t elements = 0;
    std::size_t taken = 0;
    bool streamOpen = false;
    bool betweenItems = true;
};

// Feeds `input` in slices of `slice` bytes, as long as the scanner takes them.
Scan scan(const std::string& input, std::size_t slice, StreamScanner::Limits limits = kLimits) {
    StreamScanner scanner(limits);
    Scan result;
    std::size_t offered = 0;
    while (offered < input.size() && !scanner.failed()) {
        const std::string_view part = std::string_view(input).substr(offered, slice);
        std::size_t at = 0;
        while (at < part.size() && !scanner.failed()) at += scanner.feed(part.substr(at));
        offered += at;
        result.taken += at;
    }
    result.verdict = scanner.verdict();
    result.elements = scanner.elementsCompleted();
    result.streamOpen = scanner.streamOpen();
    result.betweenItems = scanner.betweenItems();
    return result;
}

const char* name(Verdict verdict) {
    switch (verdict) {
    case Verdict::Open: return "open";
    case Verdict::TooLarge: return "too large";
    case Verdict::TooDeep: return "too deep";
    case Verdict::MarkupTooLarge: return "markup too large";
    case Verdict::Malformed: return "malformed";
    }
    return "?";
}

struct Shape {
    const char* what;
    std::string input;
    Verdict verdict;
    std::uint64_t elements;
    bool betweenItems; // after the input (meaningless once failed)
};

void expectScans(const std::vector<Shape>& shapes, StreamScanner::Limits limits) {
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const Scan whole = scan(shape.input, shape.input.size(), limits);
        EXPECT_STREQ(name(whole.verdict), name(shape.verdict));
        EXPECT_EQ(whole.elements, shape.elements);
        if (whole.verdict == Verdict::Open) {
            EXPECT_EQ(whole.betweenItems, shape.betweenItems);
        }
        // Where a stanza ends never depends on how its bytes arrived.
        for (std::size_t slice : {1, 2, 7}) {
            const Scan sliced = scan(shape.input, slice, limits);
            EXPECT_EQ(sliced.verdict, whole.verdict) << "in slices of " << slice;
            EXPECT_EQ(sliced.elements, whole.elements) << "in slices of " << slice;
            EXPECT_EQ(sliced.taken, whole.taken) << "in slices of " << slice;
        }
    }
}

TEST(ImStreamScannerTest, FindsEachStanzasEndWhateverHidesItAndRefusesWhatItCannotFollow) {
    const std::string x64 = std::string(64, 'x');
    const std::vector<Shape> shapes = {
        // Stanzas as a service writes them.
        {"declaration, header, stanzas", "<?xml version='1.0'?>" + kHeader + "<message to='a'><body>hi</body></message>"
                                                                           "<iq type='get' id='1'/>",
         Verdict::Open, 2, true},
        {"a comment before the header", "<!-- hello -->" + kHeader + "<a/>", Verdict::Open, 1, true},
        {"whitespace between stanzas", kHeader + "\n <a/>\r\n\t<b></b> ", Verdict::Open, 2, false},
        {"names and text past ASCII", kHeader + "<消息 类='聊天'>你好 &amp; 再见</消息>", Verdict::Open, 1, true},
        {"'>' and '/>' in quoted values", kHeader + "<m a='>' b=\"/>\"><c d=\"'>\"/></m>", Verdict::Open, 1, true},
        {"an apostrophe inside double quotes", kHeader + "<m a=\"it's\"></m>", Verdict::Open, 1, true},
        {"'>' in text", kHeader + "<m>a > b</m>", Verdict::Open, 1, true},
        // What would hide a stanza's end from a reader that only looked for tags.
        {"'/>' inside a quoted value", kHeader + "<m a='/>'>", Verdict::Open, 0, false},
        {"an end tag inside a comment", kHeader + "<m><!-- </m> --></m>", Verdict::Open, 1, true},
        {"a comment that seems to end at '->'", kHeader + "<m><!-- a-> </m> --></m><n/>", Verdict::Open, 2, true},
        {"a comment with dashes", kHeader + "<m><!-- a->b - c ---></m>", Verdict::Open, 1, true},
        {"an end tag inside CDATA", kHeader + "<m><![CDATA[</m><n>]]></m>", Verdict::Open, 1, true},
        {"brackets before CDATA's end", kHeader + "<m><![CDATA[x]]]]></m>", Verdict::Open, 1, true},
        {"CDATA that seems to end at ']>'", kHeader + "<m><![CDATA[ ]> </m> ]]></m><n/>", Verdict::Open, 2, true},
        {"an unfinished comment", kHeader + "<m><!-- </m> -->", Verdict::Open, 0, false},
        {"an unfinished CDATA section", kHeader + "<m><![CDATA[</m>]>", Verdict::Open, 0, false},
        {"CDATA between stanzas", kHeader + "<![CDATA[x]]><a/>", Verdict::Open, 1, true},
        // The stream's own start and end.
        {"a stream that opens and closes at once", "<stream:stream/>", Verdict::Open, 0, true},
        {"the stream's end", kHeader + "<a/></stream:stream>", Verdict::Open, 1, true},
        {"whitespace after the stream's end", kHeader + "</stream:stream> \n", Verdict::Open, 0, false},
        {"a stanza after the stream's end", kHeader + "</stream:stream><a/>", Verdict::Malformed, 0, false},
        // XML the parser would read differently or that no stream holds.
        {"a document type", "<!DOCTYPE stream [<!ENTITY x 'y'>]>" + kHeader, Verdict::Malformed, 0, false},
        {"a document type inside a stanza", kHeader + "<m><!DOCTYPE m></m>", Verdict::Malformed, 0, false},
        {"a declaration not at the start", " <?xml version='1.0'?>" + kHeader, Verdict::Malformed, 0, false},
        {"a processing instruction in the stream", kHeader + "<m><?pi x?></m>", Verdict::Malformed, 0, false},
        {"CDATA before the header", "<![CDATA[x]]>" + kHeader, Verdict::Malformed, 0, false},
        {"text before the header", "hello" + kHeader, Verdict::Malformed, 0, false},
        {"an end tag before the header", "</m>", Verdict::Malformed, 0, false},
        {"a NUL byte", kHeader + "<m>a" + std::string(1, '\0') + "</m>", Verdict::Malformed, 0, false},
        {"UTF-16, little-endian", std::string("\xFF\xFE<\0?\0", 6), Verdict::Malformed, 0, false},
        {"UTF-16 without a byte order mark", std::string("<\0s\0", 4), Verdict::Malformed, 0, false},
        {"'<' in a quoted value", kHeader + "<m a='<'/>", Verdict::Malformed, 0, false},
        {"'<' in a start tag", kHeader + "<m <n>", Verdict::Malformed, 0, false},
        {"a space after '<'", kHeader + "< m/>", Verdict::Malformed, 0, false},
        {"'/' not before '>'", kHeader + "<m / >", Verdict::Malformed, 0, false},
        {"a quote in an end tag", kHeader + "<m></m'>'>", Verdict::Malformed, 0, false},
        // The bounds: 64 bytes a piece, 3 levels a stanza.
        {"a stanza of exactly the bound", kHeader + "<m>" + std::string(64 - 7, 'x') + "</m>", Verdict::Open, 1, true},
        {"a stanza one byte past it", kHeader + "<m>" + std::string(64 - 6, 'x') + "</m>", Verdict::TooLarge, 0, false},
        {"a stanza that never ends", kHeader + "<m>" + x64 + x64, Verdict::TooLarge, 0, false},
        {"an attribute that never ends", kHeader + "<m a='" + x64, Verdict::TooLarge, 0, false},
        {"a header that never ends", "<stream:stream a='" + x64, Verdict::TooLarge, 0, false},
        {"a comment that never ends", kHeader + "<!--" + x64, Verdict::TooLarge, 0, false},
        {"whitespace counts with the stanza after it", kHeader + std::string(61, ' ') + "<a/>", Verdict::TooLarge, 0,
         false},
        {"many small stanzas", kHeader + [] {
             std::string many;
             for (int i = 0; i < 100; ++i) many += "<a/>";
             return many;
         }(),
         Verdict::Open, 100, true},
        {"three levels", kHeader + "<a><b><c/></b></a>", Verdict::Open, 1, true},
        {"a fourth level", kHeader + "<a><b><c><d>", Verdict::TooDeep, 0, false},
        {"an empty fourth level", kHeader + "<a><b><c><d/>", Verdict::TooDeep, 0, false},
    };
    expectScans(shapes, kLimits);
}

// Markup is read whole by the library's parser, again with every part of it that arrives: a tag, a comment or the
// declaration longer than its bound fails the stream, however the bytes come; text and CDATA, read in pieces, do
// not count.
TEST(ImStreamScannerTest, KeepsEachTagAndCommentWithinItsBound) {
    constexpr StreamScanner::Limits limits{256, 3, 32};
    const auto within = [](const std::string& opening, const std::string& closing, std::size_t bytes) {
        return opening + std::string(bytes - opening.size() - closing.size(), 'x') + closing;
    };
    const std::vector<Shape> shapes = {
        {"a start tag of exactly the bound", kHeader + within("<m a='", "'>", 32) + "</m>", Verdict::Open, 1, true},
        {"a start tag a byte past it", kHeader + within("<m a='", "'>", 33) + "</m>", Verdict::MarkupTooLarge, 0,
         false},
        {"an empty element a byte past it", kHeader + within("<m a='", "'/>", 33), Verdict::MarkupTooLarge, 0, false},
        {"an end tag a byte past it", kHeader + "<m>" + within("</m", ">", 33), Verdict::MarkupTooLarge, 0, false},
        {"a comment of exactly the bound", kHeader + within("<!--", "-->", 32) + "<a/>", Verdict::Open, 1, true},
        {"a comment a byte past it", kHeader + "<m>" + within("<!--", "-->", 33) + "</m>", Verdict::MarkupTooLarge, 0,
         false},
        {"a declaration a byte past it", within("<?xml v='", "'?>", 33) + kHeader, Verdict::MarkupTooLarge, 0, false},
        {"a stream header a byte past it", within("<stream:stream a='", "'>", 33), Verdict::MarkupTooLarge, 0,
         false},
        {"long text", kHeader + "<m>" + std::string(200, 'x') + "</m>", Verdict::Open, 1, true},
        {"a long CDATA section", kHeader + "<m><![CDATA[" + std::string(200, 'x') + "]]></m>", Verdict::Open, 1,
         true},
        {"many short tags", kHeader + "<m>" + [] {
             std::string tags;
             for (int i = 0; i < 20; ++i) tags += "<a b='c'/>";
             return tags;
         }() + "</m>",
         Verdict::Open, 1, true},
    };
    expectScans(shapes, limits);
}

TEST(ImStreamScannerTest, StopsAfterEachPieceAndBeforeTheByteThatBreaksTheBound) {
    StreamScanner scanner(kLimits);
    const std::string stream = kHeader + "<a/>  <b>x</b><c>" + std::string(64, 'x');
    std::string_view rest = stream;
    std::vector<std::size_t> pieces;
    while (!rest.empty() && !scanner.failed()) {
        const std::size_t taken = scanner.feed(rest);
        pieces.push_back(taken);
        rest.remove_prefix(taken);
    }
    // The header, <a/>, the whitespace with <b>x</b>, then <c> up to the bound: its 65th byte is not taken.
    EXPECT_EQ(pieces, (std::vector<std::size_t>{15, 4, 10, 64}));
    EXPECT_EQ(scanner.verdict(), Verdict::TooLarge);
    EXPECT_EQ(scanner.itemBytes(), 64u);
    EXPECT_EQ(scanner.feed("more"), 0u) << "a failed stream takes nothing more";
}

// After TLS or a SASL success the client opens a new stream; the service's new header begins a new first piece.
TEST(ImStreamScannerTest, ANewStreamBeginsWhereTheClientOpensOne) {
    StreamScanner scanner(kLimits);
    const std::string first = "<?xml version='1.0'?>" + kHeader + "<success/>";
    std::size_t taken = 0;
    while (taken < first.size()) taken += scanner.feed(std::string_view(first).substr(taken));
    EXPECT_TRUE(scanner.betweenItems());
    scanner.restart();
    const std::string second = "<?xml version='1.0'?>" + kHeader + "<features/>";
    taken = 0;
    while (taken < second.size() && !scanner.failed()) taken += scanner.feed(std::string_view(second).substr(taken));
    EXPECT_FALSE(scanner.failed()) << "the declaration is the new stream's first bytes";
    EXPECT_EQ(scanner.elementsCompleted(), 1u);
    EXPECT_TRUE(scanner.streamOpen());

    // Inside a stanza, nothing is between pieces.
    EXPECT_EQ(scanner.feed("<m>"), 3u);
    EXPECT_FALSE(scanner.betweenItems());
}

} // namespace
