// Feeds arbitrary bytes to what reads chat messages from the service: the app's payload reader (bodies and ext)
// and the reader of whole <message/> stanzas (payload, plain text, read markers, returned messages, delay stamps).
// Nothing may crash, hang or take a local path from a sender; whatever is accepted must encode again. Bodies read as
// their text is parsed (as the store reads them) must be those of the parsed text.
#include <strophe.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/MessageBodyCoding.h"
#include "platform/sdk/im/PayloadCodec.h"
#include "platform/sdk/im/XmppStanzas.h"

namespace {

// A sender never names a file on this device, and every address kept can be fetched.
void checkBodies(const std::vector<sdk::im::MessageBody>& bodies) {
    for (const auto& body : bodies) {
        for (const auto* attachment : {sdk::im::mainAttachment(body), sdk::im::thumbnailAttachment(body)}) {
            if (!attachment) continue;
            if (!attachment->localPath.empty()) std::abort();
            if (!attachment->remotePath.empty() && !sdk::im::isFetchableUrl(attachment->remotePath)) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static xmpp_ctx_t* ctx = [] {
        sdk::EventLog::shared().setWritesFile(false);
        xmpp_initialize();
        return xmpp_ctx_new(nullptr, nullptr);
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string why;
    if (auto payload = sdk::im::PayloadCodec::decode(text, &why)) {
        checkBodies(payload->bodies);
        sdk::im::Message message;
        message.messageId = "fuzz";
        message.bodies = payload->bodies;
        message.setExt(payload->ext);
        if (!sdk::im::PayloadCodec::decode(sdk::im::PayloadCodec::encode(message))) std::abort();
        (void)sdk::im::PayloadCodec::fallbackText(message);
    }

    if (text.find('\0') == std::string::npos) {
        if (xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(ctx, text.c_str())) {
            auto incoming = sdk::im::XmppStanzas::read(stanza, "kelvora.test");
            if (incoming.kind == sdk::im::XmppStanzas::Incoming::Kind::Message) {
                checkBodies(incoming.message.bodies);
                if (incoming.message.messageId.empty() || incoming.message.bodies.empty()) std::abort();
                (void)incoming.message.toJson().dump();
            }
            xmpp_stanza_release(stanza);
        }
    }
    (void)sdk::im::XmppStanzas::parseStamp(text);

    // The store's reader of body texts makes the bodies the reader of the parsed text makes.
    const auto parsed = base::parseJson(text);
    for (const auto fields : {sdk::im::BodyFields::Stored, sdk::im::BodyFields::Wire}) {
        const auto expected = parsed ? sdk::im::bodiesFromJson(*parsed, fields) : std::vector<sdk::im::MessageBody>{};
        if (sdk::im::bodiesFromJsonText(text, fields) != expected) std::abort();
    }
    return 0;
}
