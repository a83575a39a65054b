#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testing {

// Reads a chunked request body (RFC 9112 §7.1) as it arrives, byte for byte, keeping nothing of its framing: a
// chunk's size line, its extensions and the trailers are checked and skipped. Strict where the rules allow a choice,
// so that where this reader sees the body end no other reader could see it end elsewhere: a size is hexadecimal
// digits only (no sign, no "0x", no space before it), every line ends in CR LF, and a chunk's data is followed by CR
// LF. The framing costs no more than the data it carries: a line (a size with its extensions, or a trailer) is at
// most `lineBytes` long, and all the framing together at most `framingBytes` plus an eighth of the data.
class ChunkedBodyDecoder {
public:
    ChunkedBodyDecoder(std::size_t lineBytes, std::size_t framingBytes);

    // Decodes from the front of `input`, dropping from it what it used, and writes the body's data to `output`, at
    // most `room` bytes: the count written. Stops early at the body's end or at a fault.
    std::size_t decode(std::string_view& input, char* output, std::size_t room);

    // The last chunk and the trailers have arrived: nothing more belongs to the body.
    bool finished() const { return state_ == State::Finished; }
    // The framing broke a rule; the rest of the connection cannot be read.
    bool failed() const { return state_ == State::Failed; }
    // Data bytes decoded so far.
    std::uint64_t dataBytes() const { return data_; }

private:
    enum class State {
        Size,         // hexadecimal digits of a chunk's size
        AfterSize,    // spaces before an extension, or the line's end
        Extension,    // ";name=value" up to the line's end
        SizeLineFeed, // the LF after the size line's CR
        Data,
        DataReturn,   // the CR after a chunk's data
        DataLineFeed, // and its LF
        TrailerStart, // a trailer line, or the empty line that ends the body
        Trailer,
        TrailerLineFeed,
        EndLineFeed,  // the LF of the empty line that ends the body
        Finished,
        Failed,
    };

    // Takes one framing byte; false once the framing has broken a rule.
    bool frame(char byte);
    bool fail();

    std::size_t lineBytes_;
    std::size_t framingBytes_;
    State state_ = State::Size;
    std::uint64_t chunkLeft_ = 0;
    std::size_t digits_ = 0;
    std::size_t line_ = 0;
    std::uint64_t framing_ = 0;
    std::uint64_t data_ = 0;
};

} // namespace testing
