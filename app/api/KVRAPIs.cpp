/*
 * Posts shop requests through the shared APIClient and turns a reply into a (data, error) pair for
 * the caller's completion. An endpoint method only picks a path and a handler; post puts the base
 * URL in front of the path, and send makes the request and applies the handler's mapping once the
 * reply arrives. The mappings keep no state, so their result depends on the reply alone. The
 * screenshot upload goes straight to the client's multipart call and reports nothing back.
 */
#include "app/api/KVRAPIs.h"

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Image.h"

namespace {

// The code by a plain lookup: a reply that is not an object, or has no code, reads as 0.
long long replyCode(const base::Json& reply) {
    if (!reply.is_object()) return 0;
    auto found = reply.find("code");
    // An absent code becomes 0, which no mapping here takes for success, since they all compare
    // with 1.
    return found == reply.end() ? 0 : base::integerValue(*found);
}

// Copies the value, because the reply is only lent to the success block while the completion may
// keep its data. nullptr means that the key is absent; a key holding JSON null gives a pointer to
// a null value, and doneOutcomeForReply depends on that difference.
std::shared_ptr<const base::Json> replyValue(const base::Json& reply, const char* key) {
    if (!reply.is_object()) return nullptr;
    auto found = reply.find(key);
    return found == reply.end() ? nullptr : std::make_shared<const base::Json>(*found);
}

} // namespace

KVRAPIs& KVRAPIs::sharedKVRAPIs() {
    static KVRAPIs apis;
    return apis;
}

// A code-1 reply without "data" ends in the same empty pair as a refusal: {"code": 1} and {"code":
// 5} look alike to the completion. Where that difference matters, the endpoint uses
// doneOutcomeForReply.
KvrOutcome KVRAPIs::outcomeForReply(const base::Json& reply) {
    if (replyCode(reply) != 1) return {};
    return {replyValue(reply, "data"), std::nullopt};
}

KvrOutcome KVRAPIs::doneOutcomeForReply(const base::Json& reply) {
    if (replyCode(reply) != 1) return {};
    auto data = replyValue(reply, "data");
    // A default-made Json is JSON null, so the pointer is set although there is nothing in it:
    // {"code": 1} gives a pointer to null, {"code": 1, "data": [3]} a pointer to the array.
    return {data ? std::move(data) : std::make_shared<const base::Json>(), std::nullopt};
}

KvrOutcome KVRAPIs::outcome2ForReply(const base::Json& reply) {
    if (replyCode(reply) != 1) return {};
    // Hands on the reply's own value, not the number compared above, so its JSON type is whatever
    // the server sent.
    return {replyValue(reply, "code"), std::nullopt};
}

KvrOutcome KVRAPIs::outcome3ForReply(const base::Json& reply) {
    const long long code = replyCode(reply);
    if (code == 1) return {replyValue(reply, "data"), std::nullopt};
    // A refusal travels as data, not as an error, so a caller has to look for "codes" to tell it
    // from a success. For example {"code": 1002, "message": "x"} becomes {"message": "x", "codes":
    // "1002"}.
    base::Json refusal = base::Json::object();
    if (auto message = replyValue(reply, "message"); message && !message->is_null()) refusal["message"] = *message;
    // Set for every refusal: a reply without a code, or one that is not an object, was read as 0
    // and is reported with that number.
    refusal["codes"] = base::numberText(code);
    return {std::make_shared<const base::Json>(std::move(refusal)), std::nullopt};
}

KvrOutcome KVRAPIs::outcomeForFailure(const net::HttpError& error) { return {nullptr, KvrError::transport(error)}; }

std::string KVRAPIs::p_getPayStyleStringWithPayStyle(long long payStyle) {
    switch (payStyle) {
    case 10: return "在线支付";
    case 20: return "微信支付";
    case 30: return "支付宝支付";
    default: return "";
    }
}

std::string KVRAPIs::p_getOrderStateStringWithOrderState(long long orderState) {
    // 0 is a real state here, waiting for payment, so a number that fell back to 0 on its way
    // shows as that state and not as blank.
    switch (orderState) {
    case 0: return "等待付款";
    case 10: return "等待发货";
    case 20: return "等待收货";
    case 30: return "已签收";
    case 40: return "订单超时";
    case 100: return "完成";
    default: return "";
    }
}

