/*
 * Runs each piece of the service's stream through an expat parser of its own and turns what it
 * reports into a verdict. feed() hands over the bytes, and expat calls back the static handlers,
 * which keep the stanza's counts and stop the parser at the first bound crossed. Expat reports an
 * element's namespace declarations before the element itself, so their count waits until
 * elementStarted takes it. A verdict other than Open stays until restart(). The parser allocates
 * through counting functions, which find their counter in a thread-local pointer set while the
 * parser is created, reset or fed.
 */
#include "platform/sdk/im/StreamParseCheck.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace sdk::im {

namespace {

// The separator the XMPP library's parser puts between a namespace and a name: namespaces are processed, as there.
constexpr XML_Char kNamespaceSeparator = '\x1F';
// What one call hands the parser at most (its length is an int).
constexpr std::size_t kChunkBytes = 1024 * 1024;

// The parser's memory, each block headed by its size and the count it went into, so that what the parser holds is
// known. Expat's allocation functions take no context: a check names its count while its parser is at work.
struct alignas(std::max_align_t) Block {
    std::size_t size;
    // Null when no count was named at the allocation: such a block stays uncounted when it is
    // resized or freed too.
    std::size_t* count;
};
thread_local std::size_t* countingInto = nullptr;

// Names a count for one scope and puts the former one back at its end, so that nested scopes on a
// thread unwind in order.
class CountingInto {
public:
    explicit CountingInto(std::size_t& count) : previous_(countingInto) { countingInto = &count; }
    ~CountingInto() { countingInto = previous_; }
    CountingInto(const CountingInto&) = delete;
    CountingInto& operator=(const CountingInto&) = delete;

private:
    std::size_t* previous_;
};

// Returns the address just past the header. Block has the strictest standard alignment, so what
// follows it is aligned for the parser's types as plain malloc's memory would be.
void* countedMalloc(std::size_t size) {
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block) return nullptr;
    *block = {size, countingInto};
    if (block->count) *block->count += size;
    return block + 1;
}

void* countedRealloc(void* memory, std::size_t size) {
    if (!memory) return countedMalloc(size);
    // Copied first, because realloc may move the block and release the old header. If realloc
    // fails, the old block is still held and the count stays as it was.
    const Block held = *(static_cast<Block*>(memory) - 1);
    auto* block = static_cast<Block*>(std::realloc(static_cast<Block*>(memory) - 1, sizeof(Block) + size));
    if (!block) return nullptr;
    block->size = size;
    // The change goes to the count the block began with: 100 bytes grown to 160 turn a count of
    // 1000 into 1060.
    if (held.count) *held.count = *held.count - held.size + size;
    return block + 1;
}

void countedFree(void* memory) {
    if (!memory) return;
    auto* block = static_cast<Block*>(memory) - 1;
    if (block->count) *block->count -= block->size;
    std::free(block);
}

const XML_Memory_Handling_Suite kCountedMemory{countedMalloc, countedRealloc, countedFree};

// The work of copying a name's namespace (before the separator) into it.
std::uint64_t namespaceWork(const XML_Char* name) {
    // Two bytes make one unit: "jabber:client" has 13 bytes and costs 6. A name without a
    // separator is in no namespace and costs nothing.
    const XML_Char* separator = std::strchr(name, kNamespaceSeparator);
    return separator ? static_cast<std::uint64_t>(separator - name) / 2 : 0;
}

} // namespace

StreamParseCheck::StreamParseCheck(Limits limits) : limits_(limits) {
    const XML_Char separator[] = {kNamespaceSeparator, '\0'};
    {
        const CountingInto counting(parserBytes_);
        parser_ = XML_ParserCreate_MM(nullptr, &kCountedMemory, separator);
    }
    start();
}

StreamParseCheck::~StreamParseCheck() {
    // Needs no CountingInto: each block's header leads to parserBytes_, which still exists while
    // the destructor's body runs.
    if (parser_) XML_ParserFree(parser_);
}

void StreamParseCheck::start() {
    verdict_ = parser_ ? Verdict::Open : Verdict::Unreadable;
    depth_ = 0;
    declarations_ = 0;
    elements_ = 0;
    pieces_ = 0;
    work_ = 0;
    text_ = 0;
    structure_ = 0;
    stanzaStart_ = 0;
    stanzaName_.clear();
    // Taken after the parser is created or reset, so that memory it keeps across a reset is not
    // charged to the new stream.
    streamStartBytes_ = parserBytes_;
    if (!parser_) return;
    XML_SetUserData(parser_, this);
    XML_SetStartNamespaceDeclHandler(parser_, &StreamParseCheck::namespaceDeclared);
    XML_SetElementHandler(parser_, &StreamParseCheck::elementStarted, &StreamParseCheck::elementEnded);
    XML_SetCharacterDataHandler(parser_, &StreamParseCheck::textRead);
}

void StreamParseCheck::restart() {
    // A reset clears the handlers: they are set again.
    const CountingInto counting(parserBytes_);
    // If the reset fails the parser is given up, and start() then sets Unreadable, so feed()
    // returns false without touching it.
    if (parser_ && XML_ParserReset(parser_, nullptr) != XML_TRUE) {
        XML_ParserFree(parser_);
        parser_ = nullptr;
    }
    start();
}

