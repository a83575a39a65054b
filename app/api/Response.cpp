#include "app/api/Response.h"

#include <nlohmann/json.hpp>

#include "platform/base/ValueReading.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace {
std::shared_ptr<const base::Json> heldValue(const base::Json& reply, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(reply, key);
    return value ? std::make_shared<const base::Json>(*value) : nullptr;
}
} // namespace

std::shared_ptr<Response> Response::responseWithDict(const base::Json& reply) {
    auto response = std::make_shared<Response>();
    if (const base::Json* code = base::objectForKeyNotNull(reply, "code")) response->code = base::integerValue(*code);
    response->message = heldValue(reply, "message");
    if (const base::Json* hasMore = base::objectForKeyNotNull(reply, "has_more"))
        response->hasMore = base::boolValue(*hasMore);
    response->data = heldValue(reply, "data");
    return response;
}

bool Response::isSuccess() const {
    if (code == 1) return true;
    if (!message) return false;
    // The server's own text is meant for users from 1000 up; lower codes are internal faults.
    const std::string text = code >= 1000 ? base::describe(*message) : std::string(kServerErrorText);
    // The application delegate's window (the key window when the delegate has none).
    if (auto window = ui::Application::shared().mainWindow()) ui::Toast::show(window, text, kToastDuration, "center");
    return false;
}
