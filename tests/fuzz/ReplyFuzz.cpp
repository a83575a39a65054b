// Arbitrary bytes as a server reply: the HTTP client's JSON decoding, the reply envelope and the three facade
// reply handlers, the map service's reverse-geocoding reading, and the log that writes the reply, must give a value
// or nothing, never crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/api/KvrApi.h"
#include "app/api/Response.h"
#include "app/kit/KVRGeocodingService.h"
#include "platform/base/Json.h"
#include "platform/base/LogLine.h"
#include "platform/base/LogMasking.h"

namespace {

void touch(const KvrOutcome& outcome) {
    if (outcome.data) (void)base::writeJson(*outcome.data);
    if (outcome.error) (void)outcome.error->text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Whatever a reply holds, the log writes it: as a text whole, or cut anywhere first.
    (void)base::LogMasking::text(bytes);
    (void)base::LogMasking::text(bytes, size / 2);
    if (auto place = KVRGeocodingService::placemarkFromReply(bytes, {})) (void)place->name.size();
    // The same decoding the HTTP client applies to a 2xx reply body: replies nested too deeply and text that is
    // not JSON reach callers as decoding failures.
    if (!base::jsonNestingWithinLimit(bytes)) return 0;
    const auto parsed = base::parseJson(bytes);
    if (!parsed) return 0;
    const base::Json& reply = *parsed;

    auto response = Response::responseWithDict(reply);
    // No app delegate is installed, so no toast is shown; the decision is still made.
    (void)response->isSuccess();

    touch(KvrApi::outcomeForReply(reply));
    touch(KvrApi::uploadOutcomeForReply(reply));
    touch(KVRAPIs::outcomeForReply(reply));
    touch(KVRAPIs::outcome2ForReply(reply));
    touch(KVRAPIs::outcome3ForReply(reply));
    (void)base::LogMasking::masked(reply, true);
    (void)base::LogLine("reply").address("https://api.kelvora.example/api/x").json(reply, true).str();
    (void)base::LogMasking::cappedJson(reply, true, size / 2);
    return 0;
}
