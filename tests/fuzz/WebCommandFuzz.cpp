// Arbitrary URLs (with arbitrary "data=" arguments) and arbitrary frame and page origins through the web page's
// command parser and origin gate: never a crash, never a command obeyed for a page that is not the shop's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/home/KVRWebCommand.h"

namespace {

// The page behind the request, picked by the input's first byte; only the first is the shop's (the second is its
// host over plain http, which may not command).
const char* const kWebFuzzDocuments[] = {
    "https://m.kelvora.example/act.html", "http://www.kelvora.example/a", "", "https://evil.example/a",
    "http://evil.example/a", "https://m.kelvora.example.evil.example/", "https://m.kelvora.example@evil.example/",
    "file:///m.kelvora.example/a",
};

void webFuzzRequire(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::vector<std::string> hosts = {"m.kelvora.example", "www.kelvora.example"};
    const bool mainFrame = (data[0] & 1) != 0;
    const std::size_t documentIndex = (data[0] >> 1) % (sizeof(kWebFuzzDocuments) / sizeof(kWebFuzzDocuments[0]));
    const std::string document = kWebFuzzDocuments[documentIndex];
    const std::string url(reinterpret_cast<const char*>(data + 1), size - 1);

    if (auto argument = KVRWebCommandBridge::getDataFromAbsoluteString(url)) webFuzzRequire(argument->is_object());
    const auto command = KVRWebCommandBridge::commandInURL(url);
    if (command && command->runnable) {
        // Links a share would send or fetch are web pages.
        if (command->icon) webFuzzRequire(KVRWebCommandBridge::isWebURL(*command->icon));
        if (command->shareUrl) webFuzzRequire(KVRWebCommandBridge::isWebURL(*command->shareUrl));
        if (command->productId) webFuzzRequire(command->productId->find_first_not_of("0123456789") == std::string::npos);
    }

    const bool obeyed = KVRWebCommandBridge::mayObey(url, document, mainFrame, hosts);
    if (obeyed) {
        webFuzzRequire(mainFrame);
        // The shop's https page, or no page at all with the request itself on the shop's host.
        webFuzzRequire(documentIndex == 0 || documentIndex == 2);
        if (documentIndex == 2) webFuzzRequire(KVRWebCommandBridge::isAllowedOrigin(url, hosts));
        if (KVRWebCommandBridge::isWebURL(url)) {
            webFuzzRequire(KVRWebCommandBridge::isAllowedOrigin(url, hosts));
            webFuzzRequire(url.size() >= 8 && (url[4] == 's' || url[4] == 'S'));
        }
    }
    return 0;
}
