// The two endpoint facades: every method's path and form fields against the loopback shop server (with the
// server's signature check passing on every row), and the facades' reply mappings.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/api/KVRAPIs.h"
#include "app/api/records/KVRCreateOrderNew.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/KvrApi.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Sandbox.h"
#include "platform/ui/Image.h"
#include "tests/api/ApiClientTestSupport.h"

namespace {

using apitest::ApiClientTest;
using apitest::Received;
using base::Json;
using Fields = std::map<std::string, std::string>;

const std::vector<std::string> kCommonFields = {"access_token", "device_id", "platform_name", "secret_kvr"};

// The fields a request carried besides the common ones.
Fields ownFields(const testing::RecordedRequest& request) {
    Fields own = request.form;
    for (const auto& name : kCommonFields) own.erase(name);
    return own;
}

KVROptometry prescription() {
    KVROptometry glass;
    glass.optometryId = 31;
    glass.name = "近视";
    glass.optometryImage = "http://img.example/o.jpg";
    glass.leftDegree = -2.75;
    glass.rightDegree = -3.0;
    glass.leftAstigmatism = -0.5;
    glass.rightAstigmatism = 0.0;
    glass.pd = 62;
    glass.leftAxial = 180;
    glass.rightAxial = 90;
    return glass;
}

struct KvrApiRow {
    const char* method;
    std::function<void(KvrApi&, KvrCompletion)> call;
    std::string path; // below the API prefix
    Fields fields;
    bool multipart = false;
};

std::vector<KvrApiRow> kvrApiRows() {
    auto order = KVRCreateOrderNew::init();
    order->productId = "101";
    order->colorName = "玳瑁";
    order->comment = "快点发货 & 谢谢";
    return {
        {"getListData", [](KvrApi& a, KvrCompletion c) { a.getListData(1, c); }, "subject/product_list",
         {{"subject", "fashion"}}},
        {"getHomeListWithCallback", [](KvrApi& a, KvrCompletion c) { a.getHomeListWithCallback(c); }, "home/list", {}},
        {"getHomeProductListWithCallback", [](KvrApi& a, KvrCompletion c) { a.getHomeProductListWithCallback(c); },
         "home/product_list", {}},
        {"getActivityListWithCallback", [](KvrApi& a, KvrCompletion c) { a.getActivityListWithCallback(c); },
         "activity/list", {}},
        {"getBrandListWithMerchantId",
         [](KvrApi& a, KvrCompletion c) { a.getBrandListWithMerchantId("m1", 1, 2, 9, c); }, "merchant/product_list",
         {{"merchant_id", "m1"}, {"gender", "1"}, {"sort_type", "2"}}},
        {"getCartDetailListWithFirstRequest",
         [](KvrApi& a, KvrCompletion c) { a.getCartDetailListWithFirstRequest(1, c); }, "cart/detail",
         {{"first_request", "1"}}},
        {"deleteCartWithItemIds",
         [](KvrApi& a, KvrCompletion c) { a.deleteCartWithItemIds(Json::array({"11", 12}), true, c); }, "cart/delete",
         {{"cart_item_id", "11,12"}, {"clean_all", "1"}}},
        {"addCartWithProductsJson",
         [](KvrApi& a, KvrCompletion c) { a.addCartWithProductsJson(R"([{"product_id":1}])", c); }, "cart/add",
         {{"products", R"([{"product_id":1}])"}}},
        {"updateCartItemWithCartItemJson",
         [](KvrApi& a, KvrCompletion c) { a.updateCartItemWithCartItemJson({{"id", 3}}, c); }, "cart/item_update",
         {{"cart_item", "{\n  \"id\": 3\n}"}}},
        {"updateCartSelectWithCartItemsJson",
         [](KvrApi& a, KvrCompletion c) { a.updateCartSelectWithCartItemsJson(Json::array({1}), c); },
         "cart/select_update", {{"cart_items", "[\n  1\n]"}}},
        {"getGlassLensesListWithOptometryId",
         [](KvrApi& a, KvrCompletion c) { a.getGlassLensesListWithOptometryId(5, "m2", c); }, "glass_lenses/list",
         {{"optometry_id", "5"}, {"merchant_id", "m2"}}},
        {"createOrderWithAddressId",
         [](KvrApi& a, KvrCompletion c) { a.createOrderWithAddressId("77abc", "PROMO", Json::array({2}), c); },
         "order/create", {{"address_id", "77"}, {"promotion_code", "PROMO"}, {"order_list", "[\n  2\n]"}}},
        {"payWithOrderId", [](KvrApi& a, KvrCompletion c) { a.payWithOrderId(9, "NO1", 20, "12.5", c); },
         "api/payment/pay", {{"order_id", "9"}, {"order_no", "NO1"}, {"pay_type", "20"}, {"total_price", "12.50"}}},
        {"promotionCodeStatusWithPromotionCode",
         [](KvrApi& a, KvrCompletion c) { a.promotionCodeStatusWithPromotionCode("P1", c); },
         "promotion_code/status", {{"promotion_code", "P1"}}},
        {"sharePromotionStatusWithProductIds",
         [](KvrApi& a, KvrCompletion c) { a.sharePromotionStatusWithProductIds("1,2", c); },
         "share_promotion/status", {{"product_ids", "1,2"}}},
        {"getHomeSceneListWithCallback", [](KvrApi& a, KvrCompletion c) { a.getHomeSceneListWithCallback(c); },
         "scene/areas", {}},
        {"getHomeSceneDetailWithSceneId", [](KvrApi& a, KvrCompletion c) { a.getHomeSceneDetailWithSceneId(4, c); },
         "scene/area/detail", {{"scene_area_id", "4"}}},
        {"shareCreateSceneAreasWithTitle",
         [](KvrApi& a, KvrCompletion c) { a.shareCreateSceneAreasWithTitle("标题", "http://i/x.png", 6, c); },
         "share/create/scene_areas", {{"title", "标题"}, {"img_url", "http://i/x.png"}, {"scene_areas_id", "6"}}},
        {"promotionCodeExchangeWithPromotionCode",
         [](KvrApi& a, KvrCompletion c) { a.promotionCodeExchangeWithPromotionCode("P2", c); },
         "promotion_code/exchange", {{"promotion_code", "P2"}}},
        {"promotionCodeListWithMerchantId",
         [](KvrApi& a, KvrCompletion c) { a.promotionCodeListWithMerchantId("m3", "99.5", c); },
         "promotion_code/listPromotion_merchant",
         {{"merchant_id", "m3"}, {"version", "3.1.0"}, {"order_price", "99.5"}}},
        {"sceneAreaCouponWithLoginFlag", [](KvrApi& a, KvrCompletion c) { a.sceneAreaCouponWithLoginFlag(1, c); },
         "scene/area/coupon", {{"login_flag", "1"}}},
        {"sceneAreaGetCouponWithURL",
         [](KvrApi& a, KvrCompletion c) { a.sceneAreaGetCouponWithURL("http://x/c", 0, c); },
         "scene/area/get_coupon", {{"login_flag", "0"}}},
        {"getHomeProductListWithKeyword",
         [](KvrApi& a, KvrCompletion c) { a.getHomeProductListWithKeyword("镜", 100, 1, 2, 3, 4, 2, c); },
         "home/product_price_list",
         {{"keyword", "镜"}, {"price", "0"}, {"gender", "1"}, {"type", "2"}, {"glasses_frame", "3"},
          {"material", "4"}, {"page_num", "2"}, {"page_count", "20"}}},
        {"getSearchWordsListWithCallback", [](KvrApi& a, KvrCompletion c) { a.getSearchWordsListWithCallback(c); },
         "home/search_words", {}},
        {"addOptometryNewWithGlassInfo",
         [](KvrApi& a, KvrCompletion c) { a.addOptometryNewWithGlassInfo(prescription(), c); }, "optometry/add_new",
         {{"optometry_id", "31"}, {"name", "近视"}, {"image_has", "1"}, {"optometry_image", "http://img.example/o.jpg"},
          {"left_sphere", "-2.75"}, {"right_sphere", "-3"}, {"left_cylinder", "-0.5"}, {"right_cylinder", "0"},
          {"pupil_distance", "62"}, {"left_axis", "180"}, {"right_axis", "90"}}},
        {"uploadOptometryImage", [](KvrApi& a, KvrCompletion c) { a.uploadOptometryImage("\xFF\xD8jpeg", c); },
         "optometry/image/upload", {}, true},
        {"getOptometryListNewCallback", [](KvrApi& a, KvrCompletion c) { a.getOptometryListNewCallback(c); },
         "optometry/list_new", {}},
        {"getGlassLensesListNewWithProductId",
         [](KvrApi& a, KvrCompletion c) { a.getGlassLensesListNewWithProductId(8, c); }, "glass_lenses/list_new",
         {{"product_id", "8"}}},
        {"createOrderNewWithCreateOrderNew",
         [order](KvrApi& a, KvrCompletion c) { a.createOrderNewWithCreateOrderNew(*order, c); }, "order/create_new",
         {{"product_id", "101"}, {"size", "0"}, {"color_id", "0"}, {"color_name", "玳瑁"}, {"count", "0"},
          {"glass_lens_id", "0"}, {"optometry_id", "0"}, {"promotion_code", "0"}, {"address_id", "0"},
          {"comment", "快点发货 & 谢谢"}, {"delivery_type_id", "0"}, {"version", "3.0"}}},
        {"versionThree_getCartDetailListWithFirstRequest",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_getCartDetailListWithFirstRequest(0, c); },
         "version_three/cart_detail", {{"first_request", "0"}}},
        {"versionThree_updateCartWithCartItemId",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_updateCartWithCartItemId(3, "2", c); },
         "version_three/cart_update", {{"cart_item_id", "3"}, {"count", "2"}}},
        {"versionThree_updateSelectWithCartItem",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_updateSelectWithCartItem(Json::array({3}), c); },
         "version_three/select_update", {{"cart_items", "[\n  3\n]"}}},
        {"versionThree_deleteCartWithCartItemIds",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_deleteCartWithCartItemIds("3,4", c); },
         "version_three/cart_delete", {{"cart_item_ids", "3,4"}}},
        {"versionThree_ShareOrderDeliverWithProducts",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_ShareOrderDeliverWithProducts(Json::array({1, 2}), c); },
         "version_three/share_order_deliver", {{"product_ids", "[\n  1,\n  2\n]"}}},
        {"versionThree_OrderShareWithCallback",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_OrderShareWithCallback(c); }, "version_three/order_share",
         {}},
        {"versionThree_getThemeMoreListCallback",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_getThemeMoreListCallback(c); }, "version_three/theme_more",
         {}},
        {"versionThree_getThemeProductsWithThemeId",
         [](KvrApi& a, KvrCompletion c) { a.versionThree_getThemeProductsWithThemeId(5, c); },
         "version_three/theme_products", {{"theme_id", "5"}}},
        {"shareThemeCreateWithThemeId", [](KvrApi& a, KvrCompletion c) { a.shareThemeCreateWithThemeId(5, 6, c); },
         "share/theme/create", {{"theme_id", "5"}, {"product_id", "6"}}},
        {"getMineOrderBadgeWithCallback", [](KvrApi& a, KvrCompletion c) { a.getMineOrderBadgeWithCallback(c); },
         "order/order_count", {}},
        {"getMineOrderWaitPaymentListWithCallback",
         [](KvrApi& a, KvrCompletion c) { a.getMineOrderWaitPaymentListWithCallback(c); }, "order/unpay_list", {}},
        {"getMineOrderWaitReceiveListWithCallback",
         [](KvrApi& a, KvrCompletion c) { a.getMineOrderWaitReceiveListWithCallback(c); }, "order/no_receipt_list",
         {}},
        {"getMineOrderDetailWithOrderNo",
         [](KvrApi& a, KvrCompletion c) { a.getMineOrderDetailWithOrderNo("NO2", c); }, "order/detail",
         {{"order_no", "NO2"}}},
        {"getMineOrderCancelWithOrderNo",
         [](KvrApi& a, KvrCompletion c) { a.getMineOrderCancelWithOrderNo("NO3", c); }, "order/order_cancel",
         {{"order_no", "NO3"}}},
        {"getLogisticListWithOrderNo", [](KvrApi& a, KvrCompletion c) { a.getLogisticListWithOrderNo("NO4", c); },
         "logistic/logistic_list", {{"order_no", "NO4"}}},
        {"getHotSearchWordsListWithCallback",
         [](KvrApi& a, KvrCompletion c) { a.getHotSearchWordsListWithCallback(c); }, "keyword/search_words", {}},
        {"getKeywordSearchWordsListWithKeyword",
         [](KvrApi& a, KvrCompletion c) { a.getKeywordSearchWordsListWithKeyword("框", 2, 3, c); },
         "keyword/search_words_result",
         {{"keyword", "框"}, {"type", "1"}, {"sort_type", "2"}, {"page_size", "20"}, {"page_index", "3"}}},
        {"getFilterProductListWithFilterParameter",
         [](KvrApi& a, KvrCompletion c) {
             a.getFilterProductListWithFilterParameter({{"gender", 1}, {"color", "red"}, {"frameType", 2},
                                                        {"frameMaterial", 3}, {"goodsKinds", 4}, {"frame_type", 9},
                                                        {"other", 1}},
                                                       c);
         },
         "filter/product_list",
         {{"gender", "1"}, {"color", "red"}, {"frame_type", "2"}, {"frame_material", "3"}, {"goods_type", "4"}}},
    };
}

