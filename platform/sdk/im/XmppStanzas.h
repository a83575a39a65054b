#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Message.h"

struct _xmpp_ctx_t;
struct _xmpp_stanza_t;

namespace sdk::im {

// The chat messages of the service as XMPP stanzas: what the app sends (a chat message with a plain text, the app's
// payload and a chat-marker request; a "displayed" marker) and what it makes of what arrives. Only this class and
// XmppTransport know the stanzas' shape.
class XmppStanzas {
public:
    static constexpr const char* kMarkersNamespace = "urn:xmpp:chat-markers:0";
    static constexpr std::size_t kMaxIdLength = 128;
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
    // The largest stanza the app takes from the service, counted as its bytes arrive (before and after sign-in
    // alike; a larger one ends the connection). It is sized from the largest the app meets, a chat message: its
    // payload (at most 64 KiB: the bodies, a card, a location) and its plain-text fallback (at most kMaxBodyBytes)
    // make 128 KiB of text; the service writes each byte of text as it likes, a quote as "&quot;" or "&apos;", six
    // bytes, so 768 KiB; and 32 KiB for the rest (addresses of up to 3 KiB each, the id, chat markers, the service's
    // delay and archive stamps).
    static constexpr std::size_t kMaxStanzaBytes = 6 * (64 * 1024 + kMaxBodyBytes) + 32 * 1024;
    // Levels of elements in a stanza, the stanza itself being the first. The app's own are at most four deep, a
    // forwarded message in an archive result twice that; the XMPP library frees a stanza's elements recursively.
    static constexpr std::size_t kMaxStanzaDepth = 32;
    // What the XMPP library does for a stanza grows faster than its bytes in a few ways, each bounded as the stanza
    // arrives (StreamParseCheck, StreamScanner) from the largest stanzas the app meets (a chat message with its body,
    // payload, chat markers, a delay stamp and an archive's wrapping: a few dozen elements of a few attributes each;
    // a server's stream features and discovery answers), with room to spare, and from what the library does with
    // them: at every bound a stanza of the byte bound costs the app's chat thread at most about twice what a plain
    // message of that size does (bench/ChatStanzaShapesBench.cpp).
    // Elements in a stanza, itself included: adding a child walks its parent's children.
    static constexpr std::size_t kMaxStanzaElements = 256;
    // Attributes of one element, namespace declarations included (a stream header has seven): each new one is
    // compared with those before it in the same one of eight buckets.
    static constexpr std::size_t kMaxElementAttributes = 16;
    // Pieces of character data in a stanza (the parser hands over a piece for each run of text between markup, each
    // line break, each reference): a fallback text and a payload of 64 KiB each, in lines of 40 characters with a
    // quote (an entity, as servers write it) in every line, make about 10 000.
    static constexpr std::size_t kMaxStanzaTextPieces = 32 * 1024;
    // Bytes of text the library walks to append those pieces, each to its element's text so far: such a message
    // walks about 300 MiB.
    static constexpr std::uint64_t kMaxStanzaTextWork = 512ull * 1024 * 1024;
    // A namespace's name, copied into every element and attribute in its scope: XMPP's are a few dozen bytes.
    static constexpr std::size_t kMaxNamespaceBytes = 128;
    // What the parser keeps across a stream's stanzas, beyond what it held as the stream began: each element and
    // attribute name it meets stays until the stream ends. XMPP's few hundred names take some KiB; a service sending
    // new names in every stanza (up to about a MiB a stanza) is refused once they pass this.
    static constexpr std::size_t kMaxParserGrowth = 16 * 1024 * 1024;
    // What the structure of a stanza an account sent (its elements, attributes, runs and pieces of text, namespaces
    // copied into names; StreamParseCheck weighs each) may cost against its size, so that a stanza packed with them
    // costs the chat thread at most about twice a plain message of its size: a few dozen elements' worth whatever its
    // size, and for each byte about half a plain byte's own work. The app's own stanzas (a message with its
    // payload, markers and delay, a presence with its capabilities) stay well inside.
    static constexpr std::uint64_t kFreeStanzaStructure = 4000;
    static constexpr std::uint64_t kStanzaStructurePerByte = 1;
    // A tag, comment or declaration, which the library's parser reads again from its start with every read that
    // brings more of it: a message's start tag holds two addresses of at most 3 KiB and an id.
    static constexpr std::size_t kMaxMarkupBytes = 16 * 1024;

    // What an incoming <message/> turned out to be.
    struct Incoming {
        enum class Kind {
            Message,   // a chat message: `message` (its time stamp from a delay stamp, else 0; `delayed` says which)
            Displayed, // the other side displayed our message `markerId`
            Bounce,    // the service returned our message `markerId` with `error`
            Ignored,   // nothing for the app; `reason` says why (for a log line, never quoting the content)
        };
        Kind kind = Kind::Ignored;
        Message message;
        bool delayed = false;
        std::string markerId;
        std::string peer; // account of the other side
        Error error;
        std::string reason;
        std::size_t bytes = 0; // about what the message or marker takes in memory
    };

    // New stanzas, owned by the caller (xmpp_stanza_release).
    static _xmpp_stanza_t* chatMessage(_xmpp_ctx_t* ctx, const Message& message, const std::string& toJid);
    static _xmpp_stanza_t* displayedMarker(_xmpp_ctx_t* ctx, const std::string& markerId, const std::string& stanzaId,
                                           const std::string& toJid);

    // Reads a <message/> stanza that arrived for an account of `domain`.
    static Incoming read(_xmpp_stanza_t* stanza, const std::string& domain);

    // The app's account name of a JID: the local part for the app's own domain, the bare JID otherwise.
    static std::string accountOf(const std::string& jid, const std::string& domain);
    // The bare JID of an account name (a name that already holds "@" is a JID).
    static std::string jidOf(const std::string& account, const std::string& domain);
    // Milliseconds since 1970 of an XMPP date-time ("2025-01-31T08:30:00Z", "...T08:30:00.123+08:00").
    static std::optional<std::int64_t> parseStamp(const std::string& text);
};

} // namespace sdk::im
