/*
 * Runs a state machine over the stream's bytes, which may be split between calls at any point
 * because all progress lives in the members. feed() enforces the byte bound and passes each byte
 * to step(), which moves state_ and, at the '>' of a tag, hands over to opened(), emptyElement()
 * or closed(); these keep depth_ and decide whether a piece has ended. That answer travels back as
 * step()'s result, while a failure travels in verdict_, so feed() checks failed() before it trusts
 * the result.
 */
#include "platform/sdk/im/StreamScanner.h"

#include <algorithm>

namespace sdk::im {

namespace {

// What must follow "<![", which the Markup and Bang states have already taken.
constexpr std::string_view kCdataOpening = "CDATA[";

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first byte of an element's name: a letter, '_' or ':', or the lead byte of a character past ASCII.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

} // namespace

std::size_t StreamScanner::feed(std::string_view bytes) {
    if (failed()) return 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x00 || c == 0xFE || c == 0xFF) {
            fail(Verdict::Malformed);
            return i;
        }
        // Tested before the byte is counted, so a piece may hold exactly reach_ bytes. Inside
        // markup reach_ can be the smaller bound, hence the choice of verdict.
        if (itemBytes_ >= reach_) {
            fail(itemBytes_ >= limits_.maxItemBytes ? Verdict::TooLarge : Verdict::MarkupTooLarge);
            return i;
        }
        ++itemBytes_;
        const bool ended = step(c);
        atStart_ = false;
        if (failed()) {
            // The offending byte was counted before step() saw it; taking it back leaves
            // itemBytes_ at the bytes really taken.
            --itemBytes_;
            return i;
        }
        if (ended) {
            itemBytes_ = 0;
            // Equals bytes.size() when the piece ends on the last byte, just as for an unfinished
            // piece; betweenItems() tells the two apart.
            return i + 1;
        }
    }
    return bytes.size();
}

// Leaves verdict_ alone, so a scanner that has failed stays failed.
void StreamScanner::restart() {
    state_ = State::Text;
    depth_ = 0;
    streamEnded_ = false;
    atStart_ = true;
    markupAtStart_ = false;
    itemBytes_ = 0;
    reach_ = limits_.maxItemBytes;
    elements_ = 0;
    run_ = 0;
}

bool StreamScanner::fail(Verdict verdict) {
    verdict_ = verdict;
    return false;
}

bool StreamScanner::step(unsigned char c) {
    switch (state_) {
    case State::Text:
        if (c == '<') {
            if (streamEnded_) return fail(Verdict::Malformed);
            // The markup may take this byte and the bound's others.
            reach_ = std::min(limits_.maxItemBytes, itemBytes_ - 1 + limits_.maxMarkupBytes);
            markupAtStart_ = atStart_;
            state_ = State::Markup;
        } else if (depth_ == 0 && !isSpace(c)) {
            return fail(Verdict::Malformed); // text outside the stream's element
        }
        return false;
    case State::Markup:
        if (c == '/') {
            // Also keeps closed() from taking depth_ below zero, where it would wrap around.
            if (depth_ == 0) return fail(Verdict::Malformed);
            state_ = State::EndTag;
        } else if (c == '!') {
            state_ = State::Bang;
        } else if (c == '?') {
            if (!markupAtStart_) return fail(Verdict::Malformed);
            run_ = 0;
            state_ = State::Instruction;
        } else if (isNameStart(c)) {
            state_ = State::StartTag;
        } else {
            return fail(Verdict::Malformed);
        }
        return false;
    case State::StartTag:
        if (c == '\'' || c == '"') {
            quote_ = c;
            state_ = State::Quoted;
        } else if (c == '/') {
            state_ = State::EmptyEnd;
        } else if (c == '>') {
            return opened();
        } else if (c == '<') {
            return fail(Verdict::Malformed);
        }
        return false;
    case State::Quoted:
        // Only the same quote ends the value, so a '>' or '/' inside it does not end the tag.
        if (c == quote_) {
            state_ = State::StartTag;
        } else if (c == '<') {
            return fail(Verdict::Malformed);
        }
        return false;
    case State::EmptyEnd:
        if (c != '>') return fail(Verdict::Malformed);
        return emptyElement();
    case State::EndTag:
        if (c == '>') return closed();
        if (c == '<' || c == '\'' || c == '"') return fail(Verdict::Malformed);
        return false;
    case State::Bang:
        if (c == '-') {
            state_ = State::CommentOpen;
        } else if (c == '[' && depth_ > 0) {
            run_ = 0;
            state_ = State::CdataOpen;
        } else {
            return fail(Verdict::Malformed); // a document type or other declaration
        }
        return false;
    case State::CommentOpen:
        if (c != '-') return fail(Verdict::Malformed);
        run_ = 0;
        state_ = State::Comment;
        return false;
    case State::Comment:
        endSectionAfter(c, '-', 2);
        return false;
    case State::CdataOpen:
        if (c != static_cast<unsigned char>(kCdataOpening[run_])) return fail(Verdict::Malformed);
        if (++run_ == kCdataOpening.size()) {
            // endSectionAfter() counts ']' in the same run_, so the matched letters must not carry
            // over.
            run_ = 0;
            leaveMarkup(State::Cdata); // its content is text to the parser
        }
        return false;
    case State::Cdata:
        endSectionAfter(c, ']', 2);
        return false;
    case State::Instruction:
        endSectionAfter(c, '?', 1);
        return false;
    }
    return false;
}

void StreamScanner::endSectionAfter(unsigned char c, unsigned char mark, std::uint8_t count) {
    if (c == mark) {
        // Capped, so "]]]>" still closes a section: run_ goes 1, 2, 2 and then meets '>'. In
        // "]]a>" the 'a' resets it and the section goes on.
        if (run_ < count) ++run_;
        return;
    }
    if (c == '>' && run_ == count) leaveMarkup(State::Text);
    run_ = 0;
}

void StreamScanner::leaveMarkup(State next) {
    state_ = next;
    reach_ = limits_.maxItemBytes;
}

// The '>' of a start tag.
bool StreamScanner::opened() {
    leaveMarkup(State::Text);
    if (depth_ == 0) {
        depth_ = 1; // the stream's start tag: its opening is read
        return true;
    }
    // depth_ is 1 at a stanza's own tag. With maxDepth 2, the stanza and its child pass at 1 and
    // 2, and a grandchild fails at 3.
    if (depth_ > limits_.maxDepth) return fail(Verdict::TooDeep);
    ++depth_;
    return false;
}

// The '>' of "/>".
bool StreamScanner::emptyElement() {
    leaveMarkup(State::Text);
    if (depth_ == 0) {
        streamEnded_ = true; // a stream that opened and closed at once
        return true;
    }
    if (depth_ > limits_.maxDepth) return fail(Verdict::TooDeep);
    // Nothing was opened, so depth_ stays; above 1 the element lies inside a stanza that is still
    // under way.
    if (depth_ > 1) return false;
    ++elements_;
    return true;
}

// The '>' of an end tag.
bool StreamScanner::closed() {
    leaveMarkup(State::Text);
    --depth_;
    if (depth_ == 0) {
        streamEnded_ = true; // the stream's end tag
        return true;
    }
    // After the decrement, 1 means the stanza itself has just closed. The stream's own end tag
    // ends a piece too, but is not counted in elements_.
    if (depth_ > 1) return false;
    ++elements_;
    return true;
}

} // namespace sdk::im
