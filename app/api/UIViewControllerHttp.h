#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/Json.h"

namespace net {
class HttpTask;
struct HttpError;
} // namespace net
namespace ui {
class ViewController;
}
class Response;

// One-call requests for any screen: shows the screen's loading overlay, posts through the shared API client,
// hides the overlay and hands the decoded envelope to the caller. A transport failure ends in the screen's
// network-failure toast. The screen and the blocks are kept alive until the reply or the failure arrives; a screen
// that no shared pointer owns cannot be, so its request goes out without the overlay.
struct UIViewControllerHttp {
    using DataBlock = std::function<void(const base::Json& data)>;
    using ResponseBlock = std::function<void(const std::shared_ptr<Response>& response, const base::Json& reply)>;
    using FailureBlock = std::function<void(const net::HttpTask* task, const net::HttpError& error)>;

    // The envelope's data (null when absent), only for a successful reply; a failed one shows the server's message.
    static void requestPath(ui::ViewController& controller, std::string_view path, const base::Json& paramerers,
                            DataBlock successWithData);
    // The envelope and the raw reply, only for a successful reply.
    static void requestPathWithResponse(ui::ViewController& controller, std::string_view path,
                                        const base::Json& paramerers, ResponseBlock successWithResponse);
    // Every reply reaches `success`, whatever its code; a transport failure reaches `failure` before the overlay
    // goes and the toast shows.
    static void requestPath(ui::ViewController& controller, std::string_view path, const base::Json& paramerers,
                            ResponseBlock success, FailureBlock failure);

    // The overlay and toast operations of the screen: a base screen's own, otherwise the shared helpers'.
    static void showLoadingView(ui::ViewController& controller);
    static void hideLoadingView(ui::ViewController& controller);
    static void showNetworkNotAvailable(ui::ViewController& controller);
};
