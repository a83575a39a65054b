// Keyed archives of the records that the app keeps in cache files: one round trip per archived class through a
// real file in the test's sandbox, with 64-bit ids above 2^31 and non-ASCII texts, plus the archive keys and
// exceptions that older files depend on.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/testing/TemporaryHome.h"
#include "tests/api/AllRecords.h"

using base::Json;

namespace {

// Fits in neither a signed nor an unsigned 32-bit integer. Cut to 32 bits it would become 1, which
// is neither the right id nor the 0 of an unset field, so a narrowed id is easy to recognise in a
// failure.
constexpr std::int64_t kArchiveBigId = 8589934593LL; // 2^33 + 1

// GoogleTest builds a new fixture object for each test, so each test has its own home folder and
// two tests may use the same file name without meeting each other's archives.
class RecordArchiveTest : public ::testing::Test {
protected:
    // Writes `record` to a file of the sandbox and reads it back, as the cache files do.
    template <class T>
    std::shared_ptr<T> throughFile(const T& record, const char* name) {
        // The name is joined to the test's home folder, so names that look like the app's cache
        // files stay inside it.
        const auto path = home_.path() / name;
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns something. A failed write is reported here, and reading then goes
        // on.
        EXPECT_TRUE(base::Coder::archiveToFile(record, path));
        // The record type is named here because the caller chooses what the archive is decoded as.
        // The restored object is a separate one, so the field checks cannot be satisfied by the
        // original.
        auto restored = base::Coder::unarchiveFromFile<T>(path);
        EXPECT_TRUE(restored);
        // After a failed read the caller still gets a default record, so it can dereference the
        // result without a null check. The failure has already been noted above, and the field
        // checks then add which values are missing.
        return restored ? restored : std::make_shared<T>();
    }
    // The archive's top-level dictionary, to check the keys written.
    static Json archivedKeys(const base::Codable& record) {
        // Encodes the record and decodes the bytes as a plain value, so no record class takes part
        // in the reading and the keys appear exactly as written. Bytes that cannot be decoded give
        // a null Json. A null Json contains no key, so a check that a key is absent means
        // something only beside one that finds a key.
        return base::Coder::unarchiveValue(base::Coder::archivedData(record)).value_or(Json());
    }

