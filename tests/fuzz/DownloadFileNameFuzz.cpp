// Arbitrary Content-Disposition values and addresses through the download's file name reader: never a crash, and
// the name a file is saved under always stays inside its folder. The input is the header, a line break, and the
// address.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/net/DownloadFileName.h"

namespace {

void downloadNameRequire(bool condition) {
    if (!condition) std::abort();
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            value = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            value = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            value = byte & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = value << 6 | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// A name a file may be saved under: something, no folder in it, no parent or hidden name, no control character, no
// blank at either end, at most 255 bytes, and the same when made safe again.
void requireSafeName(const std::string& name) {
    downloadNameRequire(!name.empty() && name.size() <= 255);
    downloadNameRequire(name.find_first_of("/\\") == std::string::npos);
    // Neither "." nor "..", nor any other name that starts with a dot.
    downloadNameRequire(name.front() != '.');
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        downloadNameRequire(byte >= 0x20 && byte != 0x7F);
    }
    downloadNameRequire(name.front() != ' ' && name.front() != '\t' && name.back() != ' ' && name.back() != '\t');
    downloadNameRequire(net::sanitizedFileName(name) == name);
    const std::filesystem::path folder = "/downloads/folder";
    const auto saved = (folder / name).lexically_normal();
    downloadNameRequire(saved.parent_path() == folder && saved.filename() == name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto lineBreak = input.find('\n');
    const std::string_view header = input.substr(0, lineBreak);
    const std::string_view url = lineBreak == std::string_view::npos ? std::string_view() : input.substr(lineBreak + 1);

    requireSafeName(net::downloadFileName(header, url));
    // Any text made safe is cut at a character, so well-formed UTF-8 stays well-formed: the name the header
    // suggests (decoding and unquoting only ever shorten it), and the header and the whole input as they are.
    if (const auto suggested = net::contentDispositionFileName(header)) {
        downloadNameRequire(suggested->size() <= header.size());
        const std::string safe = net::sanitizedFileName(*suggested);
        requireSafeName(safe);
        if (isUtf8(*suggested)) downloadNameRequire(isUtf8(safe));
    }
    for (const std::string_view text : {header, input}) {
        const std::string safe = net::sanitizedFileName(text);
        requireSafeName(safe);
        if (isUtf8(text)) downloadNameRequire(isUtf8(safe));
    }
    return 0;
}