class FacadeTest : public ApiClientTest {};

TEST_F(FacadeTest, EveryKvrApiMethodPostsItsPathAndFields) {
    for (const auto& row : kvrApiRows()) {
        SCOPED_TRACE(row.method);
        server.clearRequests();
        server.replyJson(row.path, {{"row", row.method}});
        Received received;
        row.call(KvrApi::sharedKvrApi(), received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        EXPECT_EQ(received.calls, 1);
        ASSERT_TRUE(received.data);
        EXPECT_EQ(*received.data, Json({{"row", row.method}}));
        EXPECT_FALSE(received.error);

        auto request = server.lastRequest(row.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->fullPath, "/api/" + row.path);
        EXPECT_EQ(request->isMultipart(), row.multipart);
        EXPECT_EQ(ownFields(*request), row.fields);
        for (const auto& name : kCommonFields) EXPECT_TRUE(request->field(name)) << name;
        EXPECT_EQ(request->signature, testing::SignatureVerdict::Valid);
    }
    EXPECT_EQ(server.badSignatureCount(), 0u);
}

struct KvrApisRow {
    void (KVRAPIs::*method)(const Json&, KvrCompletion);
    const char* name;
    std::string path;
    enum Handler { Data, Code, MessageAndCode } handler = Data;
};

std::vector<KvrApisRow> kvrApisRows() {
    return {
        {&KVRAPIs::getTryliveProdoctsWithParameters, "getTryliveProdocts", "product/trylive2"},
        {&KVRAPIs::getTryliveArraysWithParameters, "getTryliveArrays", "product/trylive"},
        {&KVRAPIs::getFavoriteCountWithParameters, "getFavoriteCount", "favorite/count"},
        {&KVRAPIs::getFavoriteUpdateWithParameters, "getFavoriteUpdate", "favorite/update"},
        {&KVRAPIs::getGoodsDetailsWithParameters, "getGoodsDetails", "product/detail_new"},
        {&KVRAPIs::getBuyNowPriceWithParameters, "getBuyNowPrice", "version_three/discount_price"},
        {&KVRAPIs::addCartWithProductsJson, "addCartWithProductsJson", "version_three/cart_add"},
        {&KVRAPIs::BuyNowWithProductsJson, "BuyNowWithProductsJson", "cart/buy_now"},
        {&KVRAPIs::getGlassShareDataWithParameters, "getGlassShareData", "share/create/product"},
        {&KVRAPIs::getSendCodeWithParameters, "getSendCode", "user/send_code", KvrApisRow::Code},
        {&KVRAPIs::getSendSoundCodeWithParameters, "getSendSoundCode", "user/send_code_sound", KvrApisRow::Code},
        {&KVRAPIs::getVerifyCodeWithParameters, "getVerifyCode", "user/verify_code", KvrApisRow::MessageAndCode},
        {&KVRAPIs::bingingWeXinWithParameters, "bingingWeXin", "user/verify_code_weixin"},
        {&KVRAPIs::weXinBingingNumWithParameters, "weXinBingingNum", "user/bound_mobile_weixin"},
        {&KVRAPIs::getBrowsingHistoryWithParameters, "getBrowsingHistory", "product/product_history"},
        {&KVRAPIs::getSimilarWithParameters, "getSimilar", "product/similar_list"},
        {&KVRAPIs::getProCommentWithParameters, "getProComment", "comment/list"},
        {&KVRAPIs::uploadProCommentWithParameters, "uploadProComment", "comment/comment_add"},
        {&KVRAPIs::getGlassLensesListNewWithParameters, "getGlassLensesListNew", "glass_lenses/list_new"},
        {&KVRAPIs::getHomeDecWithParameters, "getHomeDec", "version_three/home"},
        {&KVRAPIs::getMerchandiseListWithParameters, "getMerchandiseList", "version_three/merchandise/list"},
        {&KVRAPIs::getSpikerListWithParameters, "getSpikerList", "version_three/spike/list"},
        {&KVRAPIs::getCouponListWithParameters, "getCouponList", "version_three/coupon/list"},
        {&KVRAPIs::getCouponReceiveWithParameters, "getCouponReceive", "version_three/coupon/receive"},
        {&KVRAPIs::getOrderWaiteReceivedWithParameters, "getOrderWaiteReceived", "order/no_receipt_list"},
        {&KVRAPIs::getOrderWaitcommentedWithParameters, "getOrderWaitcommented", "order/uncommented_list"},
        {&KVRAPIs::getCommentDetailWithParameters, "getCommentDetail", "comment/order_comment_list"},
        {&KVRAPIs::getWaitReceivedSharedWithParameters, "getWaitReceivedShared", "order/share_order"},
        {&KVRAPIs::sendCommentAddWithParameters, "sendCommentAdd", "comment/add"},
        {&KVRAPIs::customerServiceAllProductWithParameters, "customerServiceAllProduct", "order/paiedList"},
        {&KVRAPIs::customerServiceAllProgressWithParameters, "customerServiceAllProgress", "afterSales/list"},
        {&KVRAPIs::customerServiceSpalyWithParameters, "customerServiceSpaly", "afterSales/allpy"},
        {&KVRAPIs::serviceProgressDetailWithParameters, "serviceProgressDetail", "afterSales/after_sales_detail"},
        {&KVRAPIs::afterSalesUploadServiceNoWithParameters, "afterSalesUploadServiceNo", "afterSales/addLogistics_no"},
        {&KVRAPIs::sendOrderShareSuccessWithParameters, "sendOrderShareSuccess", "order/share_success"},
    };
}

TEST_F(FacadeTest, EveryKVRAPIsMethodPostsTheCallersParametersToItsPath) {
    const std::vector<KvrApisRow> rows = kvrApisRows();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.clearRequests();
        server.replyJson(row.path, {{"row", row.name}});
        Received received;
        (KVRAPIs::sharedKVRAPIs().*row.method)({{"product_id", 7}, {"mobile", "13800000000"}, {"note", row.name}},
                                               received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        EXPECT_EQ(received.calls, 1);
        ASSERT_TRUE(received.data);
        EXPECT_EQ(*received.data, row.handler == KvrApisRow::Code ? Json(1) : Json({{"row", row.name}}));
        EXPECT_FALSE(received.error);

        auto request = server.lastRequest(row.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->fullPath, "/api/" + row.path);
        EXPECT_EQ(ownFields(*request), (Fields{{"product_id", "7"}, {"mobile", "13800000000"}, {"note", row.name}}));
        EXPECT_EQ(request->signature, testing::SignatureVerdict::Valid);
    }
    EXPECT_EQ(server.badSignatureCount(), 0u);
}

TEST_F(FacadeTest, PostsThatOnlySayTheyWereDoneBringANullValueForACodeOneReplyWithoutData) {
    // Every code-1 reply of these brings data, if only null, so that their screens see the success; the facades'
    // other calls bring none for it, and a refusal brings no data to either.
    const std::set<std::string> donePosts = {
        "KvrApi.addOptometryNewWithGlassInfo", "KvrApi.versionThree_OrderShareWithCallback",
        "KvrApi.shareThemeCreateWithThemeId",  "KvrApi.getMineOrderCancelWithOrderNo",
        "KVRAPIs.uploadProComment",
        "KVRAPIs.getCouponReceive",            "KVRAPIs.sendCommentAdd",
        "KVRAPIs.customerServiceSpaly",        "KVRAPIs.afterSalesUploadServiceNo",
        "KVRAPIs.sendOrderShareSuccess",       "KVRAPIs.addCartWithProductsJson"};
    std::set<std::string> seen;
    const auto check = [&](const std::string& name, const std::string& path, bool refusalHasData,
                           const std::function<void(KvrCompletion)>& call) {
        SCOPED_TRACE(name);
        const bool done = donePosts.count(name) > 0;
        if (done) seen.insert(name);
        for (const bool refused : {false, true}) {
            server.replyEnvelope(path, refused ? Json{{"code", 1003}} : Json{{"code", 1}, {"message", ""}});
            Received received;
            call(received.completion());
            ASSERT_TRUE(waitFor([&] { return received.called; }));
            if (refused) {
                // The code-verification call hands its refusal over as data.
                EXPECT_EQ(received.data != nullptr, refusalHasData);
            } else if (done) {
                ASSERT_TRUE(received.data);
                EXPECT_TRUE(received.data->is_null());
                EXPECT_FALSE(received.error);
            } else if (name == "KVRAPIs.getSendCode" || name == "KVRAPIs.getSendSoundCode") {
                ASSERT_TRUE(received.data) << "these bring the code";
                EXPECT_EQ(*received.data, Json(1));
            } else {
                EXPECT_FALSE(received.data);
                EXPECT_FALSE(received.error);
            }
        }
    };
    for (const auto& row : kvrApiRows()) {
        if (row.multipart) continue;
        check(std::string("KvrApi.") + row.method, row.path, false,
              [&](KvrCompletion completion) { row.call(KvrApi::sharedKvrApi(), completion); });
    }
    for (const auto& row : kvrApisRows()) {
        check(std::string("KVRAPIs.") + row.name, row.path, row.handler == KvrApisRow::MessageAndCode,
              [&](KvrCompletion completion) { (KVRAPIs::sharedKVRAPIs().*row.method)(Json::object(), completion); });
    }
    EXPECT_EQ(seen, donePosts) << "every done post is a row above";
}

TEST_F(FacadeTest, TrialShareUploadIsAMultipartPostUnderTheSignedInRule) {
    signIn(false);
    server.replyJson("share/create/trylive", {});
    auto image = ui::Image::fromBitmap(std::make_shared<base::Bitmap>(base::Bitmap::filled(4, 4, 0x336699FF)));
    KVRAPIs::sharedKVRAPIs().getTryLiveShareDataWithImage(image, R"({"p":1})");
    ASSERT_TRUE(server.waitForRequests(1));
    auto request = server.lastRequest("share/create/trylive");
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->isMultipart());
    EXPECT_EQ(request->field("products"), R"({"p":1})");
    EXPECT_EQ(request->field("access_token"), "0") << "an anonymous user uploads as nobody";
    ASSERT_EQ(request->files.size(), 1u);
    EXPECT_EQ(request->files[0].fieldName, "image");
    EXPECT_EQ(request->files[0].fileName, "screenshot.jpg");
    EXPECT_EQ(request->files[0].contentType, "image/jpeg");
    EXPECT_TRUE(base::Bitmap::decode(request->files[0].bytes));
    EXPECT_EQ(request->signature, testing::SignatureVerdict::Valid);
}

