#include "app/kit/KeptFile.h"

#include <cstdint>
#include <iostream>

#include "platform/base/AtomicFile.h"
#include "platform/base/LogLine.h"
#include "platform/base/PrivateFiles.h"
#include "platform/net/DownloadLimits.h"
#include "platform/net/HttpClient.h"

namespace {

// What a keyed archive of one data value adds to its bytes: the header, the value's marker and length, the offset
// table and the trailer, under 64 bytes.
constexpr std::size_t kArchiveFramingBytes = 64;

} // namespace

std::size_t KeptFile::maxBytes(Holds holds) {
    switch (holds) {
    case Holds::Reply: return net::HttpClient::kMaxJsonReplyBytes;
    case Holds::Picture: return net::DownloadLimits::kPictureBytes + kArchiveFramingBytes;
    }
    return net::HttpClient::kMaxJsonReplyBytes;
}

std::optional<std::string> KeptFile::read(const std::filesystem::path& file, Holds holds) {
    bool tooLarge = false;
    auto bytes = base::AtomicFile::read(file, maxBytes(holds), &tooLarge);
    if (!tooLarge) return bytes;
    const auto aside = base::PrivateFiles::setAside(file, "unreadable");
    // The names are the app's own; the folder, of the sandbox's home, is left out.
    base::LogLine line("kept file ");
    line.ownWords(file.filename().string()).words(" is larger than ").count(static_cast<std::int64_t>(maxBytes(holds)));
    if (aside) {
        line.words(" bytes: set aside as ").ownWords(aside->filename().string());
    } else {
        line.words(" bytes: left unread");
    }
    std::clog << line.str() << std::endl;
    return std::nullopt;
}
