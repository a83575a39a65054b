#pragma once

// Small readers and builders of libstrophe stanzas, shared by the chat transport's sources (which a unity build
// may compile as one). Only sources that link libstrophe include this header.

#include <strophe.h>

#include <string>

namespace sdk::im::stanza {

// The attribute's value; empty when the stanza or the attribute is missing.
inline std::string attribute(xmpp_stanza_t* stanza, const char* name) {
    const char* value = stanza ? xmpp_stanza_get_attribute(stanza, name) : nullptr;
    return value ? value : "";
}

inline bool named(xmpp_stanza_t* stanza, const char* name) {
    const char* actual = xmpp_stanza_get_name(stanza);
    return actual && std::string(actual) == name;
}

inline bool inNamespace(xmpp_stanza_t* stanza, const char* ns) {
    const char* actual = xmpp_stanza_get_ns(stanza);
    return actual && std::string(actual) == ns;
}

// A new element, owned by the caller.
inline xmpp_stanza_t* element(xmpp_ctx_t* ctx, const char* name, const char* ns) {
    auto* stanza = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(stanza, name);
    if (ns) xmpp_stanza_set_ns(stanza, ns);
    return stanza;
}

} // namespace sdk::im::stanza
