/*
 * Builds the parameters of the shop's requests, sends them through the shared APIClient and turns
 * replies into a (data, error) pair for the caller's completion. An endpoint method typically
 * fills a JSON object, leaving out arguments that are null, and calls postUrl or postDone; both
 * end in post, which logs the request, sends it and maps the reply. The optometry image upload and
 * the verification picture take their own routes and report a failure as an empty pair. The
 * picture download also relies on a request counter, so its calls belong on the main thread.
 */
#include "app/api/KvrApi.h"

#include <array>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "app/api/Response.h"
#include "app/api/records/KVRCreateOrderNew.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRMoney.h"
#include "platform/base/Dispatch.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Sandbox.h"
#include "platform/base/ValueReading.h"
#include "platform/net/DownloadLimits.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Image.h"

namespace {

// Sets `key` only when the argument has a value; an absent argument leaves the key out.
void putUnchanged(base::Json& parameters, const char* key, const base::Json& value) {
    // Only JSON null counts as absent: an empty text, 0 and false are values and are sent.
    if (!value.is_null()) parameters[key] = value;
}

// Sets `key` to the argument written as JSON text; a missing argument leaves the key out rather than sending the
// text "null".
void putJsonText(base::Json& parameters, const char* key, const base::Json& value) {
    // The parameter is already a text when APIClient sees it, so the form body and the signature
    // both carry exactly this writing of it.
    if (!value.is_null()) parameters[key] = KvrApi::dictionaryToJson(value);
}

// The counterpart of putUnchanged for typed record fields: a present but empty text is sent, and
// only a missing one leaves the key out.
void putOptionalText(base::Json& parameters, const char* key, const std::optional<std::string>& value) {
    if (value) parameters[key] = *value;
}

} // namespace

KvrApi& KvrApi::sharedKvrApi() {
    static KvrApi api;
    return api;
}

// Asks the shared client at each call instead of keeping the address, so a client remade after
// APIClient::resetForTesting brings its own base URL. No slash is added between the parts, so the
// path has to start with one.
std::string KvrApi::urlFor(std::string_view path) {
    return APIClient::sharedClient().baseUrl() + std::string(path);
}

// Sorts replies by code: 1 is a success, 1001 and above carry a server message meant for the
// caller, and anything else is KvrError::empty. So 1002 with the message "x" gives an error
// holding "x", while 1000, 500 or a reply that is not an object gives the empty error.
KvrOutcome KvrApi::outcomeForReply(const base::Json& reply) {
    long long code = 0;
    if (reply.is_object()) {
        auto found = reply.find("code");
        if (found != reply.end()) code = base::integerValue(*found);
    }
    if (code == 1) {
        // No second object check is needed: the code can be 1 only if it was found in an object.
        auto found = reply.find("data");
        // Neither data nor error. doneOutcomeForReply looks for this pair, so changing it would
        // change that method too.
        if (found == reply.end()) return {};
        return {std::make_shared<const base::Json>(*found), std::nullopt};
    }
    if (code >= 1001) {
        auto found = reply.find("message");
        // Without a message there is nothing to report, and the pair stays empty, just as for a
        // success without "data". That is why doneOutcomeForReply has to read the code again.
        if (found == reply.end() || found->is_null()) return {};
        return {nullptr, KvrError::serverMessage(*found)};
    }
    return {nullptr, KvrError::empty()};
}

KvrOutcome KvrApi::outcomeForFailure(const net::HttpError& error) { return {nullptr, KvrError::transport(error)}; }

// Gives data only for code 1 with "data" present; every other reply is the empty pair. Unlike
// outcomeForReply it never produces an error, so a server message for a refused upload does not
// get through.
KvrOutcome KvrApi::uploadOutcomeForReply(const base::Json& reply) {
    if (!reply.is_object()) return {};
    auto response = Response::responseWithDict(reply);
    if (response->code != 1) return {};
    auto found = reply.find("data");
    if (found == reply.end()) return {};
    return {std::make_shared<const base::Json>(*found), std::nullopt};
}

std::string KvrApi::dictionaryToJson(const base::Json& value) { return base::writeJson(value, true); }

int KvrApi::GetCurrntNetState() {
    // The cast hands callers the bare number of the reachability value, so they depend on how
    // those values are numbered.
    return static_cast<int>(net::reachabilityOfHost(KELVORA_REACHABILITY_HOST_VALUE));
}

