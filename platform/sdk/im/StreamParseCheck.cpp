#include "platform/sdk/im/StreamParseCheck.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

namespace sdk::im {

namespace {

// The separator the XMPP library's parser puts between a namespace and a name: namespaces are processed, as there.
constexpr XML_Char kNamespaceSeparator = '\x1F';
// What one call hands the parser at most (its length is an int).
constexpr std::size_t kChunkBytes = 1024 * 1024;

} // namespace

StreamParseCheck::StreamParseCheck(Limits limits)
    : limits_(limits), parser_(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
    start();
}

StreamParseCheck::~StreamParseCheck() {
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
    if (!parser_) return;
    XML_SetUserData(parser_, this);
    XML_SetStartNamespaceDeclHandler(parser_, &StreamParseCheck::namespaceDeclared);
    XML_SetElementHandler(parser_, &StreamParseCheck::elementStarted, &StreamParseCheck::elementEnded);
    XML_SetCharacterDataHandler(parser_, &StreamParseCheck::textRead);
}

void StreamParseCheck::restart() {
    // A reset clears the handlers: they are set again.
    if (parser_ && XML_ParserReset(parser_, nullptr) != XML_TRUE) {
        XML_ParserFree(parser_);
        parser_ = nullptr;
    }
    start();
}

bool StreamParseCheck::feed(std::string_view bytes) {
    while (!failed() && !bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kChunkBytes);
        if (XML_Parse(parser_, bytes.data(), static_cast<int>(size), XML_FALSE) != XML_STATUS_OK && !failed()) {
            verdict_ = Verdict::Unreadable;
        }
        bytes.remove_prefix(size);
    }
    return !failed();
}

void StreamParseCheck::fail(Verdict verdict) {
    if (failed()) return;
    verdict_ = verdict;
    XML_StopParser(parser_, XML_FALSE);
}

void StreamParseCheck::namespaceDeclared(void* self, const char*, const char* uri) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    ++check.declarations_;
    if (uri && std::strlen(uri) > check.limits_.maxNamespaceBytes) check.fail(Verdict::NamespaceTooLong);
}

void StreamParseCheck::elementStarted(void* self, const char*, const char** attributes) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    if (check.failed()) return;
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
    }
    // The library closes the text it gathered before a child begins.
    check.text_ = 0;
    if (++check.elements_ > check.limits_.maxElements) check.fail(Verdict::TooManyElements);
}

void StreamParseCheck::elementEnded(void* self, const char*) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    if (check.depth_ > 0) --check.depth_;
    check.text_ = 0;
}

void StreamParseCheck::textRead(void* self, const char*, int length) {
    auto& check = *static_cast<StreamParseCheck*>(self);
    if (check.failed() || check.depth_ < 2) return;
    check.work_ += check.text_;
    check.text_ += static_cast<std::uint64_t>(length);
    if (++check.pieces_ > check.limits_.maxTextPieces || check.work_ > check.limits_.maxTextWork) {
        check.fail(Verdict::TooMuchText);
    }
}

} // namespace sdk::im