    // Declared as a member so that the folder lives as long as the test body that writes and reads
    // in it.
    testing::TemporaryHome home_;
};

// The record is filled from the reply's keys and then archived under its own. Both spellings of
// the id are checked, since restoring depends on the archive's spelling and not on the reply's.
TEST_F(RecordArchiveTest, UserKeepsEveryFieldUnderItsArchiveKeys) {
    auto user = KVRUser::userWithDict(Json{{"user_id", kArchiveBigId},       {"access_token", "tök"},
                                           {"nick_name", "小明 👓"},   {"headimgurl", "http://h/1.png"},
                                           {"birthday", 19900101},    {"gender", 2},
                                           {"device_id", "dev"},      {"mobile", "13800138000"},
                                           {"status", 1},             {"type", 3},
                                           {"user_im_id", "im"},      {"user_im_password", "pw"},
                                           {"weixin_unionid", "u"},   {"weixin_openid", "o"}});
    // Set by hand because the reply does not carry it. True differs from the false of a fresh
    // record, so finding it after the round trip proves that it was archived.
    user->isLogin = true;
    const auto keys = archivedKeys(*user);
    // The archive spells this key with a capital I. The default is 0LL so that the value is read
    // as 64 bits and a missing key gives 0, which fails the comparison.
    EXPECT_EQ(keys.value("user_Id", 0LL), kArchiveBigId);
    EXPECT_FALSE(keys.contains("user_id"));
    // The default is the opposite of the expected value, so a missing key cannot pass as true.
    EXPECT_EQ(keys.value("is_login", false), true);

    const auto restored = throughFile(*user, "com.kelvora.user.plist");
    EXPECT_EQ(restored->userID, kArchiveBigId);
    EXPECT_EQ(restored->access_token, "tök");
    EXPECT_EQ(restored->nickName, "小明 👓");
    EXPECT_EQ(restored->headImageUrl, "http://h/1.png");
    // The reply sent the number 19900101. The record turned it into text when it was read, and the
    // archive keeps that text.
    EXPECT_EQ(restored->birthday, "19900101");
    EXPECT_EQ(restored->gender, 2);
    EXPECT_EQ(restored->device_id, "dev");
    EXPECT_EQ(restored->mobile, "13800138000");
    EXPECT_EQ(restored->status, 1);
    EXPECT_EQ(restored->type, 3);
    EXPECT_EQ(restored->userIMID, "im");
    EXPECT_EQ(restored->userIMPassword, "pw");
    EXPECT_EQ(restored->weixin_unionid, "u");
    EXPECT_EQ(restored->weixin_openid, "o");
    EXPECT_TRUE(restored->isLogin);
}

// An optional text has two empty states, absent and present with no characters. The reply sends an
// empty token and no nickname, and the archive must not merge the two.
TEST_F(RecordArchiveTest, MissingTextsStayMissingAndEmptyTextsStayEmpty) {
    auto user = KVRUser::userWithDict(Json{{"access_token", ""}});
    const auto restored = throughFile(*user, "user.plist");
    // Compared with an optional that holds an empty string, so an absent token would fail here
    // even though both look blank.
    EXPECT_EQ(restored->access_token, std::optional<std::string>(""));
    EXPECT_EQ(restored->nickName, std::nullopt);
}

// Left and right values all differ, so an archive that crossed the two eyes would show. The sphere
// and cylinder values are exact in binary, so rounding plays no part in the comparison.
TEST_F(RecordArchiveTest, OptometryKeepsItsPhotoAndDefaultFlag) {
    auto optometry = KVROptometry::optometryWithDictionary(Json{{"left_sphere", -2.75},
                                                                {"right_sphere", -3.0},
                                                                {"left_cylinder", -0.5},
                                                                {"right_cylinder", -0.75},
                                                                {"left_axis", 180},
                                                                {"right_axis", 90},
                                                                {"pupil_distance", 62},
                                                                {"name", "妈妈的验光单"},
                                                                {"optometry_id", kArchiveBigId},
                                                                {"access_token", "t"},
                                                                {"optometry_image_url", "http://x/单.jpg"},
                                                                {"image_has", "1"}});
    // The reader of replies leaves this flag false, so a true value after the round trip can come
    // only from the archive.
    optometry->isDefault = true;
    // Checked before archiving, so that a photo missing afterwards is a fault of the round trip
    // and not of reading the reply.
    ASSERT_EQ(optometry->optometryImage, "http://x/单.jpg");
    ASSERT_EQ(optometry->imageHas, "1");
    const auto restored = throughFile(*optometry, "kelvora_optometry_list_cache.plist");
    EXPECT_DOUBLE_EQ(restored->leftDegree, -2.75);
    EXPECT_DOUBLE_EQ(restored->rightDegree, -3.0);
    EXPECT_DOUBLE_EQ(restored->leftAstigmatism, -0.5);
    EXPECT_DOUBLE_EQ(restored->rightAstigmatism, -0.75);
    EXPECT_EQ(restored->leftAxial, 180);
    EXPECT_EQ(restored->rightAxial, 90);
    EXPECT_EQ(restored->pd, 62);
    EXPECT_EQ(restored->name, "妈妈的验光单");
    EXPECT_EQ(restored->optometryId, kArchiveBigId);
    EXPECT_EQ(restored->access_token, "t");
    EXPECT_TRUE(restored->isDefault);
    // A photo prescription restored from a cache stays a photo prescription.
    EXPECT_EQ(restored->optometryImage, "http://x/单.jpg");
    EXPECT_EQ(restored->imageHas, "1");
}

// The archive is written as a plain dictionary and not from a record, because archiving a current
// record could not be relied on to leave the photo keys out.
TEST_F(RecordArchiveTest, OptometryFromAnArchiveWithoutPhotoKeysHasNoPhoto) {
    // An archive as older versions wrote it: the refraction fields only.
    base::Coder::archiveValueToFile(Json{{"left_sphere", -1.0}, {"optometry_id", 7}, {"isDefault", true}},
                                    home_.path() / "old.plist");
    const auto restored = base::Coder::unarchiveFromFile<KVROptometry>(home_.path() / "old.plist");
    // Also catches a file that was not written, since reading it back then gives no record. It has
    // to stop the test, as the lines below dereference the pointer.
    ASSERT_TRUE(restored);
    EXPECT_DOUBLE_EQ(restored->leftDegree, -1.0);
    EXPECT_EQ(restored->optometryId, 7);
    EXPECT_TRUE(restored->isDefault);
    // A key that is not in the archive leaves the text absent, not empty, so code that asks
    // whether there is a photo gets the same answer as for a record that never had one.
    EXPECT_EQ(restored->optometryImage, std::nullopt);
    EXPECT_EQ(restored->imageHas, std::nullopt);
    EXPECT_EQ(restored->name, std::nullopt);
}

// Two texts are read from a reply but do not survive archiving, while the other fields do. Code
// that shows a product from an archive has to manage without those two.
TEST_F(RecordArchiveTest, ProductLosesOnlyItsUnarchivedTexts) {
    const auto product = KVRProduct::productWithDictionary(Json{{"product_id", kArchiveBigId},
                                                                {"image_url", "i"},
                                                                {"name", "钛架"},
                                                                {"price", 19.9},
                                                                {"sales_month", 12},
                                                                {"delivery_fee", "6.5"},
                                                                {"tryon_num", 4},
                                                                {"product_material", "钛"},
                                                                {"glass_lenss", "1.56"},
                                                                {"inventory", 5000000000LL}});
    // The texts that are not archived are there before the round trip, so losing them is the archive's doing.
    ASSERT_EQ(product->productMaterial, "钛");
    // Stops the test if the text was never read, because its absence after the round trip would
    // then prove nothing.
    ASSERT_EQ(product->glassLenss, "1.56");
    const auto restored = throughFile(*product, "product.plist");
    EXPECT_EQ(restored->productID, kArchiveBigId);
    EXPECT_EQ(restored->imageUrlString, "i");
    EXPECT_EQ(restored->name, "钛架");
    // An exact comparison works because both sides are the float nearest to 19.9. The double 19.9
    // is a different number and would not compare equal.
    EXPECT_EQ(restored->price, 19.9f);
    EXPECT_EQ(restored->salesMonth, 12);
    // The reply sent the fee as the text "6.5". It is a number by the time it is archived.
    EXPECT_EQ(restored->deliveryFee, 6.5f);
    EXPECT_EQ(restored->tryonNumber, 4);
    // Five thousand million needs more than 32 bits: cut to 32 it would come back as 705032704.
    EXPECT_EQ(restored->inventory, 5000000000LL);
    EXPECT_EQ(restored->productMaterial, std::nullopt);
    EXPECT_EQ(restored->glassLenss, std::nullopt);
}

// Goes through the list form of the archive, in which each order in turn holds a list of lines, so
// two levels of nesting are written and read.
TEST_F(RecordArchiveTest, OrderListKeepsOrdersAndTheirLines) {
    // The product id is one more than the line id, so the two large ids cannot be exchanged
    // unnoticed.
    const Json item = {{"order_item_id", kArchiveBigId}, {"product_id", kArchiveBigId + 1}, {"thumbnail", "t"},
                       {"product_name", "圆框眼镜"}, {"color_id", 3},        {"color_name", "玳瑁"},
                       {"size", "M"},              {"price", 199.5},        {"count", 2},
                       {"eye_examine_id", 11},     {"glass_lens_id", 12},   {"glass_lens_name", "1.60"},
                       {"glass_lens_price", 88.8}, {"comment_status", 1}};
    const auto order = KVROrder::orderWithDict(Json{{"order_id", kArchiveBigId},
                                                    {"order_no", "NO-1"},
                                                    {"access_token", "t"},
                                                    {"total_price", "487.3"},
                                                    {"total_count", 3},
                                                    {"total_delivery_fee", 8.5},
                                                    {"status", 2},
                                                    {"create_time", "1451649600000"},
                                                    {"pay_time", "p"},
                                                    {"merchant_id", 4},
                                                    {"merchant_name", "店铺"},
                                                    {"parent_id", 5},
                                                    {"transaction_id", "tx"},
                                                    {"pay_type", "wx"},
                                                    {"address_id", "6"},
                                                    {"comment", "尽快"},
                                                    {"delivery_type_id", "1"},
                                                    {"items", Json::array({item, item})},
                                                    {"nu", "SF1"},
                                                    {"com", "shunfeng"},
                                                    {"merchant_im_id", "m"}});
    const auto path = home_.path() / "kelvora_order_list_cache.plist";
    // The vector holds one order. A list archive is written and read by its own pair of calls, not
    // by those that handle a single record.
    ASSERT_TRUE(base::Coder::archiveListToFile(std::vector{order}, path));
    const auto list = base::Coder::unarchiveListFromFile<KVROrder>(path);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    // A reference into the list, valid because the list lives until the test ends.
    const auto& restored = *list->front();
    EXPECT_EQ(restored.orderId, kArchiveBigId);
    EXPECT_EQ(restored.orderNo, "NO-1");
    EXPECT_EQ(restored.access_token, "t");
    // The total stays text, so its digits come back as sent. The count below is a double.
    EXPECT_EQ(restored.totalPrice, "487.3");
    EXPECT_DOUBLE_EQ(restored.totalCount, 3.0);
    EXPECT_DOUBLE_EQ(restored.deliveryFee, 8.5);
    EXPECT_EQ(restored.status, 2);
    EXPECT_EQ(restored.createTime, "1451649600000");
    EXPECT_EQ(restored.payTime, "p");
    EXPECT_EQ(restored.merchantId, 4);
    EXPECT_EQ(restored.merchantName, "店铺");
    EXPECT_EQ(restored.parentId, 5);
    EXPECT_EQ(restored.transactionId, "tx");
    EXPECT_EQ(restored.payType, "wx");
    EXPECT_EQ(restored.addressId, "6");
    EXPECT_EQ(restored.comment, "尽快");
    EXPECT_EQ(restored.deliveryTypeId, "1");
    EXPECT_EQ(restored.nu, "SF1");
    EXPECT_EQ(restored.com, "shunfeng");
    EXPECT_EQ(restored.merchantIMId, "m");
    ASSERT_TRUE(restored.orderItems);
    ASSERT_EQ(restored.orderItems->size(), 2u);
    // Both lines were made from the same item, so looking at the last one shows that decoding went
    // on past the first.
    const auto& line = *restored.orderItems->back();
    EXPECT_EQ(line.orderItemId, kArchiveBigId);
    EXPECT_EQ(line.productId, kArchiveBigId + 1);
    EXPECT_EQ(line.thumbnail, "t");
    EXPECT_EQ(line.name, "圆框眼镜");
    EXPECT_EQ(line.colorId, 3);
    EXPECT_EQ(line.colorName, "玳瑁");
    EXPECT_EQ(line.size, "M");
    EXPECT_DOUBLE_EQ(line.price, 199.5);
    EXPECT_EQ(line.count, 2);
    EXPECT_EQ(line.eyeExamineId, 11);
    EXPECT_EQ(line.glassLensId, 12);
    EXPECT_EQ(line.glassLensName, "1.60");
    EXPECT_DOUBLE_EQ(line.glassLensPrice, 88.8);
    EXPECT_EQ(line.comment_status, 1);
}

// The field is a double but the archive holds an integer. The fraction is dropped toward zero, so
// -2.7 gives -2 and not -3, and 1e30 is held at the largest 64-bit integer, which as a double is
// 2^63.
TEST_F(RecordArchiveTest, OrderCountIsArchivedAsAWholeNumber) {
    const std::pair<double, double> cases[] = {{3.0, 3.0}, {2.7, 2.0}, {-2.7, -2.0}, {1e30, 9223372036854775807.0}};
    for (const auto& [count, expected] : cases) {
        SCOPED_TRACE(count);
        KVROrder order;
        // Assigned directly because reading a reply already drops the fraction, which would leave
        // nothing for the archive to do.
        order.totalCount = count;
        const auto keys = archivedKeys(order);
        // Looks at the stored kind, which the round trip below cannot show, since a value stored
        // as 2.0 would also come back as 2. The dictionary is const, so this lookup needs the key
        // to be there.
        EXPECT_TRUE(keys["total_count"].is_number_integer());
        EXPECT_DOUBLE_EQ(records_testing::archiveRoundTrip(order)->totalCount, expected);
    }
}

// The names do not match the ids on purpose: 110000 goes with 北京市 in the region data of
// RecordFieldTablesTest. A restore that looked names up by id would replace 旧名省, whereas the
// archived name has to come back.
TEST_F(RecordArchiveTest, AddressKeepsArchivedNamesWithoutTreeLookup) {
    KVRAddress address;
    address.addressID = kArchiveBigId;
    address.realName = "王五";
    address.mobile = "13900000000";
    address.zipCode = "100000";
    address.proviceID = 110000;
    address.provinceName = "旧名省";
    address.cityID = 110100;
    address.cityName = "旧名市";
    address.districtID = 110105;
    address.districtName = "旧名区";
    address.detailAddress = "建国路 1 号";
    const auto restored = throughFile(address, "com.kelvora.mine.default_address.plist");
    EXPECT_EQ(restored->addressID, kArchiveBigId);
    EXPECT_EQ(restored->realName, "王五");
    EXPECT_EQ(restored->mobile, "13900000000");
    EXPECT_EQ(restored->zipCode, "100000");
    EXPECT_EQ(restored->proviceID, 110000);
    EXPECT_EQ(restored->provinceName, "旧名省");
    EXPECT_EQ(restored->cityID, 110100);
    EXPECT_EQ(restored->cityName, "旧名市");
    EXPECT_EQ(restored->districtID, 110105);
    EXPECT_EQ(restored->districtName, "旧名区");
    EXPECT_EQ(restored->detailAddress, "建国路 1 号");
}

// Three fields behave differently here: the date is archived as the text already made from it, the
// height is archived though no reply supplies it, and the scene area is left out.
TEST_F(RecordArchiveTest, ShareKeepsDateTextItemsAndHeightButNotSceneArea) {
    auto share = KVRShare::shareWithDict(Json{
        {"share_id", kArchiveBigId},
        {"scene_area_id", 3},
        {"type", 2},
        {"thumbnail", "th"},
        {"image", "im"},
        {"title", "我的新眼镜"},
        {"description", "好看 😎"},
        {"url", "http://s/1"},
        {"access_token", "t"},
        {"create_time", 1451649600000LL},
        {"items", Json::array({Json{{"share_item_id", kArchiveBigId},
                                    {"share_id", kArchiveBigId},
                                    {"product_id", 9},
                                    {"size", "L"},
                                    {"color_id", 4},
                                    {"vote", 12}}})}});
    // 123.25 is exact in single precision too, so the archive's narrowing of the height does not
    // disturb this comparison.
    share->height = 123.25;
    ASSERT_EQ(share->sceneAreaId, "3") << "present before the round trip, so its absence after it means something";
    ASSERT_TRUE(share->createTime);
    // The text depends on the time zone in force, which this test does not set, so it is taken
    // from the record itself instead of being written out.
    const std::string date = *share->createTime;
    const auto keys = archivedKeys(*share);
    // The archive holds the formatted text, not the milliseconds of the reply. Restoring therefore
    // gives the same text even if the zone has changed since.
    EXPECT_EQ(keys.value("create_time", std::string()), date);
    EXPECT_FALSE(keys.contains("scene_area_id"));

    const auto restored = throughFile(*share, "kelvora_myShares_caches.plist");
    EXPECT_EQ(restored->sharedID, kArchiveBigId);
    EXPECT_EQ(restored->sceneAreaId, std::nullopt);
    EXPECT_EQ(restored->type, 2);
    EXPECT_EQ(restored->thumbNail, "th");
    EXPECT_EQ(restored->image, "im");
    EXPECT_EQ(restored->title, "我的新眼镜");
    EXPECT_EQ(restored->contentDescription, "好看 😎");
    EXPECT_EQ(restored->url, "http://s/1");
    EXPECT_EQ(restored->access_token, "t");
    EXPECT_EQ(restored->createTime, date);
    EXPECT_DOUBLE_EQ(restored->height, 123.25);
    ASSERT_TRUE(restored->items);
    ASSERT_EQ(restored->items->size(), 1u);
    const auto& item = *restored->items->front();
    EXPECT_EQ(item.shareItemID, kArchiveBigId);
    EXPECT_EQ(item.shareID, kArchiveBigId);
    EXPECT_EQ(item.productID, 9);
    EXPECT_EQ(item.size, "L");
    EXPECT_EQ(item.colorID, 4);
    EXPECT_EQ(item.vote, 12);
}

TEST_F(RecordArchiveTest, ShareHeightIsSinglePrecisionInTheArchive) {
    KVRShare share;
    share.height = 0.1;
    EXPECT_DOUBLE_EQ(records_testing::archiveRoundTrip(share)->height, static_cast<double>(0.1f));
}

// The three texts differ from one another, so two keys exchanged between writing and reading would
// show.
TEST_F(RecordArchiveTest, ImageKeepsItsThreeTexts) {
    const auto image = KVRImage::imageWithDict(Json{{"name", "验光单.jpg"}, {"thumb", "http://t"}, {"url", "http://u"}});
    const auto restored = throughFile(*image, "image.plist");
    EXPECT_EQ(restored->name, "验光单.jpg");
    EXPECT_EQ(restored->thumb, "http://t");
    EXPECT_EQ(restored->url, "http://u");
}

// Two degrees of damage are told apart: bytes that are no archive give a null pointer, while a
// readable dictionary with unfit values gives a record that lacks those values.
TEST_F(RecordArchiveTest, CorruptOrForeignArchivesGiveNothingOrEmptyRecords) {
    EXPECT_EQ(base::Coder::unarchive<KVRUser>("not a plist"), nullptr);
    // Empty data is treated like corrupt data and does not give an empty record.
    EXPECT_EQ(base::Coder::unarchive<KVROrder>(""), nullptr);
    // Fields of the wrong kind read as empty values.
    const auto user = base::Coder::unarchive<KVRUser>(base::Coder::archivedValueData(
        Json{{"user_Id", "12"}, {"nick_name", 5}, {"is_login", Json::array()}}));
    ASSERT_TRUE(user);
    // An array stands where the flag should be. It reads as false, so a damaged archive does not
    // restore a logged-in user.
    EXPECT_FALSE(user->isLogin);
    const auto order = base::Coder::unarchive<KVROrder>(
        base::Coder::archivedValueData(Json{{"items", Json::array({1, "x", Json{{"count", 2}}})}}));
    ASSERT_TRUE(order);
    ASSERT_TRUE(order->orderItems);
    // The archived list holds a number, a text and a dictionary. Only the dictionary can become a
    // line, and the other two are dropped without costing the order or its list.
    ASSERT_EQ(order->orderItems->size(), 1u);
    EXPECT_EQ(order->orderItems->front()->count, 2);
}

} // namespace
