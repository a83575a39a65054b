#include "platform/testing/HttpReply.h"

#include <nlohmann/json.hpp>

namespace testing {

HttpReply HttpReply::error(int status, std::string_view message) {
    HttpReply reply;
    reply.status = status;
    // The message as UTF-8, a byte that is none replaced rather than thrown on.
    reply.body = nlohmann::json{{"code", status}, {"message", message}}.dump(-1, ' ', false,
                                                                             nlohmann::json::error_handler_t::replace);
    return reply;
}

} // namespace testing
