#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/api/KvrError.h"
#include "platform/base/Json.h"
#include "platform/net/HttpError.h"

class KVRCreateOrderNew;
class KVROptometry;

namespace ui {
class Image;
}

// The older endpoint facade: one method per server call, each building its own parameters and reporting through
// one completion (data, error), called once on the main run loop:
// - code 1: (the reply's "data" as received, a JSON null as a null value; no error);
// - code 1001 and above: (no data; KvrError::ServerMessage with the reply's "message"; no error at all when the
//   reply has no message);
// - any other code, a missing code or a reply that is not an object: (no data; KvrError::Empty);
// - no usable reply: (no data; KvrError::Transport).
// Arguments passed "unchanged" are JSON texts or numbers sent as given; a null argument leaves its key out.
// Every path is appended to the base URL text (so "/api/payment/pay" reaches /api/api/payment/pay).
class KvrApi {
public:
    using ImageCompletion = std::function<void(std::shared_ptr<ui::Image> image, std::optional<KvrError> error)>;

    // The one name the captcha picture is kept under in the documents folder, whatever name the shop suggests (the
    // name its address would give): a name from outside never chooses a path beside the app's own files.
    static constexpr const char* kVerifyCodeFileName = "getVerifyCode";

    static KvrApi& sharedKvrApi();

    // The common path of almost every method.
    void postUrl(const std::string& url, const base::Json& parameters, KvrCompletion callback);

    // The reply mappings, exposed so that they can be checked on their own.
    static KvrOutcome outcomeForReply(const base::Json& reply);
    // The mapping of the posts that only say whether something was done (a prescription saved, an order share
    // reported, a theme share created, an order cancelled): as above, but a code-1 reply without "data" gives a null value, so that
    // every code-1 reply of theirs brings data and their callers see the success.
    static KvrOutcome doneOutcomeForReply(const base::Json& reply);
    static KvrOutcome outcomeForFailure(const net::HttpError& error);
    // The prescription-photo upload's own mapping: code 1 gives ("data", none), anything else (none, none).
    static KvrOutcome uploadOutcomeForReply(const base::Json& reply);

    // Pretty-printed JSON text of an object or array.
    static std::string dictionaryToJson(const base::Json& value);
    // The parsed text; nothing when it is not valid JSON.
    static std::optional<base::Json> dictionaryWithJsonString(std::string_view text);
    // Reachability of the shop's outside host (a build setting): 0 not reachable, 1 over the mobile network,
    // 2 over Wi-Fi. Looks the host up synchronously.
    static int GetCurrntNetState();
    // The text sent as `total_price`: the price (a decimal text or a number) exact to the fen, with two decimals;
    // "0.00" when it is no amount.
    static std::string priceText(const base::Json& price);
    static std::string urlFor(std::string_view path);

