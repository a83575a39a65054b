#include "DemoShopFixture.h"

#include <vector>

#include "app/api/APIClient.h"
#include "app/api/records/KVROptometry.h"
#include "platform/base/Bitmap.h"
#include "tools/shop-server/DemoPrescriptions.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;
using Fields = std::map<std::string, std::string>;

// The demo shop installs its prescriptions.
using DemoPrescriptionsTest = demoshop::DemoShopFixture;

// The member's own request.
Fields member(Fields fields = {}) {
    fields["access_token"] = DemoSignIn::kMemberToken;
    return fields;
}

// A value as the app writes it into its form.
std::string sent(const Json& value) { return APIClient::parameterText(value).value_or("?"); }

// The member's prescriptions (the demo's member token): a guest is asked to sign in, another shopper has none.
TEST_F(DemoPrescriptionsTest, ListAddChangeAndDeleteForOneRun) {
    auto list = dataOf("optometry/list_new", member());
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    auto photo = KVROptometry::optometryWithDictionary(list[1]);
    ASSERT_TRUE(photo->optometryImage);
    EXPECT_TRUE(photo->optometryImage->starts_with(server->rootUrl() + "/images/"));

    auto added = dataOf("optometry/add_new", member({{"optometry_id", "0"}, {"name", "新"}, {"pupil_distance", "62"},
                                                     {"left_sphere", "-1.25"}, {"image_has", "0"}}));
    const auto id = added.value("optometry_id", std::int64_t{0});
    EXPECT_GT(id, 0);
    dataOf("optometry/add_new", member({{"optometry_id", std::to_string(id)}, {"name", "改"}, {"pupil_distance", "64"}}));
    list = dataOf("optometry/list_new", member());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(KVROptometry::optometryWithDictionary(list[2])->name, "改");
    EXPECT_EQ(KVROptometry::optometryWithDictionary(list[2])->pd, 64);

    dataOf("optometry/delete", member({{"optometry_id", std::to_string(id)}}));
    EXPECT_EQ(dataOf("optometry/list_new", member()).size(), 2u);
    EXPECT_EQ(postSigned("optometry/delete", member({{"optometry_id", "999999"}})).value("code", 0), 1010);

    EXPECT_EQ(dataOf("optometry/list_new"), Json::array()) << "another shopper's";
    const std::string guest = newGuestToken();
    for (const auto& [path, fields] : {std::pair<const char*, Fields>{"optometry/list_new", {}},
                                       {"optometry/add_new", {{"optometry_id", "0"}, {"name", "访客"}}},
                                       {"optometry/delete", {{"optometry_id", "301"}}}}) {
        Fields asGuest = fields;
        asGuest["access_token"] = guest;
        const Json refused = postSigned(path, asGuest);
        EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused) << path;
        EXPECT_EQ(refused.value("message", ""), "请先登录") << path;
    }
    EXPECT_EQ(dataOf("optometry/list_new", member()).size(), 2u);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// Every value the app's forms offer is kept as sent: the chooser's +10.00 … −10.00 and the editor's 0.00 … −10.00
// (whose first row is −0.25 × 0, a negative zero) in quarter steps, axes 0 … 180, distances 50 … 75 mm, and the
// photo-only prescription whose values are all 0.
TEST_F(DemoPrescriptionsTest, EveryValueTheAppsFormsCanSendIsKept) {
    std::vector<double> powers = {-0.25 * 0};
    for (int row = 0; row <= 80; ++row) powers.push_back(10 - 0.25 * row);
    std::vector<std::int64_t> distances = {0};
    for (std::int64_t mm = 50; mm <= 75; ++mm) distances.push_back(mm);
    for (std::size_t row = 0; row <= 180; ++row) {
        const double sphere = powers[row % powers.size()];
        const double cylinder = powers[(row + 40) % powers.size()];
        const auto axis = static_cast<std::int64_t>(row);
        const std::int64_t distance = distances[row % distances.size()];
        const Json reply = postSigned(
            "optometry/add_new",
            member({{"optometry_id", "301"}, {"name", "日常配镜"}, {"left_sphere", sent(sphere)},
                    {"right_sphere", sent(cylinder)}, {"left_cylinder", sent(cylinder)},
                    {"right_cylinder", sent(sphere)}, {"left_axis", sent(axis)}, {"right_axis", sent(180 - axis)},
                    {"pupil_distance", sent(distance)}, {"image_has", sent(static_cast<std::int64_t>(row % 2))}}));
        ASSERT_EQ(reply.value("code", 0), 1) << "row " << row << ": " << reply.dump();
        const auto kept = KVROptometry::optometryWithDictionary(reply["data"]);
        EXPECT_EQ(kept->leftDegree, sphere) << row;
        EXPECT_EQ(kept->rightDegree, cylinder) << row;
        EXPECT_EQ(kept->leftAstigmatism, cylinder) << row;
        EXPECT_EQ(kept->rightAstigmatism, sphere) << row;
        EXPECT_EQ(kept->leftAxial, axis) << row;
        EXPECT_EQ(kept->rightAxial, 180 - axis) << row;
        EXPECT_EQ(kept->pd, distance) << row;
    }
}