std::optional<base::Json> KvrApi::dictionaryWithJsonString(std::string_view text) {
    auto parsed = base::parseJson(text);
    // Logs that parsing failed without quoting the text, which may come from outside. The caller
    // learns of it through the missing result.
    if (!parsed) ApiLog::write(base::LogLine("json解析失败：not valid JSON"));
    return parsed;
}

std::string KvrApi::priceText(const base::Json& price) {
    // Exact to the fen: a single-precision read would send 999999.99 as 1000000.00.
    return KVRMoney::fromJsonOrZero(&price).twoDecimalText();
}

// Runs the ordinary mapping first and then fills one gap: {"code": 1} becomes a pointer to JSON
// null, so that the caller sees the success. {"code": 1002} without a message is also an empty
// pair at that point, but its code is not 1, so it stays empty.
KvrOutcome KvrApi::doneOutcomeForReply(const base::Json& reply) {
    auto outcome = outcomeForReply(reply);
    if (!outcome.data && !outcome.error && reply.is_object()) {
        // Only a code-1 reply without "data" maps to (none, none) and still has code 1 here.
        auto found = reply.find("code");
        if (found != reply.end() && base::integerValue(*found) == 1) outcome.data = std::make_shared<const base::Json>();
    }
    return outcome;
}

// For requests whose answer is their data: a code-1 reply without "data" reaches the completion as
// the empty pair. postDone is for those where the success itself is the answer.
void KvrApi::postUrl(const std::string& url, const base::Json& parameters, KvrCompletion callback) {
    post(url, parameters, std::move(callback), false);
}

void KvrApi::postDone(const std::string& url, const base::Json& parameters, KvrCompletion callback) {
    post(url, parameters, std::move(callback), true);
}

// The common way of postUrl and postDone, which differ only in `done`. The request is logged
// before it is sent, so a request that fails locally still leaves its address and masked
// parameters in the log.
void KvrApi::post(const std::string& url, const base::Json& parameters, KvrCompletion callback, bool done) {
    ApiLog::write(base::LogLine("\n 请求地址：").address(url).words(" \n 参数： ").json(parameters));
    // Shared because either block may be the one to run; each holds the same completion until the
    // client lets go of both.
    auto shared = std::make_shared<KvrCompletion>(std::move(callback));
    APIClient::sharedClient().request(
        url, parameters,
        [shared, done](const net::HttpTask*, const base::Json& reply) {
            ApiLog::write(base::LogLine("网络请求成功"));
            // The second argument has the reply shown as a reply envelope, as in
            // ApiLog::writeReply; the request's parameters above are logged without it.
            ApiLog::write(base::LogLine("json =").json(reply, true));
            // `done` was copied into the block when the request was made, so requests under way at
            // the same time each keep their own mapping.
            auto outcome = done ? doneOutcomeForReply(reply) : outcomeForReply(reply);
            // A caller that does not care about the result may pass an empty completion; calling
            // it unchecked would throw.
            if (*shared) (*shared)(std::move(outcome.data), std::move(outcome.error));
        },
        [shared](const net::HttpTask*, const net::HttpError& error) {
            ApiLog::write(base::LogLine("网络请求失败"));
            auto outcome = outcomeForFailure(error);
            if (*shared) (*shared)(std::move(outcome.data), std::move(outcome.error));
        });
}

void KvrApi::getListData(long long type, KvrCompletion callback) {
    static constexpr std::array<const char*, 3> kSubjects = {"tip", "fashion", "hot"};
    // 0 gives "tip", 1 "fashion" and 2 "hot". Any other number, such as 3 or -1, sends an empty
    // subject instead of reading outside the array. The range is tested before the cast, because a
    // negative number would turn into a huge index.
    const char* subject = type >= 0 && type < 3 ? kSubjects[static_cast<std::size_t>(type)] : "";
    postUrl(urlFor("/subject/product_list"), {{"subject", subject}}, std::move(callback));
}

void KvrApi::getHomeListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/home/list"), base::Json::object(), std::move(callback));
}

void KvrApi::getHomeProductListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/home/product_list"), base::Json::object(), std::move(callback));
}

void KvrApi::getActivityListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/activity/list"), base::Json::object(), std::move(callback));
}