TEST_F(FacadeTest, PrescriptionPhotoUploadSendsOneJpegPartAndHidesFailures) {
    signIn(true);
    struct Row {
        testing::ShopServer::Reply reply;
        bool hasData;
    };
    const std::vector<Row> rows = {
        {testing::ShopServer::envelope({{"url", "http://img/1.jpg"}}), true},
        {testing::ShopServer::json(Json::array({1, 2})), false},
        {testing::ShopServer::envelope(nullptr, 1002, "too big"), false},
        {testing::ShopServer::json({{"code", 1}}, 500), false},
        {testing::ShopServer::raw("not json", "text/plain"), false},
    };
    for (const auto& row : rows) {
        server.clearRequests();
        server.reply("optometry/image/upload", row.reply);
        Received received;
        KvrApi::sharedKvrApi().uploadOptometryImage("\xFF\xD8\xFFjpeg-bytes", received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        EXPECT_EQ(received.calls, 1);
        EXPECT_EQ(received.data != nullptr, row.hasData);
        EXPECT_FALSE(received.error);
        auto request = server.lastRequest("optometry/image/upload");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->field("access_token"), "user-token-7f3a");
        ASSERT_EQ(request->files.size(), 1u);
        EXPECT_EQ(request->files[0].fieldName, "optometry_image");
        EXPECT_EQ(request->files[0].fileName, "验光单.jpeg");
        EXPECT_EQ(request->files[0].contentType, "image/jpeg");
        EXPECT_EQ(request->files[0].bytes, "\xFF\xD8\xFFjpeg-bytes");
    }
    EXPECT_EQ(server.badSignatureCount(), 0u);
}

