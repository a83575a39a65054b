#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace sdk::im {

// Reads the chat service's stream ahead of the XMPP library (StreamRelay hands it each piece once whole) with the XML
// parser the library builds its stanzas with (expat, set up as the library sets it up), so that what that parser
// refuses never reaches the library: the library would answer with a stream error and stay connected, deaf to
// everything after it. It also bounds, stanza by stanza, the work the library does that grows faster than the
// stanza's bytes:
// - elements: the library walks a parent's whole list of children to add one;
// - attributes of an element (namespace declarations included): kept in a hash of eight buckets, which names chosen
//   for it fill one bucket of, each new one compared with all before it;
// - pieces of character data (the parser hands over text in pieces: runs between markup, each line break, each
//   reference, each bracket of a CDATA section): each is appended to the element's text so far by a walk over all of
//   it, so both their number and the bytes walked (the text's length at every piece) are counted (this check is fed
//   whole stanzas; the library, reading its socket a few KiB at a time, gets a few more pieces, which the stanza
//   shapes benchmark's figures include);
// - the length of a namespace name, which is copied into every element and attribute in its scope;
// - and, whatever their numbers, the work all of these cost against the stanza's size, for a stanza an account sent
//   (its sender has a local part: any account may send to any other): one packed with elements, attributes or pieces
//   of text would cost the library several times what a plain message of its size does, so its structure may cost no
//   more than `freeStructure` plus `structurePerByte` for each of its bytes (in the units below, about what the
//   library's thread spends on it). What the service says itself (features, answers such as a long list of its
//   items) is bounded by the rest only.
// Counts start again with every stanza. Across stanzas, the parser keeps every element and attribute name it meets
// until the stream ends: what it holds beyond its state when the stream began is bounded too (a stream of new names
// in every stanza, each within its bounds, would grow it, and the library's parser alike, for as long as it lasts).
// The stream's own element is read for the parser's sake and its attributes
// counted; text between stanzas, which the library drops, costs nothing.
//
// Not thread-safe: one thread feeds it.
class StreamParseCheck {
public:
    enum class Verdict {
        Open,
        Unreadable,
        TooManyElements,
        TooManyAttributes,
        TooMuchText,
        NamespaceTooLong,
        TooManyNames,
        TooDense
    };
    // What the library's work for each part of a stanza's structure costs, about, in the units of the structure's
    // bound (10 ns of its thread on the machine the bounds were measured on): an element (a node, its name, its
    // place among its parent's children), a run of text (a node of its own), an attribute (kept in its element's
    // hash), a piece of text (appended to its run), and two bytes of a namespace copied into a name.
    static constexpr std::uint64_t kElementWork = 125;
    static constexpr std::uint64_t kTextRunWork = 90;
    static constexpr std::uint64_t kAttributeWork = 90;
    static constexpr std::uint64_t kTextPieceWork = 8;
    struct Limits {
        std::size_t maxElements = 0;     // in a stanza, the stanza itself included
        std::size_t maxAttributes = 0;   // on an element, namespace declarations included
        std::size_t maxTextPieces = 0;   // pieces of character data in a stanza
        std::uint64_t maxTextWork = 0;   // bytes of text walked to append them
        std::size_t maxNamespaceBytes = 0;
        std::size_t maxParserGrowth = 0; // bytes the parser may hold beyond those it held as the stream began; 0: any
        std::uint64_t freeStructure = 0;    // the work a stanza's structure may cost whatever its size
        std::uint64_t structurePerByte = 0; // and for each of its bytes; 0: any
    };

    explicit StreamParseCheck(Limits limits);
    ~StreamParseCheck();
    // Neither copied nor moved: the parser's allocations count into this object.
    StreamParseCheck(const StreamParseCheck&) = delete;
    StreamParseCheck& operator=(const StreamParseCheck&) = delete;

    // Reads the next bytes of the stream; false once it failed (and it reads nothing more).
    bool feed(std::string_view bytes);
    Verdict verdict() const { return verdict_; }
    bool failed() const { return verdict_ != Verdict::Open; }
    // A new stream begins with the next byte (where the library's parser starts over too).
    void restart();
    // Whether the last stanza begun is the element `localName` of the namespace `namespaceUri`.
    bool lastStanzaIs(std::string_view namespaceUri, std::string_view localName) const;

private:
    static void namespaceDeclared(void* self, const char* prefix, const char* uri);
    static void elementStarted(void* self, const char* name, const char** attributes);
    static void elementEnded(void* self, const char* name);
    static void textRead(void* self, const char* text, int length);
    void start();
    void fail(Verdict verdict);

    Limits limits_;
    // Bytes the parser holds now, and held as the stream began (its allocations count themselves in).
    std::size_t parserBytes_ = 0;
    std::size_t streamStartBytes_ = 0;
    XML_ParserStruct* parser_ = nullptr;
    Verdict verdict_ = Verdict::Open;
    std::size_t depth_ = 0;        // 1 in the stream's element, 2 in a stanza
    std::size_t declarations_ = 0; // namespace declarations of the element whose start is being read
    std::size_t elements_ = 0;     // of the stanza under way
    std::size_t pieces_ = 0;
    std::uint64_t work_ = 0;
    std::uint64_t text_ = 0;       // bytes of the text the library is gathering for the current element
    std::uint64_t structure_ = 0;  // the work of the stanza's structure so far
    std::int64_t stanzaStart_ = 0; // where the stanza began in the stream
    bool fromAccount_ = false;     // the stanza's sender is an account
    std::string stanzaName_;       // the last stanza's name as the parser gives it: its namespace, a separator, its name
};

} // namespace sdk::im