    void getListData(long long type, KvrCompletion callback);
    void getHomeListWithCallback(KvrCompletion callback);
    void getHomeProductListWithCallback(KvrCompletion callback);
    void getActivityListWithCallback(KvrCompletion callback);
    // The page is not sent (the server pages this list itself).
    void getBrandListWithMerchantId(const base::Json& merchantId, long long gender, long long sortType, long long page,
                                    KvrCompletion callback);
    void getCartDetailListWithFirstRequest(const base::Json& firstRequest, KvrCompletion callback);
    // The ids (an array of texts or numbers) are sent joined with ",".
    void deleteCartWithItemIds(const base::Json& itemIds, bool cleanAll, KvrCompletion callback);
    void addCartWithProductsJson(const base::Json& products, KvrCompletion callback);
    void updateCartItemWithCartItemJson(const base::Json& cartItem, KvrCompletion callback);
    // A null argument completes with (none, none) without a request.
    void updateCartSelectWithCartItemsJson(const base::Json& cartItems, KvrCompletion callback);
    void getGlassLensesListWithOptometryId(const base::Json& optometryId, const base::Json& merchantId,
                                           KvrCompletion callback);
    void createOrderWithAddressId(const base::Json& addressId, const base::Json& promotionCode,
                                  const base::Json& orderList, KvrCompletion callback);
    void payWithOrderId(const base::Json& orderId, const base::Json& orderNo, const base::Json& payType,
                        const base::Json& price, KvrCompletion callback);
    void promotionCodeStatusWithPromotionCode(const base::Json& promotionCode, KvrCompletion callback);
    void sharePromotionStatusWithProductIds(const base::Json& productIds, KvrCompletion callback);
    void getHomeSceneListWithCallback(KvrCompletion callback);
    void getHomeSceneDetailWithSceneId(const base::Json& sceneId, KvrCompletion callback);
    void shareCreateSceneAreasWithTitle(const base::Json& title, const base::Json& imageUrl,
                                        const base::Json& sceneAreasId, KvrCompletion callback);
    void promotionCodeExchangeWithPromotionCode(const base::Json& promotionCode, KvrCompletion callback);
    void promotionCodeListWithMerchantId(const base::Json& merchantId, const base::Json& orderPrice,
                                         KvrCompletion callback);
    void sceneAreaCouponWithLoginFlag(const base::Json& loginFlag, KvrCompletion callback);
    // The URL is not sent.
    void sceneAreaGetCouponWithURL(const base::Json& url, const base::Json& loginFlag, KvrCompletion callback);
    void getHomeProductListWithKeyword(const base::Json& keyword, unsigned long long price, unsigned long long gender,
                                       unsigned long long type, unsigned long long glassframe,
                                       unsigned long long material, long long page, KvrCompletion callback);
    void getSearchWordsListWithCallback(KvrCompletion callback);
    void addOptometryNewWithGlassInfo(const KVROptometry& glassInfo, KvrCompletion callback);
    // Multipart upload of JPEG bytes; every failure reaches the caller as (none, none).
    void uploadOptometryImage(const std::string& jpegData, KvrCompletion callback);
    void getOptometryListNewCallback(KvrCompletion callback);
    void getGlassLensesListNewWithProductId(const base::Json& productId, KvrCompletion callback);
    void createOrderNewWithCreateOrderNew(const KVRCreateOrderNew& order, KvrCompletion callback);
    void versionThree_getCartDetailListWithFirstRequest(const base::Json& firstRequest, KvrCompletion callback);
    void versionThree_updateCartWithCartItemId(const base::Json& cartItemId, const base::Json& count,
                                               KvrCompletion callback);
    void versionThree_updateSelectWithCartItem(const base::Json& cartItems, KvrCompletion callback);
    void versionThree_deleteCartWithCartItemIds(const base::Json& cartItemIds, KvrCompletion callback);
    void versionThree_ShareOrderDeliverWithProducts(const base::Json& products, KvrCompletion callback);
    void versionThree_OrderShareWithCallback(KvrCompletion callback);
    void versionThree_getThemeMoreListCallback(KvrCompletion callback);
    void versionThree_getThemeProductsWithThemeId(const base::Json& themeId, KvrCompletion callback);
    void shareThemeCreateWithThemeId(const base::Json& themeId, const base::Json& productId, KvrCompletion callback);
    // Plain GET of the captcha picture (no common parameters, no signature), kept in the documents folder as
    // kVerifyCodeFileName, an earlier one removed first; (the picture or none, none): a failed download is not
    // passed on. Each call gets its own request's picture; when calls overlap, the latest call's picture is kept.
    void getVerifyCodeCallback(ImageCompletion callback);
    void getMineOrderBadgeWithCallback(KvrCompletion callback);
    void getMineOrderWaitPaymentListWithCallback(KvrCompletion callback);
    void getMineOrderWaitReceiveListWithCallback(KvrCompletion callback);
    void getMineOrderDetailWithOrderNo(const base::Json& orderNo, KvrCompletion callback);
    void getMineOrderCancelWithOrderNo(const base::Json& orderNo, KvrCompletion callback);
    void getLogisticListWithOrderNo(const base::Json& orderNo, KvrCompletion callback);
    void getHotSearchWordsListWithCallback(KvrCompletion callback);
    void getKeywordSearchWordsListWithKeyword(const base::Json& keyword, unsigned long long sortType,
                                              const base::Json& pageIndex, KvrCompletion callback);
    // Sends `gender`, `color`, `frame_type`, `frame_material` and `goods_type` from the argument's "gender",
    // "color", "frameType", "frameMaterial" and "goodsKinds"; nothing else of it.
    void getFilterProductListWithFilterParameter(const base::Json& filterParameter, KvrCompletion callback);

private:
    KvrApi() = default;
    // The latest picture code asked for, counted on the main thread.
    std::uint64_t verifyCodeRequests_ = 0;
    // postUrl for the posts that only say whether something was done (doneOutcomeForReply).
    void postDone(const std::string& url, const base::Json& parameters, KvrCompletion callback);
    void post(const std::string& url, const base::Json& parameters, KvrCompletion callback, bool done);
};