TEST_F(FacadeTest, KvrApiRepliesReachCallersAsDataMessageEmptyOrTransport) {
    enum class Expect { Data, NullData, Nothing, Message, Empty, Transport };
    struct Row {
        const char* name;
        testing::ShopServer::Reply reply;
        Expect expect;
    };
    const std::vector<Row> rows = {
        {"data", testing::ShopServer::envelope({{"a", 1}}), Expect::Data},
        {"null data", testing::ShopServer::envelope(nullptr), Expect::NullData},
        {"no data key", testing::ShopServer::json({{"code", 1}}), Expect::Nothing},
        {"code as text", testing::ShopServer::json({{"code", "1"}, {"data", {{"a", 1}}}}), Expect::Data},
        {"1001 message", testing::ShopServer::envelope(nullptr, 1001, "请先登录"), Expect::Message},
        {"1001 without message", testing::ShopServer::json({{"code", 1001}}), Expect::Nothing},
        {"1000 message", testing::ShopServer::envelope(nullptr, 1000, "库存不足"), Expect::Empty},
        {"0", testing::ShopServer::envelope(nullptr, 0, "x"), Expect::Empty},
        {"-1", testing::ShopServer::envelope(nullptr, -1), Expect::Empty},
        {"no code", testing::ShopServer::json({{"data", 1}}), Expect::Empty},
        {"code as array", testing::ShopServer::json({{"code", Json::array({1})}}), Expect::Empty},
        {"array reply", testing::ShopServer::json(Json::array()), Expect::Empty},
        {"http 500", testing::ShopServer::json({{"code", 1}}, 500), Expect::Transport},
        {"not json", testing::ShopServer::raw("garbage{", "application/json"), Expect::Transport},
        {"empty body", testing::ShopServer::raw("", "application/json"), Expect::Empty},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.reply("home/list", row.reply);
        Received received;
        KvrApi::sharedKvrApi().getHomeListWithCallback(received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        EXPECT_EQ(received.calls, 1);
        switch (row.expect) {
        case Expect::Data:
            ASSERT_TRUE(received.data);
            EXPECT_EQ(*received.data, Json({{"a", 1}}));
            EXPECT_FALSE(received.error);
            break;
        case Expect::NullData:
            ASSERT_TRUE(received.data) << "a JSON null is passed on as a null value";
            EXPECT_TRUE(received.data->is_null());
            EXPECT_FALSE(received.error);
            break;
        case Expect::Nothing:
            EXPECT_FALSE(received.data);
            EXPECT_FALSE(received.error);
            break;
        case Expect::Message:
            EXPECT_FALSE(received.data);
            ASSERT_TRUE(received.error);
            EXPECT_TRUE(received.error->isServerMessage());
            EXPECT_EQ(received.error->text(), "请先登录");
            break;
        case Expect::Empty:
            EXPECT_FALSE(received.data);
            ASSERT_TRUE(received.error);
            EXPECT_TRUE(received.error->isEmpty());
            EXPECT_EQ(received.error->text(), "");
            break;
        case Expect::Transport:
            EXPECT_FALSE(received.data);
            ASSERT_TRUE(received.error);
            EXPECT_TRUE(received.error->isTransport());
            EXPECT_TRUE(received.error->httpError());
            break;
        }
    }
}

TEST(KVRAPIsMapping, TheThreeHandlers) {
    struct Row {
        Json reply;
        std::optional<Json> data1, data2, data3; // postUrl, postUrl2, postUrl3; nullopt = no data
    };
    const std::vector<Row> rows = {
        {{{"code", 1}, {"data", {{"a", 1}}}}, Json{{"a", 1}}, Json(1), Json{{"a", 1}}},
        {{{"code", 1}, {"data", nullptr}}, Json(), Json(1), Json()},
        {{{"code", "1"}}, std::nullopt, Json("1"), std::nullopt},
        {{{"code", 1005}, {"message", "发送太频繁"}}, std::nullopt, std::nullopt,
         Json{{"message", "发送太频繁"}, {"codes", "1005"}}},
        {{{"code", 1008}}, std::nullopt, std::nullopt, Json{{"codes", "1008"}}},
        {{{"message", "m"}}, std::nullopt, std::nullopt, Json{{"message", "m"}, {"codes", "0"}}},
        {Json::array({1}), std::nullopt, std::nullopt, Json{{"codes", "0"}}},
        {Json(), std::nullopt, std::nullopt, Json{{"codes", "0"}}},
    };
    auto same = [](const KvrOutcome& outcome, const std::optional<Json>& expected) {
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.data != nullptr, expected.has_value());
        if (outcome.data && expected) {
            EXPECT_EQ(*outcome.data, *expected);
        }
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply.dump());
        same(KVRAPIs::outcomeForReply(row.reply), row.data1);
        same(KVRAPIs::outcome2ForReply(row.reply), row.data2);
        same(KVRAPIs::outcome3ForReply(row.reply), row.data3);
    }
    auto failure = KVRAPIs::outcomeForFailure({net::HttpError::Kind::TimedOut, 0, "slow"});
    EXPECT_FALSE(failure.data);
    ASSERT_TRUE(failure.error);
    EXPECT_EQ(failure.error->httpError()->kind, net::HttpError::Kind::TimedOut);
}