void KvrApi::getBrandListWithMerchantId(const base::Json& merchantId, long long gender, long long sortType,
                                        long long page, KvrCompletion callback) {
    (void)page;
    // Plain numbers have no absent state, so gender and sort_type are sent every time, 0 included,
    // while merchant_id is left out when null.
    base::Json parameters = {{"gender", gender}, {"sort_type", sortType}};
    putUnchanged(parameters, "merchant_id", merchantId);
    postUrl(urlFor("/merchant/product_list"), parameters, std::move(callback));
}

void KvrApi::getCartDetailListWithFirstRequest(const base::Json& firstRequest, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "first_request", firstRequest);
    postUrl(urlFor("/cart/detail"), parameters, std::move(callback));
}

void KvrApi::deleteCartWithItemIds(const base::Json& itemIds, bool cleanAll, KvrCompletion callback) {
    std::string joined;
    // Joins the ids with commas and none at the ends: [12, 15] becomes "12,15" and [12] becomes
    // "12". An empty array, or a value that is not an array, leaves the text empty.
    if (itemIds.is_array()) {
        for (std::size_t i = 0; i < itemIds.size(); ++i) {
            if (i > 0) joined += ',';
            joined += base::describe(itemIds[i]);
        }
    }
    // Both names are sent in every case, even when the joined text is empty.
    base::Json parameters = {{"cart_item_id", joined}, {"clean_all", cleanAll ? 1 : 0}};
    postUrl(urlFor("/cart/delete"), parameters, std::move(callback));
}

void KvrApi::addCartWithProductsJson(const base::Json& products, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    // Passed on as given, unlike the cart item below, which is turned into JSON text here. An
    // array or object is therefore written by APIClient in its own compact form.
    putUnchanged(parameters, "products", products);
    postUrl(urlFor("/cart/add"), parameters, std::move(callback));
}

void KvrApi::updateCartItemWithCartItemJson(const base::Json& cartItem, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putJsonText(parameters, "cart_item", cartItem);
    postUrl(urlFor("/cart/item_update"), parameters, std::move(callback));
}

void KvrApi::updateCartSelectWithCartItemsJson(const base::Json& cartItems, KvrCompletion callback) {
    // With nothing to select no request is made, but the completion still has to run. It is posted
    // to the main run loop instead of being called here, so the caller gets it after this method
    // has returned, in the same way as a network reply, with neither data nor error.
    if (cartItems.is_null()) {
        base::RunLoop::main().post([callback = std::move(callback)] {
            if (callback) callback(nullptr, std::nullopt);
        });
        // The completion has been moved into the posted block, so going on from here would send a
        // request without a usable one.
        return;
    }
    base::Json parameters = base::Json::object();
    putJsonText(parameters, "cart_items", cartItems);
    postUrl(urlFor("/cart/select_update"), parameters, std::move(callback));
}

void KvrApi::getGlassLensesListWithOptometryId(const base::Json& optometryId, const base::Json& merchantId,
                                               KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "optometry_id", optometryId);
    putUnchanged(parameters, "merchant_id", merchantId);
    postUrl(urlFor("/glass_lenses/list"), parameters, std::move(callback));
}

void KvrApi::createOrderWithAddressId(const base::Json& addressId, const base::Json& promotionCode,
                                      const base::Json& orderList, KvrCompletion callback) {
    // The address id is turned into an integer and is present in every request, whereas order_list
    // and promotion_code are left out when null. The order list travels as one JSON text, not as
    // separate parameters.
    base::Json parameters = {{"address_id", base::integerValue(addressId)}};
    putJsonText(parameters, "order_list", orderList);
    putUnchanged(parameters, "promotion_code", promotionCode);
    postUrl(urlFor("/order/create"), parameters, std::move(callback));
}

void KvrApi::payWithOrderId(const base::Json& orderId, const base::Json& orderNo, const base::Json& payType,
                            const base::Json& price, KvrCompletion callback) {
    // Set whatever the argument holds, since priceText always returns a text with two decimals;
    // the other three are passed on unchanged or left out. Sending a text also keeps the amount
    // out of floating-point formatting.
    base::Json parameters = {{"total_price", priceText(price)}};
    putUnchanged(parameters, "order_id", orderId);
    putUnchanged(parameters, "order_no", orderNo);
    putUnchanged(parameters, "pay_type", payType);
    // The server's payment route really is below a second "/api".
    postUrl(urlFor("/api/payment/pay"), parameters, std::move(callback));
}

