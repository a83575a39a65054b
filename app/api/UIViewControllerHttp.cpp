/*
 * Carries a screen's request from the loading overlay to the reply or the failure toast. The
 * request calls differ in the blocks they pass to the file-local post, which alone fixes the order
 * of overlay, callbacks and toast. A refused reply still counts as a reply: it reaches the reply
 * handler, where Response::isSuccess may show the server's message. The overlay and toast calls
 * choose the screen's own operation by its runtime type.
 */
#include "app/api/UIViewControllerHttp.h"

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/kit/TTBaseTableViewController.h"
#include "app/kit/TTBaseViewController.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "app/kit/UIViewControllerToast.h"

namespace {

// The network-failure text the screen would show.
std::string networkFailureText(const ui::ViewController& controller) {
    // Tests the types in the same order as showNetworkNotAvailable. The unowned branch of post
    // calls this before sending, so its failure callback holds a plain string and not a reference
    // to a screen that may be gone by then.
    if (dynamic_cast<const TTBaseViewController*>(&controller)) return TTBaseViewController::kNetworkNotAvailableText;
    if (dynamic_cast<const TTBaseTableViewController*>(&controller)) {
        return TTBaseTableViewController::kNetworkNotAvailableText;
    }
    return UIViewControllerToast::kNetworkNotAvailableText;
}

// How a reply reaches the caller: `judge` says whether to pass it on (and shows the server's message otherwise).
void post(ui::ViewController& controller, std::string_view path, const base::Json& parameters,
          std::function<void(const std::shared_ptr<Response>&, const base::Json&)> onReply,
          UIViewControllerHttp::FailureBlock onFailure) {
    // lock() gives null when no shared pointer owns the screen. Otherwise both callbacks below
    // capture the owning pointer, which keeps the screen alive for as long as they are held.
    auto screen = controller.weak_from_this().lock();
    if (!screen) {
        // A screen not owned by a shared pointer can be neither kept alive nor reached once this call returns:
        // the request goes out without its overlay, and a transport failure still ends in the window's toast.
        APIClient::sharedClient().request(
            path, parameters,
            [onReply](const net::HttpTask*, const base::Json& reply) {
                onReply(Response::responseWithDict(reply), reply);
            },
            [onFailure, text = networkFailureText(controller)](const net::HttpTask* task, const net::HttpError& error) {
                if (onFailure) onFailure(task, error);
                UIViewControllerToast::showToast(text);
            });
        return;
    }
    // The overlay goes up before the request is sent, so that whichever callback runs finds it
    // there to hide.
    UIViewControllerHttp::showLoadingView(*screen);
    APIClient::sharedClient().request(
        path, parameters,
        [screen, onReply](const net::HttpTask*, const base::Json& reply) {
            // Hidden before onReply runs, so a toast from isSuccess or an overlay the caller puts
            // up for a follow-up request comes after it and is not taken down here.
            UIViewControllerHttp::hideLoadingView(*screen);
            onReply(Response::responseWithDict(reply), reply);
        },
        [screen, onFailure](const net::HttpTask* task, const net::HttpError& error) {
            // The two success-only calls pass nullptr for this block, and calling an empty
            // std::function would throw.
            if (onFailure) onFailure(task, error);
            UIViewControllerHttp::hideLoadingView(*screen);
            UIViewControllerHttp::showNetworkNotAvailable(*screen);
        });
}

} // namespace

void UIViewControllerHttp::requestPath(ui::ViewController& controller, std::string_view path,
                                       const base::Json& paramerers, DataBlock successWithData) {
    post(controller, path, paramerers,
         [successWithData](const std::shared_ptr<Response>& response, const base::Json&) {
             // isSuccess is asked first even when there is no block, because asking it is what
             // shows the server's message for a refused reply.
             if (!response->isSuccess() || !successWithData) return;
             // A successful reply without data still runs the block, with a JSON null, so the
             // block must check the kind before reading keys.
             successWithData(response->data ? *response->data : base::Json());
         },
         nullptr);
}

void UIViewControllerHttp::requestPathWithResponse(ui::ViewController& controller, std::string_view path,
                                                   const base::Json& paramerers, ResponseBlock successWithResponse) {
    post(controller, path, paramerers,
         [successWithResponse](const std::shared_ptr<Response>& response, const base::Json& reply) {
             if (response->isSuccess() && successWithResponse) successWithResponse(response, reply);
         },
         nullptr);
}

void UIViewControllerHttp::requestPath(ui::ViewController& controller, std::string_view path,
                                       const base::Json& paramerers, ResponseBlock success, FailureBlock failure) {
    post(controller, path, paramerers,
         [success](const std::shared_ptr<Response>& response, const base::Json& reply) {
             // The code is not judged here, so no server message appears unless the block calls
             // response->isSuccess() itself; each such call on a refusal with a message shows the
             // toast again.
             if (success) success(response, reply);
         },
         std::move(failure));
}

void UIViewControllerHttp::showLoadingView(ui::ViewController& controller) {
    if (auto* base = dynamic_cast<TTBaseViewController*>(&controller)) return base->showLoadingView();
    if (auto* table = dynamic_cast<TTBaseTableViewController*>(&controller)) return table->showLoadingView();
    UIViewControllerTTLoading::showLoadingView(controller);
}

void UIViewControllerHttp::hideLoadingView(ui::ViewController& controller) {
    if (auto* base = dynamic_cast<TTBaseViewController*>(&controller)) return base->hideLoadingView();
    if (auto* table = dynamic_cast<TTBaseTableViewController*>(&controller)) return table->hideLoadingView();
    UIViewControllerTTLoading::hideLoadingView(controller);
}

void UIViewControllerHttp::showNetworkNotAvailable(ui::ViewController& controller) {
    if (auto* base = dynamic_cast<TTBaseViewController*>(&controller)) return base->showNetworkNotAvailable();
    if (auto* table = dynamic_cast<TTBaseTableViewController*>(&controller)) return table->showNetworkNotAvailable();
    UIViewControllerToast::showNetworkNotAvailable();
}