void KVRAPIs::send(Handler handler, const std::string& url, const base::Json& parameters, KvrCompletion callback) {
    // Both blocks need the completion and only one of them will run, so they share it; moving it
    // into one block would leave the other without it.
    auto shared = std::make_shared<KvrCompletion>(std::move(callback));
    APIClient::sharedClient().request(
        url, parameters,
        [shared, handler](const net::HttpTask*, const base::Json& reply) {
            // The last branch takes whatever the tests before it do not, at present MessageAndCode
            // alone. A new Handler value needs a test of its own above it, or it would silently be
            // mapped by outcome3ForReply.
            KvrOutcome outcome = handler == Handler::Data   ? outcomeForReply(reply)
                                 : handler == Handler::Done ? doneOutcomeForReply(reply)
                                 : handler == Handler::Code ? outcome2ForReply(reply)
                                                            : outcome3ForReply(reply);
            // An empty completion is allowed and skipped; calling an empty std::function would
            // throw.
            if (*shared) (*shared)(std::move(outcome.data), std::move(outcome.error));
        },
        [shared](const net::HttpTask*, const net::HttpError& error) {
            // The log line says only that the request failed; the details go to the completion
            // inside the transport error.
            ApiLog::write(base::LogLine("网络请求失败"));
            auto outcome = outcomeForFailure(error);
            if (*shared) (*shared)(std::move(outcome.data), std::move(outcome.error));
        });
}

void KVRAPIs::post(Handler handler, std::string_view path, const base::Json& parameters, KvrCompletion callback) {
    // Joins the two texts as they are, adding and removing no slash, which is why the paths below
    // start with "/".
    send(handler, APIClient::sharedClient().baseUrl() + std::string(path), parameters, std::move(callback));
}

// Takes a complete address, as do postUrl2 and postUrl3: nothing is put in front of it, unlike the
// paths given to post. The three differ only in the handler they name.
void KVRAPIs::postUrl(const std::string& url, const base::Json& parameters, KvrCompletion callback) {
    send(Handler::Data, url, parameters, std::move(callback));
}

void KVRAPIs::postUrl2(const std::string& url, const base::Json& parameters, KvrCompletion callback) {
    send(Handler::Code, url, parameters, std::move(callback));
}

void KVRAPIs::postUrl3(const std::string& url, const base::Json& parameters, KvrCompletion callback) {
    send(Handler::MessageAndCode, url, parameters, std::move(callback));
}

void KVRAPIs::getTryliveProdoctsWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/product/trylive2", parameters, std::move(block));
}

void KVRAPIs::getTryliveArraysWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/product/trylive", parameters, std::move(block));
}

void KVRAPIs::getFavoriteCountWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/favorite/count", parameters, std::move(block));
}

// Mapped as Data, so the completion can recognise a successful update only when the reply brings
// "data".
void KVRAPIs::getFavoriteUpdateWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/favorite/update", parameters, std::move(block));
}

void KVRAPIs::getGoodsDetailsWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/product/detail_new", parameters, std::move(block));
}

void KVRAPIs::getBuyNowPriceWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/version_three/discount_price", parameters, std::move(block));
}

// Done, so that a code-1 reply without "data" still reaches the caller as a success. KvrApi has a
// method of the same name, which posts to another path and gives the empty pair in that case.
void KVRAPIs::addCartWithProductsJson(const base::Json& parameters, KvrCompletion callback) {
    post(Handler::Done, "/version_three/cart_add", parameters, std::move(callback));
}

// Data, unlike the cart addition above: a code-1 reply without "data" gives the caller nothing.
void KVRAPIs::BuyNowWithProductsJson(const base::Json& parameters, KvrCompletion callback) {
    post(Handler::Data, "/cart/buy_now", parameters, std::move(callback));
}

void KVRAPIs::getGlassShareDataWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/share/create/product", parameters, std::move(block));
}

// Code, because the answer is the success itself: the completion gets the code value whether or
// not the reply has "data", and the empty pair on a refusal.
void KVRAPIs::getSendCodeWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Code, "/user/send_code", parameters, std::move(block));
}

void KVRAPIs::getSendSoundCodeWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Code, "/user/send_code_sound", parameters, std::move(block));
}