bool StreamParseCheck::feed(std::string_view bytes) {
    const CountingInto counting(parserBytes_);
    while (!failed() && !bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kChunkBytes);
        // XML_Parse also reports an error when a handler stopped it. The verdict is set by then,
        // and the second failed() test keeps Unreadable from replacing it. XML_FALSE says that
        // more may follow, so an open stream element is no error.
        if (XML_Parse(parser_, bytes.data(), static_cast<int>(size), XML_FALSE) != XML_STATUS_OK && !failed()) {
            verdict_ = Verdict::Unreadable;
        }
        bytes.remove_prefix(size);
    }
    // A piece's own names cost at most about its bytes; what counts is what stays with the parser.
    if (!failed() && limits_.maxParserGrowth > 0 && parserBytes_ > streamStartBytes_ + limits_.maxParserGrowth) {
        // Set directly, not through fail(): no parse is under way here that would have to be
        // stopped.
        verdict_ = Verdict::TooManyNames;
    }
    return !failed();
}

bool StreamParseCheck::lastStanzaIs(std::string_view namespaceUri, std::string_view localName) const {
    // The length is compared first, which keeps the separator's index in range: "urn:x" and "iq"
    // need 5 + 1 + 2 = 8 characters, with the separator at index 5. Before the first stanza the
    // name is empty and nothing matches.
    const std::string_view name = stanzaName_;
    return name.size() == namespaceUri.size() + 1 + localName.size() && name.starts_with(namespaceUri) &&
           name[namespaceUri.size()] == kNamespaceSeparator && name.ends_with(localName);
}

// Keeps the first verdict. Expat may still deliver a few callbacks after a stop, which is why
// handlers test failed() themselves.
void StreamParseCheck::fail(Verdict verdict) {
    if (failed()) return;
    verdict_ = verdict;
    XML_StopParser(parser_, XML_FALSE);
}

void StreamParseCheck::namespaceDeclared(void* self, const char*, const char* uri) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    ++check.declarations_;
    // A null uri comes from xmlns='', which takes the default namespace back: it counts as a
    // declaration but has no length.
    if (uri && std::strlen(uri) > check.limits_.maxNamespaceBytes) check.fail(Verdict::NamespaceTooLong);
}

void StreamParseCheck::elementStarted(void* self, const char* name, const char** attributes) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    if (check.failed()) return;
    // Two declarations and three attributes give 5. The array alternates names and values up to a
    // null, hence the steps of two.
    std::size_t count = check.declarations_;
    check.declarations_ = 0;
    for (const char** attribute = attributes; *attribute; attribute += 2) ++count;
    if (count > check.limits_.maxAttributes) {
        check.fail(Verdict::TooManyAttributes);
        return;
    }
    ++check.depth_;
    if (check.depth_ < 2) return;
    if (check.depth_ == 2) {
        check.elements_ = 0;
        check.pieces_ = 0;
        check.work_ = 0;
        check.structure_ = 0;
        check.stanzaStart_ = XML_GetCurrentByteIndex(check.parser_);
        check.fromAccount_ = false;
        check.stanzaName_ = name;
        for (const char** attribute = attributes; *attribute; attribute += 2) {
            if (std::strcmp(attribute[0], "from") == 0) check.fromAccount_ = std::strchr(attribute[1], '@') != nullptr;
        }
    }
    // The library closes the text it gathered before a child begins.
    check.text_ = 0;
    if (++check.elements_ > check.limits_.maxElements) check.fail(Verdict::TooManyElements);
    // An element in "jabber:client" with two attributes costs 125 + 6 + 2 * 90 = 311, before any
    // namespaces of the attributes' own names.
    check.structure_ += kElementWork + namespaceWork(name) + count * kAttributeWork;
    for (const char** attribute = attributes; *attribute; attribute += 2) check.structure_ += namespaceWork(*attribute);
}

void StreamParseCheck::elementEnded(void* self, const char*) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    if (check.depth_ == 2 && check.fromAccount_ && check.limits_.structurePerByte > 0 && !check.failed()) {
        // The stanza is whole: its structure against its bytes, its end tag included.
        const std::int64_t end = XML_GetCurrentByteIndex(check.parser_) + XML_GetCurrentByteCount(check.parser_);
        const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, end - check.stanzaStart_));
        // With freeStructure 5000 and structurePerByte 10, a stanza of 300 bytes may cost up to
        // 8000.
        if (check.structure_ > check.limits_.freeStructure + check.limits_.structurePerByte * bytes) {
            check.fail(Verdict::TooDense);
        }
    }
    if (check.depth_ > 0) --check.depth_;
    check.text_ = 0;
}

void StreamParseCheck::textRead(void* self, const char*, int length) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    if (check.failed() || check.depth_ < 2) return;
    check.structure_ += (check.text_ == 0 ? kTextRunWork : 0) + kTextPieceWork;
    // The text so far is added before this piece joins it: pieces of 10, 20 and 5 bytes walk 0 +
    // 10 + 30 = 40 bytes, and their structure costs 90 + 3 * 8 = 114.
    check.work_ += check.text_;
    check.text_ += static_cast<std::uint64_t>(length);
    if (++check.pieces_ > check.limits_.maxTextPieces || check.work_ > check.limits_.maxTextWork) {
        check.fail(Verdict::TooMuchText);
    }
}

} // namespace sdk::im
