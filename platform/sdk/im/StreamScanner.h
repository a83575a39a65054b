#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sdk::im {

// Reads what the chat service sends, byte by byte as it arrives and before any XML parser sees it, and keeps each
// piece of the stream within a bound: the stream's opening (its XML declaration and start tag), and each top-level
// element (a stanza, counted with whatever came between it and the one before). A piece that grows past
// `maxItemBytes`, elements nested more than `maxDepth` levels inside a stanza, or markup (a tag, a comment, the
// declaration: from its '<' to its '>') longer than `maxMarkupBytes`, fail the stream. An XML parser fed a long piece
// of markup in parts reads it again from its start with every part, so markup is kept short.
//
// It follows exactly the XML that decides where an element starts and ends (start and end tags, quoted attribute
// values, comments, CDATA sections, the declaration at the stream's start) and keeps nothing but a few counters, so
// each byte costs the same whatever the shape. What it cannot follow as the parser would fails the stream too: a
// document type declaration, a processing instruction anywhere but the stream's first bytes, CDATA or text outside
// the stream's element, a '<' where XML allows none, and the bytes 00, FE and FF, which no UTF-8 text holds (so a
// stream in another encoding, where '<' and '>' would be other bytes, is never taken for one it can read).
class StreamScanner {
public:
    enum class Verdict { Open, TooLarge, TooDeep, MarkupTooLarge, Malformed };
    struct Limits {
        std::size_t maxItemBytes = 0;
        std::size_t maxDepth = 0; // levels of elements in a stanza, the stanza itself being the first
        std::size_t maxMarkupBytes = 0;
    };

    explicit StreamScanner(Limits limits) : limits_(limits), reach_(limits.maxItemBytes) {}

    // Takes the next bytes of the stream and returns how many it took: all of them, or fewer when a piece ended
    // (it stops just after the piece's last byte, so that a caller can follow the stream piece by piece) or when
    // the stream failed (it stops before the byte that broke a bound or the XML, and takes nothing more).
    std::size_t feed(std::string_view bytes);

    Verdict verdict() const { return verdict_; }
    bool failed() const { return verdict_ != Verdict::Open; }
    // Inside the stream's element: its start tag read, its end tag not yet.
    bool streamOpen() const { return depth_ > 0; }
    // Top-level elements completed since the stream began.
    std::uint64_t elementsCompleted() const { return elements_; }
    // Bytes of the piece under way.
    std::size_t itemBytes() const { return itemBytes_; }
    // Whether nothing of a piece is under way: the place where the other side may begin a new stream.
    bool betweenItems() const { return itemBytes_ == 0 && !failed(); }
    // A new stream begins with the next byte (the client began one after TLS or a SASL success).
    void restart();

private:
    enum class State : std::uint8_t {
        Text,       // character data, or whitespace outside the stream's element
        Markup,     // read '<'
        StartTag,   // in a start tag, outside quotes
        Quoted,     // in a quoted attribute value
        EmptyEnd,   // read '/' in a start tag: '>' must follow
        EndTag,     // in an end tag
        Bang,       // read "<!"
        CommentOpen, // read "<!-"
        Comment,    // in a comment
        CdataOpen,  // reading the rest of "<![CDATA["
        Cdata,      // in a CDATA section
        Instruction, // in the XML declaration at the stream's start
    };

    // Reads one byte; true when it ends a piece.
    bool step(unsigned char c);
    // Markup ended with the byte just read; `next` is where the stream goes on.
    void leaveMarkup(State next);
    bool opened();
    bool emptyElement();
    bool closed();
    // A byte of a section that ends with `count` `mark` bytes (more may come before them) and '>': "-->", "]]>",
    // "?>". Back to text after the '>'.
    void endSectionAfter(unsigned char c, unsigned char mark, std::uint8_t count);
    bool fail(Verdict verdict);

    Limits limits_;
    Verdict verdict_ = Verdict::Open;
    State state_ = State::Text;
    std::size_t depth_ = 0;       // 0 before the stream's start tag and after its end tag, 1 in the stream
    bool streamEnded_ = false;    // the stream's end tag was read: nothing but whitespace may follow
    bool atStart_ = true;         // no byte of this stream read yet
    bool markupAtStart_ = false;  // the '<' just read was the stream's first byte
    std::size_t itemBytes_ = 0;
    std::size_t reach_;           // bytes the piece under way may hold now: fewer inside markup
    std::uint64_t elements_ = 0;
    unsigned char quote_ = 0;     // the quote that closes the attribute value
    std::uint8_t run_ = 0;        // '-' or ']' just read in a comment or CDATA section (at most 2 count); '?' in
                                  // the declaration; letters of "CDATA[" matched
};

} // namespace sdk::im