// The one endpoint here with the MessageAndCode mapping, through which the server's message about
// a refused code reaches the caller. Data that is present is therefore no proof of success.
void KVRAPIs::getVerifyCodeWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::MessageAndCode, "/user/verify_code", parameters, std::move(block));
}

void KVRAPIs::bingingWeXinWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/user/verify_code_weixin", parameters, std::move(block));
}

void KVRAPIs::weXinBingingNumWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/user/bound_mobile_weixin", parameters, std::move(block));
}

void KVRAPIs::getBrowsingHistoryWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/product/product_history", parameters, std::move(block));
}

void KVRAPIs::getSimilarWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/product/similar_list", parameters, std::move(block));
}

void KVRAPIs::getProCommentWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/comment/list", parameters, std::move(block));
}

void KVRAPIs::uploadProCommentWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Done, "/comment/comment_add", parameters, std::move(block));
}

// KvrApi::getGlassLensesListNewWithProductId posts to the same path, but its mapping turns
// refusals into errors, while here they are the empty pair.
void KVRAPIs::getGlassLensesListNewWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/glass_lenses/list_new", parameters, std::move(block));
}

void KVRAPIs::getHomeDecWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/version_three/home", parameters, std::move(block));
}

void KVRAPIs::getMerchandiseListWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/version_three/merchandise/list", parameters, std::move(block));
}

void KVRAPIs::getSpikerListWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/version_three/spike/list", parameters, std::move(block));
}

void KVRAPIs::getCouponListWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/version_three/coupon/list", parameters, std::move(block));
}

void KVRAPIs::getCouponReceiveWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Done, "/version_three/coupon/receive", parameters, std::move(block));
}

// Shares its path with KvrApi::getMineOrderWaitReceiveListWithCallback. A refusal with a server
// message arrives there as an error and here as the empty pair, so the two are not interchangeable
// for a caller that shows messages.
void KVRAPIs::getOrderWaiteReceivedWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/order/no_receipt_list", parameters, std::move(block));
}

void KVRAPIs::getOrderWaitcommentedWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/order/uncommented_list", parameters, std::move(block));
}

void KVRAPIs::getCommentDetailWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/comment/order_comment_list", parameters, std::move(block));
}

void KVRAPIs::getWaitReceivedSharedWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/order/share_order", parameters, std::move(block));
}

// Posts to another path than uploadProCommentWithParameters, with the same Done mapping.
void KVRAPIs::sendCommentAddWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Done, "/comment/add", parameters, std::move(block));
}

void KVRAPIs::customerServiceAllProductWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/order/paiedList", parameters, std::move(block));
}

void KVRAPIs::customerServiceAllProgressWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/afterSales/list", parameters, std::move(block));
}

void KVRAPIs::customerServiceSpalyWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Done, "/afterSales/allpy", parameters, std::move(block));
}

void KVRAPIs::serviceProgressDetailWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Data, "/afterSales/after_sales_detail", parameters, std::move(block));
}

void KVRAPIs::afterSalesUploadServiceNoWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Done, "/afterSales/addLogistics_no", parameters, std::move(block));
}

void KVRAPIs::sendOrderShareSuccessWithParameters(const base::Json& parameters, KvrCompletion block) {
    post(Handler::Done, "/order/share_success", parameters, std::move(block));
}

void KVRAPIs::getTryLiveShareDataWithImage(const std::shared_ptr<ui::Image>& image, const base::Json& shareJson) {
    base::Json parameters = base::Json::object();
    // A null share value leaves the name out; an array or object is put in as it is and written as
    // compact JSON text by APIClient.
    if (!shareJson.is_null()) parameters["products"] = shareJson;
    // A missing image, or one that cannot be encoded, becomes empty bytes; the request is made in
    // either case.
    std::string jpeg = image ? image->jpegData(1.0).value_or(std::string()) : std::string();
    // A relative path, so the upload goes through the signed-in rule under the base path.
    APIClient::sharedClient().requestPath(
        "share/create/trylive", parameters,
        [&jpeg](std::vector<net::FilePart>& parts) {
            // Reads the local jpeg by reference, which needs requestPath to run this block before
            // it returns; a block kept for later would read a destroyed string.
            parts.push_back(net::FilePart{"image", "screenshot.jpg", "image/jpeg", jpeg});
        },
        nullptr, nullptr);
}