void KvrApi::promotionCodeStatusWithPromotionCode(const base::Json& promotionCode, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "promotion_code", promotionCode);
    postUrl(urlFor("/promotion_code/status"), parameters, std::move(callback));
}

void KvrApi::sharePromotionStatusWithProductIds(const base::Json& productIds, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "product_ids", productIds);
    postUrl(urlFor("/share_promotion/status"), parameters, std::move(callback));
}

void KvrApi::getHomeSceneListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/scene/areas"), base::Json::object(), std::move(callback));
}

void KvrApi::getHomeSceneDetailWithSceneId(const base::Json& sceneId, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "scene_area_id", sceneId);
    postUrl(urlFor("/scene/area/detail"), parameters, std::move(callback));
}

void KvrApi::shareCreateSceneAreasWithTitle(const base::Json& title, const base::Json& imageUrl,
                                            const base::Json& sceneAreasId, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "title", title);
    putUnchanged(parameters, "img_url", imageUrl);
    putUnchanged(parameters, "scene_areas_id", sceneAreasId);
    postUrl(urlFor("/share/create/scene_areas"), parameters, std::move(callback));
}

void KvrApi::promotionCodeExchangeWithPromotionCode(const base::Json& promotionCode, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "promotion_code", promotionCode);
    postUrl(urlFor("/promotion_code/exchange"), parameters, std::move(callback));
}

void KvrApi::promotionCodeListWithMerchantId(const base::Json& merchantId, const base::Json& orderPrice,
                                             KvrCompletion callback) {
    // Each route has a version text of its own: "3.1.0" here and "3.0" in
    // createOrderNewWithCreateOrderNew. They are separate literals, so changing one leaves the
    // other as it is.
    base::Json parameters = {{"version", "3.1.0"}};
    putUnchanged(parameters, "merchant_id", merchantId);
    putUnchanged(parameters, "order_price", orderPrice);
    postUrl(urlFor("/promotion_code/listPromotion_merchant"), parameters, std::move(callback));
}

void KvrApi::sceneAreaCouponWithLoginFlag(const base::Json& loginFlag, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "login_flag", loginFlag);
    postUrl(urlFor("/scene/area/coupon"), parameters, std::move(callback));
}

void KvrApi::sceneAreaGetCouponWithURL(const base::Json& url, const base::Json& loginFlag, KvrCompletion callback) {
    (void)url;
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "login_flag", loginFlag);
    postUrl(urlFor("/scene/area/get_coupon"), parameters, std::move(callback));
}

void KvrApi::getHomeProductListWithKeyword(const base::Json& keyword, unsigned long long price,
                                           unsigned long long gender, unsigned long long type,
                                           unsigned long long glassframe, unsigned long long material, long long page,
                                           KvrCompletion callback) {
    std::string priceTier;
    // Translates the caller's choice into the wire text: 0 gives "39.9", 1 "69.9", 2 "99.9" and
    // 100 gives "0". Any other number, such as 3, leaves the text empty, and "price" is then sent
    // empty instead of being left out. Texts keep these amounts exactly as written here, with no
    // number formatting in between.
    switch (price) {
    case 0: priceTier = "39.9"; break;
    case 1: priceTier = "69.9"; break;
    case 2: priceTier = "99.9"; break;
    case 100: priceTier = "0"; break;
    default: break;
    }
    // page_count is fixed at 20 and the caller moves only page_num, so a screen that works out
    // positions from the page number has to count with the same 20.
    base::Json parameters = {{"price", priceTier}, {"gender", gender},     {"type", type},
                             {"glasses_frame", glassframe}, {"material", material}, {"page_num", page},
                             {"page_count", 20}};
    putUnchanged(parameters, "keyword", keyword);
    postUrl(urlFor("/home/product_price_list"), parameters, std::move(callback));
}

void KvrApi::getSearchWordsListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/home/search_words"), base::Json::object(), std::move(callback));
}

