#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Json.h"

// The reply envelope {"code", "message", "has_more", "data"} in object form. Every key is read through the
// null-safe lookup, so a JSON null counts as absent; a reply that is not an object gives code 0 and nothing else.
class Response {
public:
    // How long the failure toast of isSuccess stays on the window.
    static constexpr double kToastDuration = 2.0;
    // Shown instead of the server's message for failure codes below 1000.
    static constexpr const char* kServerErrorText = "服务器错误";

    static std::shared_ptr<Response> responseWithDict(const base::Json& reply);

    // True exactly for code 1. A failure whose reply carries a message shows a toast in the centre of the app
    // delegate's window each time it is asked: the server's message for codes of 1000 and above, kServerErrorText
    // for lower codes; nothing without a message.
    bool isSuccess() const;

    std::int64_t code = 0;
    std::shared_ptr<const base::Json> message; // as received; nullptr when absent
    bool hasMore = false;
    std::shared_ptr<const base::Json> data; // as received; nullptr when absent
};