// A value no prescription has (or no number at all) is refused with a message naming the field, on a new
// prescription and on a change alike, and nothing is kept.
TEST_F(DemoPrescriptionsTest, AValueOffItsFieldsRuleIsRefusedWithAMessageNamingIt) {
    const Json before = dataOf("optometry/list_new", member());
    struct Case {
        const char* field;
        const char* text;
        const char* named; // in the message
    };
    const Case cases[] = {
        {"left_axis", "1e300", "左眼轴位"},      {"right_axis", "181", "右眼轴位"},
        {"left_axis", "-5", "左眼轴位"},         {"left_axis", "90.5", "左眼轴位"},
        {"pupil_distance", "-5", "瞳距"},        {"pupil_distance", "30", "瞳距"},
        {"pupil_distance", "1e2", "瞳距"},       {"left_sphere", "nan", "左眼球镜"},
        {"right_sphere", "inf", "右眼球镜"},     {"left_sphere", "-2.1", "左眼球镜"},
        {"left_sphere", "-25", "左眼球镜"},      {"left_cylinder", "0x5", "左眼柱镜"},
        {"right_cylinder", "-10.25", "右眼柱镜"}, {"right_cylinder", "", "右眼柱镜"},
        {"image_has", "2", "验光单照片"},
    };
    for (const char* id : {"0", "301"}) {
        for (const auto& c : cases) {
            Fields fields = member({{"optometry_id", id}, {"name", "新"}, {"pupil_distance", "62"}});
            fields[c.field] = c.text;
            const Json reply = postSigned("optometry/add_new", fields);
            EXPECT_EQ(reply.value("code", 0), 1002) << id << " " << c.field << "=" << c.text;
            EXPECT_NE(reply.value("message", "").find(c.named), std::string::npos) << reply.dump();
        }
    }
    // An id that names no prescription, written any odd way, is answered as one that does not exist.
    for (const char* id : {"abc", "-1", "1.5", "1e3", "0x12D"}) {
        EXPECT_EQ(postSigned("optometry/add_new", member({{"optometry_id", id}, {"name", "新"}})).value("code", 0), 1010)
            << id;
        EXPECT_EQ(postSigned("optometry/delete", member({{"optometry_id", id}})).value("code", 0), 1010) << id;
    }
    EXPECT_EQ(dataOf("optometry/list_new", member()), before);
}

TEST_F(DemoPrescriptionsTest, NamesAndPhotoAddressesAreBoundedAndAMemberKeepsAtMostThirty) {
    auto add = [this](Fields fields) {
        fields.emplace("optometry_id", "0");
        fields.emplace("name", "验光单");
        return postSigned("optometry/add_new", member(fields));
    };
    std::string thirty = "配镜";
    while (thirty.size() < 29 * 3) thirty += "名";
    thirty += "😀";
    ASSERT_EQ(add({{"name", thirty}}).value("code", 0), 1) << "thirty characters, one of them an emoji";
    // The photo is the member's own upload; an address past the bound is refused for its length.
    const std::string photo = uploadAs("image/upload", *base::Bitmap::filled(8, 8, 0x3366CCFF).encodeJpeg(90),
                                       DemoSignIn::kMemberToken)["data"]
                                  .value("url", "");
    ASSERT_EQ(add({{"name", "照片"}, {"image_has", "1"}, {"optometry_image", photo}}).value("code", 0), 1);
    for (const auto& [field, text] : std::vector<std::pair<std::string, std::string>>{
             {"name", thirty + "名"}, {"name", std::string(100'000, 'n')}, {"name", "\xFF\xFE"},
             {"optometry_image", photo + std::string(1024, 'p')}}) {
        const Json refused = add({{field, text}});
        EXPECT_EQ(refused.value("code", 0), 1002) << field << " of " << text.size() << " bytes";
        EXPECT_FALSE(refused.value("message", "").empty());
    }
    EXPECT_NE(add({{"name", thirty + "名"}}).value("message", "").find("30"), std::string::npos);

    // Up to the bound, past which a new one is refused; one may still be changed, and deleting one makes room.
    std::size_t kept = dataOf("optometry/list_new", member()).size();
    while (kept < DemoPrescriptions::kMostKept) {
        ASSERT_EQ(add({}).value("code", 0), 1) << kept;
        ++kept;
    }
    const Json full = add({});
    EXPECT_EQ(full.value("code", 0), 1002);
    EXPECT_EQ(full.value("message", ""), "最多只能保存30张验光单");
    EXPECT_EQ(add({{"optometry_id", "301"}, {"name", "改"}}).value("code", 0), 1);
    dataOf("optometry/delete", member({{"optometry_id", "302"}}));
    EXPECT_EQ(add({}).value("code", 0), 1);
    const Json list = postSigned("optometry/list_new", member());
    EXPECT_EQ(list["data"].size(), DemoPrescriptions::kMostKept);
    EXPECT_LT(list.dump().size(), 4u * 1024 * 1024) << "within what the app reads of a reply";
}

} // namespace
