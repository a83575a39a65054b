#include "DemoShopFixture.h"

#include "app/api/records/KVROptometry.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;

// The demo shop installs its prescriptions.
using DemoPrescriptionsTest = demoshop::DemoShopFixture;

// The member's prescriptions (the demo's member token): a guest has none and cannot add or delete any.
TEST_F(DemoPrescriptionsTest, ListAddChangeAndDeleteForOneRun) {
    auto member = [](std::map<std::string, std::string> fields = {}) {
        fields["access_token"] = DemoSignIn::kMemberToken;
        return fields;
    };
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

    EXPECT_EQ(dataOf("optometry/list_new"), Json::array()) << "a guest's";
    EXPECT_EQ(postSigned("optometry/add_new", {{"optometry_id", "0"}, {"name", "访客"}}).value("code", 0),
              DemoStore::kRefused);
    EXPECT_EQ(postSigned("optometry/delete", {{"optometry_id", "301"}}).value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(dataOf("optometry/list_new", member()).size(), 2u);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

} // namespace