TEST_F(FacadeTest, KVRAPIsTransportFailuresCarryTheHttpError) {
    server.reply("user/verify_code", testing::ShopServer::json({{"code", 1}}, 503));
    Received received;
    KVRAPIs::sharedKVRAPIs().getVerifyCodeWithParameters({{"mobile", "1"}}, received.completion());
    ASSERT_TRUE(waitFor([&] { return received.called; }));
    EXPECT_FALSE(received.data);
    ASSERT_TRUE(received.error);
    ASSERT_TRUE(received.error->httpError());
    EXPECT_EQ(received.error->httpError()->status, 503);
}

TEST(KVRAPIsTables, PayStyleAndOrderStateTexts) {
    const std::vector<std::pair<long long, std::string>> payStyles = {
        {10, "在线支付"}, {20, "微信支付"}, {30, "支付宝支付"}, {0, ""}, {11, ""}, {-10, ""}};
    for (const auto& [style, text] : payStyles) EXPECT_EQ(KVRAPIs::p_getPayStyleStringWithPayStyle(style), text);
    const std::vector<std::pair<long long, std::string>> states = {
        {0, "等待付款"}, {10, "等待发货"}, {20, "等待收货"}, {30, "已签收"},
        {40, "订单超时"}, {100, "完成"},   {50, ""},         {-1, ""}};
    for (const auto& [state, text] : states) EXPECT_EQ(KVRAPIs::p_getOrderStateStringWithOrderState(state), text);
}