void KvrApi::addOptometryNewWithGlassInfo(const KVROptometry& glassInfo, KvrCompletion callback) {
    std::string name;
    // A name that is present is used as it is, even when empty; only a missing one is replaced by
    // the default below.
    if (glassInfo.name) {
        name = *glassInfo.name;
    } else {
        auto delegate = AppDelegate::appDelegate();
        // The delegate, the user and the nick name may each be missing. The default is then the
        // bare suffix "验光单"; with the nick name "abc" it is "abc验光单".
        auto user = delegate ? delegate->user() : nullptr;
        name = (user && user->nickName ? *user->nickName : std::string()) + "验光单";
    }
    // image_has and the optometry_image added below come from the same optional field, so they
    // agree: 1 together with the image text, or 0 without that key. The measurements are sent in
    // every case.
    base::Json parameters = {
        {"optometry_id", glassInfo.optometryId},
        {"name", name},
        {"image_has", glassInfo.optometryImage ? 1 : 0},
        {"left_sphere", glassInfo.leftDegree},
        {"right_sphere", glassInfo.rightDegree},
        {"left_cylinder", glassInfo.leftAstigmatism},
        {"right_cylinder", glassInfo.rightAstigmatism},
        {"pupil_distance", glassInfo.pd},
        {"left_axis", glassInfo.leftAxial},
        {"right_axis", glassInfo.rightAxial},
    };
    putOptionalText(parameters, "optometry_image", glassInfo.optometryImage);
    // Saving counts as done with code 1 alone, so a reply without "data" still reaches the caller
    // as a success.
    postDone(urlFor("/optometry/add_new"), parameters, std::move(callback));
}

// Does not go through post, because the picture needs a multipart body. As a result this method
// logs neither request nor reply, and the parameters follow APIClient's signed-in rule instead of
// its user rule. A refusal and a transport failure both reach the completion as an empty pair, so
// data is the only sign of success.
void KvrApi::uploadOptometryImage(const std::string& jpegData, KvrCompletion callback) {
    auto shared = std::make_shared<KvrCompletion>(std::move(callback));
    APIClient::sharedClient().requestPath(
        urlFor("/optometry/image/upload"), base::Json::object(),
        [&jpegData](std::vector<net::FilePart>& parts) {
            // Reads the caller's bytes by reference; they only have to last until requestPath
            // returns, provided that it runs this block before then.
            parts.push_back(net::FilePart{"optometry_image", "验光单.jpeg", "image/jpeg", jpegData});
        },
        [shared](const net::HttpTask*, const base::Json& reply) {
            auto outcome = uploadOutcomeForReply(reply);
            // The error is a fixed nullopt, which loses nothing, because uploadOutcomeForReply
            // never sets one.
            if (*shared) (*shared)(std::move(outcome.data), std::nullopt);
        },
        [shared](const net::HttpTask*, const net::HttpError&) {
            if (*shared) (*shared)(nullptr, std::nullopt);
        });
}

void KvrApi::getOptometryListNewCallback(KvrCompletion callback) {
    postUrl(urlFor("/optometry/list_new"), base::Json::object(), std::move(callback));
}

void KvrApi::getGlassLensesListNewWithProductId(const base::Json& productId, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "product_id", productId);
    postUrl(urlFor("/glass_lenses/list_new"), parameters, std::move(callback));
}

void KvrApi::createOrderNewWithCreateOrderNew(const KVRCreateOrderNew& order, KvrCompletion callback) {
    // Only the version is sent in every case. Each order field is an optional text, count
    // included, and a missing one leaves its name out, so nothing here insists on a field: what an
    // order must contain is for the caller and the server to settle.
    base::Json parameters = {{"version", "3.0"}};
    putOptionalText(parameters, "product_id", order.productId);
    putOptionalText(parameters, "size", order.size);
    putOptionalText(parameters, "color_id", order.colorId);
    putOptionalText(parameters, "color_name", order.colorName);
    putOptionalText(parameters, "count", order.count);
    putOptionalText(parameters, "glass_lens_id", order.glassLensId);
    putOptionalText(parameters, "optometry_id", order.optometryId);
    putOptionalText(parameters, "promotion_code", order.promotionCode);
    putOptionalText(parameters, "address_id", order.addressId);
    putOptionalText(parameters, "comment", order.comment);
    putOptionalText(parameters, "delivery_type_id", order.deliveryTypeId);
    postUrl(urlFor("/order/create_new"), parameters, std::move(callback));
}

