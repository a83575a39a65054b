#include "platform/testing/ChunkedBodyDecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace testing {

namespace {

int hexValue(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

} // namespace

ChunkedBodyDecoder::ChunkedBodyDecoder(std::size_t lineBytes, std::size_t framingBytes)
    : lineBytes_(lineBytes), framingBytes_(framingBytes) {}

std::size_t ChunkedBodyDecoder::decode(std::string_view& input, char* output, std::size_t room) {
    std::size_t written = 0;
    while (!input.empty() && state_ != State::Finished && state_ != State::Failed) {
        if (state_ == State::Data) {
            if (written == room) break;
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>({chunkLeft_, input.size(), room - written}));
            std::memcpy(output + written, input.data(), count);
            input.remove_prefix(count);
            written += count;
            chunkLeft_ -= count;
            data_ += count;
            if (chunkLeft_ == 0) state_ = State::DataReturn;
            continue;
        }
        const char byte = input.front();
        input.remove_prefix(1);
        if (!frame(byte)) break;
    }
    return written;
}

bool ChunkedBodyDecoder::fail() {
    state_ = State::Failed;
    return false;
}

bool ChunkedBodyDecoder::frame(char byte) {
    ++framing_;
    if (framing_ > framingBytes_ + data_ / 8) return fail();
    // Bytes of the current line, its CR LF included.
    if (++line_ > lineBytes_) return fail();
    switch (state_) {
    case State::Size: {
        const int digit = hexValue(byte);
        if (digit >= 0) {
            if (chunkLeft_ > (std::numeric_limits<std::uint64_t>::max() >> 4)) return fail();
            chunkLeft_ = chunkLeft_ << 4 | static_cast<std::uint64_t>(digit);
            ++digits_;
            return true;
        }
        if (digits_ == 0) return fail();
        state_ = State::AfterSize;
        [[fallthrough]];
    }
    case State::AfterSize:
        if (byte == ' ' || byte == '\t') return true;
        if (byte == ';') {
            state_ = State::Extension;
            return true;
        }
        if (byte == '\r') {
            state_ = State::SizeLineFeed;
            return true;
        }
        return fail();
    case State::Extension:
        if (byte == '\r') {
            state_ = State::SizeLineFeed;
            return true;
        }
        return byte == '\n' || byte == '\0' ? fail() : true;
    case State::SizeLineFeed:
        if (byte != '\n') return fail();
        line_ = 0;
        digits_ = 0;
        state_ = chunkLeft_ == 0 ? State::TrailerStart : State::Data;
        return true;
    case State::DataReturn:
        if (byte != '\r') return fail();
        state_ = State::DataLineFeed;
        return true;
    case State::DataLineFeed:
        if (byte != '\n') return fail();
        line_ = 0;
        state_ = State::Size;
        return true;
    case State::TrailerStart:
        if (byte == '\r') {
            state_ = State::EndLineFeed;
            return true;
        }
        if (byte == '\n' || byte == '\0') return fail();
        state_ = State::Trailer;
        return true;
    case State::Trailer:
        if (byte == '\r') {
            state_ = State::TrailerLineFeed;
            return true;
        }
        return byte == '\n' || byte == '\0' ? fail() : true;
    case State::TrailerLineFeed:
        if (byte != '\n') return fail();
        line_ = 0;
        state_ = State::TrailerStart;
        return true;
    case State::EndLineFeed:
        if (byte != '\n') return fail();
        state_ = State::Finished;
        return true;
    case State::Data:
    case State::Finished:
    case State::Failed:
        break;
    }
    return fail();
}

} // namespace testing