TEST_F(FacadeTest, KvrApiArgumentRules) {
    struct Row {
        std::function<void(KvrApi&, KvrCompletion)> call;
        std::string path;
        std::string key;
        std::optional<std::string> value; // nullopt = key not sent
    };
    const std::vector<Row> rows = {
        // Exact to the fen: 999999.99 would be 1000000.00 in single precision.
        {[](KvrApi& a, KvrCompletion c) { a.payWithOrderId(1, "N", 10, "999999.99", c); }, "api/payment/pay",
         "total_price", "999999.99"},
        {[](KvrApi& a, KvrCompletion c) { a.payWithOrderId(1, "N", 10, 12.5, c); }, "api/payment/pay",
         "total_price", "12.50"},
        {[](KvrApi& a, KvrCompletion c) { a.payWithOrderId(1, "N", 10, 0.005, c); }, "api/payment/pay",
         "total_price", "0.01"},
        {[](KvrApi& a, KvrCompletion c) { a.payWithOrderId(1, "N", 10, "abc", c); }, "api/payment/pay",
         "total_price", "0.00"},
        {[](KvrApi& a, KvrCompletion c) { a.getHomeProductListWithKeyword("k", 3, 0, 0, 0, 0, 1, c); },
         "home/product_price_list", "price", ""},
        {[](KvrApi& a, KvrCompletion c) { a.getHomeProductListWithKeyword("k", 0, 0, 0, 0, 0, 1, c); },
         "home/product_price_list", "price", "39.9"},
        {[](KvrApi& a, KvrCompletion c) { a.getHomeProductListWithKeyword("k", 2, 0, 0, 0, 0, 1, c); },
         "home/product_price_list", "price", "99.9"},
        {[](KvrApi& a, KvrCompletion c) { a.getListData(7, c); }, "subject/product_list", "subject", ""},
        {[](KvrApi& a, KvrCompletion c) { a.getListData(-1, c); }, "subject/product_list", "subject", ""},
        {[](KvrApi& a, KvrCompletion c) { a.getMineOrderDetailWithOrderNo(nullptr, c); }, "order/detail", "order_no",
         std::nullopt},
        {[](KvrApi& a, KvrCompletion c) { a.deleteCartWithItemIds(Json::array(), false, c); }, "cart/delete",
         "clean_all", "0"},
        // A missing argument that travels as JSON text is left out, never sent as the text "null".
        {[](KvrApi& a, KvrCompletion c) { a.updateCartItemWithCartItemJson(nullptr, c); }, "cart/item_update",
         "cart_item", std::nullopt},
        {[](KvrApi& a, KvrCompletion c) { a.createOrderWithAddressId(5, "P", nullptr, c); }, "order/create",
         "order_list", std::nullopt},
        {[](KvrApi& a, KvrCompletion c) { a.versionThree_updateSelectWithCartItem(nullptr, c); },
         "version_three/select_update", "cart_items", std::nullopt},
        {[](KvrApi& a, KvrCompletion c) { a.versionThree_ShareOrderDeliverWithProducts(nullptr, c); },
         "version_three/share_order_deliver", "product_ids", std::nullopt},
        {[](KvrApi& a, KvrCompletion c) {
             KVROptometry glass = prescription();
             glass.name.reset();
             glass.optometryImage.reset();
             a.addOptometryNewWithGlassInfo(glass, c);
         },
         "optometry/add_new", "name", "小明验光单"},
        {[](KvrApi& a, KvrCompletion c) {
             KVROptometry glass = prescription();
             glass.optometryImage.reset();
             a.addOptometryNewWithGlassInfo(glass, c);
         },
         "optometry/add_new", "image_has", "0"},
        {[](KvrApi& a, KvrCompletion c) {
             KVROptometry glass = prescription();
             glass.optometryImage.reset();
             a.addOptometryNewWithGlassInfo(glass, c);
         },
         "optometry/add_new", "optometry_image", std::nullopt},
        // Joined as the list stands, an empty id included.
        {[](KvrApi& a, KvrCompletion c) { a.deleteCartWithItemIds(Json::array({"", 5}), false, c); }, "cart/delete",
         "cart_item_id", ",5"},
        // Last: a user without a nickname gives the name "验光单", never a placeholder for the missing nickname.
        {[](KvrApi& a, KvrCompletion c) {
             AppDelegate::appDelegate()->user()->nickName.reset();
             KVROptometry glass = prescription();
             glass.name.reset();
             a.addOptometryNewWithGlassInfo(glass, c);
         },
         "optometry/add_new", "name", "验光单"},
    };
    signIn(true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        server.clearRequests();
        server.replyJson(rows[i].path, {});
        Received received;
        rows[i].call(KvrApi::sharedKvrApi(), received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        auto request = server.lastRequest(rows[i].path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->field(rows[i].key), rows[i].value);
        EXPECT_EQ(request->signature, testing::SignatureVerdict::Valid);
    }
}

TEST_F(FacadeTest, SelectUpdateWithoutItemsCompletesWithNothingAndSendsNothing) {
    Received received;
    KvrApi::sharedKvrApi().updateCartSelectWithCartItemsJson(nullptr, received.completion());
    ASSERT_TRUE(waitFor([&] { return received.called; }));
    EXPECT_EQ(received.calls, 1);
    EXPECT_FALSE(received.data);
    EXPECT_FALSE(received.error);
    EXPECT_EQ(server.requestCount(), 0u);
}

// The captcha: a plain GET kept in the documents folder under the app's own name, whatever name the shop suggests,
// so that no name from outside lands beside the app's files (its caches, its store and the store's journals).
TEST_F(FacadeTest, CaptchaIsAPlainDownloadKeptUnderTheAppsOwnName) {
    const std::string png = *base::Bitmap::filled(3, 2, 0xFF0000FF).encodePng();
    // Something of the app's own that a hostile name must not replace.
    auto user = std::make_shared<KVRUser>();
    user->nickName = "keep me";
    ASSERT_TRUE(TTCacheUtil::writeObject(user, AppDelegate::kUserFileName));
    const auto documents = base::sandbox::documents();
    const auto filesInDocuments = [&documents] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(documents)) names.insert(entry.path().filename());
        return names;
    };

    const std::vector<std::string> dispositions = {
        R"(attachment; filename="code.png")",
        R"(attachment; filename="planted.txt")",
        R"(attachment; filename="../com.kelvora.user.plist")",
        R"(attachment; filename="KVRADPage.plist")",
        R"(attachment; filename="Kelvora.sqlite-journal")",
        R"(attachment; filename="Kelvora.sqlite-wal")",
        R"(attachment; filename*=UTF-8''%2E%2E%2Fx.json)",
        R"(attachment; filename=".hidden")",
        "",
    };
    for (const auto& disposition : dispositions) {
        SCOPED_TRACE(disposition);
        auto reply = testing::ShopServer::raw(png, "image/png");
        if (!disposition.empty()) reply.headers.emplace_back("Content-Disposition", disposition);
        server.reply("app/getVerifyCode", reply);
        bool called = false;
        std::shared_ptr<ui::Image> image;
        KvrApi::sharedKvrApi().getVerifyCodeCallback([&](std::shared_ptr<ui::Image> i, std::optional<KvrError> e) {
            called = true;
            image = std::move(i);
            EXPECT_FALSE(e);
        });
        ASSERT_TRUE(waitFor([&] { return called; }));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 3);
        EXPECT_EQ(filesInDocuments(),
                  (std::set<std::string>{AppDelegate::kUserFileName, KvrApi::kVerifyCodeFileName}));
    }
    auto request = server.lastRequest("app/getVerifyCode");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_TRUE(request->form.empty());
    EXPECT_TRUE(request->query.empty());
    auto kept = TTCacheUtil::objectFromFile<KVRUser>(AppDelegate::kUserFileName);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->nickName, "keep me");
}

TEST_F(FacadeTest, CaptchaFailuresGiveNoImage) {
    const std::vector<testing::ShopServer::Reply> replies = {
        testing::ShopServer::raw("not a picture", "image/png"),
        testing::ShopServer::raw("", "image/png", 404),
    };
    for (const auto& reply : replies) {
        server.reply("app/getVerifyCode", reply);
        int calls = 0;
        std::shared_ptr<ui::Image> image;
        KvrApi::sharedKvrApi().getVerifyCodeCallback([&](std::shared_ptr<ui::Image> i, std::optional<KvrError> e) {
            ++calls;
            image = std::move(i);
            EXPECT_FALSE(e);
        });
        ASSERT_TRUE(waitFor([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(image);
    }
}

TEST(KvrApiJson, DictionaryTextHelpers) {
    EXPECT_EQ(KvrApi::dictionaryToJson({{"a", 1}}), "{\n  \"a\": 1\n}");
    EXPECT_EQ(KvrApi::dictionaryWithJsonString(R"({"a":[1]})"), Json({{"a", {1}}}));
    EXPECT_FALSE(KvrApi::dictionaryWithJsonString("{oops"));
    EXPECT_FALSE(KvrApi::dictionaryWithJsonString(""));
}

} // namespace