void KvrApi::versionThree_getCartDetailListWithFirstRequest(const base::Json& firstRequest, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "first_request", firstRequest);
    postUrl(urlFor("/version_three/cart_detail"), parameters, std::move(callback));
}

void KvrApi::versionThree_updateCartWithCartItemId(const base::Json& cartItemId, const base::Json& count,
                                                   KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "cart_item_id", cartItemId);
    putUnchanged(parameters, "count", count);
    postUrl(urlFor("/version_three/cart_update"), parameters, std::move(callback));
}

void KvrApi::versionThree_updateSelectWithCartItem(const base::Json& cartItems, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    // Null cart items leave the key out and the request is still sent, whereas
    // updateCartSelectWithCartItemsJson answers such a call itself without any request.
    putJsonText(parameters, "cart_items", cartItems);
    postUrl(urlFor("/version_three/select_update"), parameters, std::move(callback));
}

void KvrApi::versionThree_deleteCartWithCartItemIds(const base::Json& cartItemIds, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    // The ids go out as the caller wrote them under "cart_item_ids"; deleteCartWithItemIds joins
    // an array itself and uses the key "cart_item_id".
    putUnchanged(parameters, "cart_item_ids", cartItemIds);
    postUrl(urlFor("/version_three/cart_delete"), parameters, std::move(callback));
}

void KvrApi::versionThree_ShareOrderDeliverWithProducts(const base::Json& products, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    // The same key as in sharePromotionStatusWithProductIds, but written as JSON text here and
    // passed on as given there.
    putJsonText(parameters, "product_ids", products);
    postUrl(urlFor("/version_three/share_order_deliver"), parameters, std::move(callback));
}

void KvrApi::versionThree_OrderShareWithCallback(KvrCompletion callback) {
    // Uses the done mapping, so a bare code 1 is reported as a success holding JSON null.
    postDone(urlFor("/version_three/order_share"), base::Json::object(), std::move(callback));
}

void KvrApi::versionThree_getThemeMoreListCallback(KvrCompletion callback) {
    postUrl(urlFor("/version_three/theme_more"), base::Json::object(), std::move(callback));
}

void KvrApi::versionThree_getThemeProductsWithThemeId(const base::Json& themeId, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "theme_id", themeId);
    postUrl(urlFor("/version_three/theme_products"), parameters, std::move(callback));
}

void KvrApi::shareThemeCreateWithThemeId(const base::Json& themeId, const base::Json& productId,
                                         KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "theme_id", themeId);
    putUnchanged(parameters, "product_id", productId);
    postDone(urlFor("/share/theme/create"), parameters, std::move(callback));
}

void KvrApi::getVerifyCodeCallback(ImageCompletion callback) {
    // A plain download, not an API call, but through the shared client, so that it keeps the shop requests'
    // deadline; bounded by the picture code's cap as it arrives, and read back through the same bound.
    auto shared = std::make_shared<ImageCompletion>(std::move(callback));
    const auto documents = base::sandbox::documents();
    const auto kept = documents / kVerifyCodeFileName;
    // The previous picture goes first, so that none is left under the kept name while the new one
    // is loading or after it has failed.
    base::PrivateFiles::remove(kept);
    // Each request downloads into a file of its own, so that its picture is never another request's, however their
    // replies cross; only the latest request's picture becomes the kept file (main thread only, as every call here).
    const std::uint64_t request = ++verifyCodeRequests_;
    // For request 3 this is the kept name with a dot in front and "-3" behind it, in the same
    // folder, so that turning it into the kept file is a plain rename.
    const auto own = documents / ("." + std::string(kVerifyCodeFileName) + "-" + std::to_string(request));
    APIClient::sharedClient().download(
        urlFor("/app/getVerifyCode"), own, net::DownloadLimits::kPictureCodeBytes,
        [this, shared, request, kept](const net::HttpTask&, const std::filesystem::path& savedFile) {
            // The picture comes from outside: decoded off the main thread, whatever its pixels cost.
            base::dispatch::background([this, shared, request, kept, savedFile] {
                // Off the main thread this block uses only its own copies and leaves the counter
                // alone.
                auto image = ui::Image::fromFile(savedFile, 1.0, net::DownloadLimits::kPictureCodeBytes);
                base::dispatch::onMain([this, shared, request, kept, savedFile, image = std::move(image)] {
                    // Compares this request's number with the latest one. If 4 and 5 are both
                    // under way, the reply to 4 finds the counter at 5 and removes its own file,
                    // whichever reply comes first, while 5 matches and becomes the kept file.
                    if (request == verifyCodeRequests_) {
                        base::PrivateFiles::rename(savedFile, kept);
                    } else {
                        base::PrivateFiles::remove(savedFile);
                    }
                    // Runs for an overtaken request too, with the picture decoded from that
                    // request's own file, so every caller gets an answer. The file has been
                    // renamed or removed by now, so the completion has to use the image or the
                    // kept file, not the download path.
                    if (*shared) (*shared)(image, std::nullopt);
                });
            });
        },
        [shared](const net::HttpTask&, const net::HttpError&) {
            // The transport error is not passed on: the caller sees neither picture nor error, and
            // the earlier kept file is already gone.
            if (*shared) (*shared)(nullptr, std::nullopt);
        });
}

