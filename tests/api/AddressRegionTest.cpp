// Addresses read from replies take their names from the shipped region tree; the tree's nodes read their resource
// forgivingly, and the tree is parsed once and shared.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRRegionTree.h"
#include "platform/testing/TemporaryHome.h"

using base::Json;

namespace {

Json addressReply(Json province, Json city, Json district) {
    Json reply = {{"address_id", 1},         {"real_name", "李四"},         {"province_name", "省X"},
                  {"city_name", "市X"},      {"district_name", "区X"},      {"address_detail", "1 号"}};
    if (!province.is_null()) reply["province"] = province;
    if (!city.is_null()) reply["city"] = city;
    if (!district.is_null()) reply["district"] = district;
    return reply;
}

struct NameCase {
    const char* name;
    Json province, city, district;
    const char *provinceName, *cityName, *districtName;
};

TEST(AddressRecord, NamesAreReplacedFromTheTreeAsFarAsIdsMatch) {
    const NameCase cases[] = {
        {"all three ids known", 110000, 110100, 110105, "北京市", "北京市", "朝阳区"},
        {"ids sent as texts", "440000", "440300", "440305", "广东省", "深圳市", "南山区"},
        {"district not in its city", 440000, 440300, 110105, "广东省", "深圳市", "区X"},
        {"city not in its province", 440000, 110100, 110105, "广东省", "市X", "区X"},
        {"unknown province", 990000, 440300, 440305, "省X", "市X", "区X"},
        {"no province key", nullptr, 440300, 440305, "省X", "市X", "区X"},
        {"second city level of a municipality", 500000, 500200, 500229, "重庆市", "县", "城口县"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto address = KVRAddress::addressWithDict(addressReply(c.province, c.city, c.district));
        EXPECT_EQ(address->provinceName, c.provinceName);
        EXPECT_EQ(address->cityName, c.cityName);
        EXPECT_EQ(address->districtName, c.districtName);
        EXPECT_EQ(address->realName, "李四");
        EXPECT_EQ(address->detailAddress, "1 号");
    }
    EXPECT_EQ(KVRAddress::addressWithDict(addressReply(nullptr, nullptr, nullptr))->proviceID, 0);
}

TEST(AddressRecord, ReplacementWalksTheGivenTreeInOrder) {
    // Two provinces share an id: the walk goes on past a province whose districts do not match.
    const auto area = KVRArea::areaWithDict(Json::parse(R"({"areas": [
        {"province_id": 1, "province_name": "甲", "cities": [{"city_id": 10, "city_name": "甲市", "districts": []}]},
        {"province_id": 1, "province_name": "乙", "cities": [
            {"city_id": 10, "city_name": "乙市", "districts": [{"district_id": 100, "district_name": "乙区"}]}]},
        {"province_id": 1, "province_name": "丙"}]})"));
    KVRAddress address;
    address.proviceID = 1;
    address.cityID = 10;
    address.districtID = 100;
    address.replaceNamesFromArea(*area);
    EXPECT_EQ(address.provinceName, "乙") << "a full match ends the walk";
    EXPECT_EQ(address.cityName, "乙市");
    EXPECT_EQ(address.districtName, "乙区");

    address.districtID = 999;
    address.districtName = "server";
    address.replaceNamesFromArea(*area);
    EXPECT_EQ(address.provinceName, "丙") << "without a district match the last matching province wins";
    EXPECT_EQ(address.cityName, "乙市");
    EXPECT_EQ(address.districtName, "server");
}

TEST(RegionTree, ShippedTreeHoldsTheNationalDivisions) {
    const auto tree = KVRRegionTree::shared();
    ASSERT_TRUE(tree && tree->provinces);
    EXPECT_EQ(tree->provinces->size(), 31u);
    std::set<std::int64_t> ids;
    std::size_t districts = 0;
    for (const auto& province : *tree->provinces) {
        ASSERT_TRUE(province->cities);
        EXPECT_EQ(province->provinceID % 10000, 0) << province->provinceID;
        EXPECT_TRUE(province->provinceName && !province->provinceName->empty());
        for (const auto& city : *province->cities) {
            EXPECT_EQ(city->cityID / 10000, province->provinceID / 10000);
            ASSERT_TRUE(city->districts);
            for (const auto& district : *city->districts) {
                EXPECT_EQ(district->districtID / 100, city->cityID / 100);
                EXPECT_TRUE(ids.insert(district->districtID).second) << "duplicate id " << district->districtID;
                ++districts;
            }
        }
    }
    EXPECT_GT(districts, 2800u);
}

TEST(RegionTree, IsParsedOnceAndSharedAcrossThreads) {
    std::vector<const KVRArea*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = KVRRegionTree::shared().get(); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto* tree : seen) EXPECT_EQ(tree, seen.front());
    EXPECT_EQ(KVRAddress().getArea().get(), seen.front());
    EXPECT_NE(KVRRegionTree::load().get(), seen.front()) << "load() gives a private copy";
}

TEST(RegionTree, NodesTreatNullAndWrongKindsAsAbsent) {
    const auto area = KVRArea::areaWithDict(Json::parse(R"({"areas": [
        {"province_id": null, "province_name": null, "cities": null},
        {"province_id": "310000", "province_name": ["x"], "cities": {"city_id": 1}},
        {"province_id": 320000, "province_name": "江苏省"},
        {"province_id": 330000, "cities": [7, {"city_id": 330100, "city_name": 5, "districts": "none"}]},
        "not a province"]})"));
    ASSERT_TRUE(area->provinces);
    ASSERT_EQ(area->provinces->size(), 5u);
    const auto& p = *area->provinces;
    EXPECT_EQ(p[0]->provinceID, 0);
    EXPECT_EQ(p[0]->provinceName, std::nullopt);
    ASSERT_TRUE(p[0]->cities);
    EXPECT_TRUE(p[0]->cities->empty());
    EXPECT_EQ(p[1]->provinceID, 310000);
    EXPECT_EQ(p[1]->provinceName, std::nullopt);
    EXPECT_TRUE(p[1]->cities->empty());
    ASSERT_TRUE(p[2]->cities) << "a province without \"cities\" has an empty city list";
    EXPECT_TRUE(p[2]->cities->empty());
    ASSERT_EQ(p[3]->cities->size(), 2u);
    const auto& cities = *p[3]->cities;
    EXPECT_EQ(cities[0]->cityID, 0) << "an element that is not a dictionary gives an empty node";
    EXPECT_EQ(cities[0]->districts, std::nullopt);
    EXPECT_EQ(cities[1]->cityID, 330100);
    EXPECT_EQ(cities[1]->cityName, "5");
    ASSERT_TRUE(cities[1]->districts);
    EXPECT_TRUE(cities[1]->districts->empty());
    EXPECT_EQ(p[4]->provinceID, 0);
}

TEST(RegionTree, MissingOrBrokenResourceGivesAnEmptyTree) {
    testing::TemporaryHome home;
    const auto broken = home.path() / "address.json";
    std::ofstream(broken) << R"({"areas": [{"province_id": 1,)";
    for (const auto& path : {broken, home.path() / "missing.json", home.path()}) {
        SCOPED_TRACE(path);
        const auto tree = KVRRegionTree::loadFromFile(path);
        ASSERT_TRUE(tree->provinces);
        EXPECT_TRUE(tree->provinces->empty());
    }
}

} // namespace
