#include "DemoShopFixture.h"

#include "app/api/records/KVROptometry.h"
#include "tools/shop-server/DemoPrescriptions.h"

namespace {

class DemoPrescriptionsTest : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        demoshop::DemoShopFixture::SetUp();
        prescriptions = std::make_unique<DemoPrescriptions>(*server, demoshop::kDemoFolder);
        prescriptions->install();
    }
    std::unique_ptr<DemoPrescriptions> prescriptions;
};

TEST_F(DemoPrescriptionsTest, ListAddChangeAndDeleteForOneRun) {
    auto list = dataOf("optometry/list_new");
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    auto photo = KVROptometry::optometryWithDictionary(list[1]);
    ASSERT_TRUE(photo->optometryImage);
    EXPECT_TRUE(photo->optometryImage->starts_with(server->rootUrl() + "/images/"));

    auto added = dataOf("optometry/add_new", {{"optometry_id", "0"}, {"name", "新"}, {"pupil_distance", "62"},
                                              {"left_sphere", "-1.25"}, {"image_has", "0"}});
    const auto id = added.value("optometry_id", std::int64_t{0});
    EXPECT_GT(id, 0);
    dataOf("optometry/add_new", {{"optometry_id", std::to_string(id)}, {"name", "改"}, {"pupil_distance", "64"}});
    list = dataOf("optometry/list_new");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(KVROptometry::optometryWithDictionary(list[2])->name, "改");
    EXPECT_EQ(KVROptometry::optometryWithDictionary(list[2])->pd, 64);

    dataOf("optometry/delete", {{"optometry_id", std::to_string(id)}});
    EXPECT_EQ(dataOf("optometry/list_new").size(), 2u);
    EXPECT_EQ(postSigned("optometry/delete", {{"optometry_id", "999999"}}).value("code", 0), 1010);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

} // namespace
