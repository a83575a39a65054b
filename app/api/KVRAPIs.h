#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/api/KvrError.h"
#include "platform/base/Json.h"
#include "platform/net/HttpError.h"

namespace ui {
class Image;
}

// The newer endpoint facade: each method posts the caller's parameters unchanged to its path (appended to the
// base URL text) and maps the reply with one of three handlers, calling the completion once on the main run loop:
// - postUrl:  code 1 gives (the reply's "data" as received, none); any other code (none, none);
//   the posts that only say whether something was done (a review, an application, a waybill, a share report, a
//   coupon taken, an item added to the cart) give a null value for a code-1 reply without "data", so that their
//   callers see the success: every code-1 reply of theirs brings data, if only null;
// - postUrl2: code 1 gives (the reply's "code" value, none); any other code (none, none);
// - postUrl3: code 1 gives ("data", none); any other code ({"message": the reply's message, "codes": the code as
//   decimal text}, none), a key whose value is absent left out;
// and for every handler no usable reply gives (none, KvrError::Transport).
class KVRAPIs {
public:
    static KVRAPIs& sharedKVRAPIs();

    void postUrl(const std::string& url, const base::Json& parameters, KvrCompletion callback);
    void postUrl2(const std::string& url, const base::Json& parameters, KvrCompletion callback);
    void postUrl3(const std::string& url, const base::Json& parameters, KvrCompletion callback);

    // The three reply mappings, exposed so that they can be checked on their own.
    static KvrOutcome outcomeForReply(const base::Json& reply);
    // The mapping of the posts that only say whether something was done: a null value for a missing "data".
    static KvrOutcome doneOutcomeForReply(const base::Json& reply);
    static KvrOutcome outcome2ForReply(const base::Json& reply);
    static KvrOutcome outcome3ForReply(const base::Json& reply);
    static KvrOutcome outcomeForFailure(const net::HttpError& error);

    // 10 online payment, 20 WeChat Pay, 30 Alipay; "" otherwise.
    static std::string p_getPayStyleStringWithPayStyle(long long payStyle);
    // 0, 10, 20, 30, 40 and 100; "" otherwise.
    static std::string p_getOrderStateStringWithOrderState(long long orderState);

    void getTryliveProdoctsWithParameters(const base::Json& parameters, KvrCompletion block);
    void getTryliveArraysWithParameters(const base::Json& parameters, KvrCompletion block);
    void getFavoriteCountWithParameters(const base::Json& parameters, KvrCompletion block);
    void getFavoriteUpdateWithParameters(const base::Json& parameters, KvrCompletion block);
    void getGoodsDetailsWithParameters(const base::Json& parameters, KvrCompletion block);
    void getBuyNowPriceWithParameters(const base::Json& parameters, KvrCompletion block);
    void addCartWithProductsJson(const base::Json& parameters, KvrCompletion callback);
    void BuyNowWithProductsJson(const base::Json& parameters, KvrCompletion callback);
    void getGlassShareDataWithParameters(const base::Json& parameters, KvrCompletion block);
    void getSendCodeWithParameters(const base::Json& parameters, KvrCompletion block);
    void getSendSoundCodeWithParameters(const base::Json& parameters, KvrCompletion block);
    void getVerifyCodeWithParameters(const base::Json& parameters, KvrCompletion block);
    void bingingWeXinWithParameters(const base::Json& parameters, KvrCompletion block);
    void weXinBingingNumWithParameters(const base::Json& parameters, KvrCompletion block);
    void getBrowsingHistoryWithParameters(const base::Json& parameters, KvrCompletion block);
    void getSimilarWithParameters(const base::Json& parameters, KvrCompletion block);
    void getProCommentWithParameters(const base::Json& parameters, KvrCompletion block);
    void uploadProCommentWithParameters(const base::Json& parameters, KvrCompletion block);
    void getGlassLensesListNewWithParameters(const base::Json& parameters, KvrCompletion block);
    void getHomeDecWithParameters(const base::Json& parameters, KvrCompletion block);
    void getMerchandiseListWithParameters(const base::Json& parameters, KvrCompletion block);
    void getSpikerListWithParameters(const base::Json& parameters, KvrCompletion block);
    void getCouponListWithParameters(const base::Json& parameters, KvrCompletion block);
    void getCouponReceiveWithParameters(const base::Json& parameters, KvrCompletion block);
    void getOrderWaiteReceivedWithParameters(const base::Json& parameters, KvrCompletion block);
    void getOrderWaitcommentedWithParameters(const base::Json& parameters, KvrCompletion block);
    void getCommentDetailWithParameters(const base::Json& parameters, KvrCompletion block);
    void getWaitReceivedSharedWithParameters(const base::Json& parameters, KvrCompletion block);
    void sendCommentAddWithParameters(const base::Json& parameters, KvrCompletion block);
    void customerServiceAllProductWithParameters(const base::Json& parameters, KvrCompletion block);
    void customerServiceAllProgressWithParameters(const base::Json& parameters, KvrCompletion block);
    void customerServiceSpalyWithParameters(const base::Json& parameters, KvrCompletion block);
    void serviceProgressDetailWithParameters(const base::Json& parameters, KvrCompletion block);
    void afterSalesUploadServiceNoWithParameters(const base::Json& parameters, KvrCompletion block);
    void sendOrderShareSuccessWithParameters(const base::Json& parameters, KvrCompletion block);

    // Multipart upload of a trial-on screenshot (JPEG at full quality) with `products` set to the share value,
    // to the relative path "share/create/trylive"; the reply and any failure are ignored.
    void getTryLiveShareDataWithImage(const std::shared_ptr<ui::Image>& image, const base::Json& shareJson);

private:
    KVRAPIs() = default;
    enum class Handler { Data, Done, Code, MessageAndCode };
    void send(Handler handler, const std::string& url, const base::Json& parameters, KvrCompletion callback);
    void post(Handler handler, std::string_view path, const base::Json& parameters, KvrCompletion callback);
};