void KvrApi::getMineOrderBadgeWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/order/order_count"), base::Json::object(), std::move(callback));
}

void KvrApi::getMineOrderWaitPaymentListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/order/unpay_list"), base::Json::object(), std::move(callback));
}

void KvrApi::getMineOrderWaitReceiveListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/order/no_receipt_list"), base::Json::object(), std::move(callback));
}

void KvrApi::getMineOrderDetailWithOrderNo(const base::Json& orderNo, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "order_no", orderNo);
    postUrl(urlFor("/order/detail"), parameters, std::move(callback));
}

void KvrApi::getMineOrderCancelWithOrderNo(const base::Json& orderNo, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "order_no", orderNo);
    // A cancellation is complete with code 1 alone, so a reply without "data" must not look like a
    // refusal; the order detail above does need its data and uses postUrl.
    postDone(urlFor("/order/order_cancel"), parameters, std::move(callback));
}

void KvrApi::getLogisticListWithOrderNo(const base::Json& orderNo, KvrCompletion callback) {
    base::Json parameters = base::Json::object();
    putUnchanged(parameters, "order_no", orderNo);
    postUrl(urlFor("/logistic/logistic_list"), parameters, std::move(callback));
}

void KvrApi::getHotSearchWordsListWithCallback(KvrCompletion callback) {
    postUrl(urlFor("/keyword/search_words"), base::Json::object(), std::move(callback));
}

void KvrApi::getKeywordSearchWordsListWithKeyword(const base::Json& keyword, unsigned long long sortType,
                                                  const base::Json& pageIndex, KvrCompletion callback) {
    // The paging names belong to the route: page_index and page_size here, page_num and page_count
    // in getHomeProductListWithKeyword. The page size is fixed at 20, and a null page index leaves
    // its name out.
    base::Json parameters = {{"type", "1"}, {"sort_type", sortType}, {"page_size", 20}};
    putUnchanged(parameters, "keyword", keyword);
    putUnchanged(parameters, "page_index", pageIndex);
    postUrl(urlFor("/keyword/search_words_result"), parameters, std::move(callback));
}

void KvrApi::getFilterProductListWithFilterParameter(const base::Json& filterParameter, KvrCompletion callback) {
    // Pairs of the name sent and the name looked up in the caller's object; "goods_type", for
    // instance, is read from "goodsKinds". An entry of the caller's that is not listed is not
    // sent. The count is part of the type: taking out a row without lowering it would leave a pair
    // of null pointers for the loop to read.
    static constexpr std::array<std::pair<const char*, const char*>, 5> kKeys = {{
        {"gender", "gender"},
        {"color", "color"},
        {"frame_type", "frameType"},
        {"frame_material", "frameMaterial"},
        {"goods_type", "goodsKinds"},
    }};
    base::Json parameters = base::Json::object();
    for (const auto& [wireKey, argumentKey] : kKeys) {
        // Skips filters that are not chosen: {"frameType": 2, "color": null} sends frame_type = 2
        // and nothing else. The pointer leads into the caller's object, and the value is copied
        // before that object can go away.
        if (const base::Json* value = base::objectForKeyNotNull(filterParameter, argumentKey))
            parameters[wireKey] = *value;
    }
    postUrl(urlFor("/filter/product_list"), parameters, std::move(callback));
}
