// Reading a list of 100 addresses, whose names come from the region tree: with the tree parsed once and shared
// (what address reading does), against loading and parsing the resource for every address. Loading the tree
// itself is measured against a plain read and parse of the same file, its floor.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRArea.h"
#include "app/api/records/KVRRegionTree.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"

namespace {

constexpr int kAddressCount = 100;

// A reply's address list spread over the country: ids taken from the tree itself.
std::vector<base::Json> addressReplies() {
    const auto tree = KVRRegionTree::shared();
    std::vector<base::Json> replies;
    for (int i = 0; static_cast<int>(replies.size()) < kAddressCount; ++i) {
        const auto& province = (*tree->provinces)[i % tree->provinces->size()];
        const auto& city = (*province->cities)[i % province->cities->size()];
        const auto& district = (*city->districts)[i % city->districts->size()];
        replies.push_back(base::Json{{"address_id", i},
                                     {"real_name", "收件人"},
                                     {"province", province->provinceID},
                                     {"province_name", "省"},
                                     {"city", city->cityID},
                                     {"city_name", "市"},
                                     {"district", district->districtID},
                                     {"district_name", "区"},
                                     {"address_detail", "1 号"}});
    }
    return replies;
}

void BM_AddressesWithSharedTree(benchmark::State& state) {
    const auto replies = addressReplies();
    for (auto _ : state) {
        for (const auto& reply : replies) {
            benchmark::DoNotOptimize(KVRAddress::addressWithDict(reply));
        }
    }
    state.SetItemsProcessed(state.iterations() * kAddressCount);
}
BENCHMARK(BM_AddressesWithSharedTree)->Unit(benchmark::kMillisecond);

// The former way: every address loads the resource, parses it and builds a tree of its own before the names are
// looked up.
void BM_AddressesParsingTreePerAddress(benchmark::State& state) {
    const auto replies = addressReplies();
    const auto path = *base::Bundle::main().pathForResource("address", "json");
    for (auto _ : state) {
        for (const auto& reply : replies) {
            auto address = KVRAddress::addressWithDict(reply);
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto area = KVRArea::areaWithDict(base::parseJson(text).value_or(base::Json::object()));
            address->replaceNamesFromArea(*area);
            benchmark::DoNotOptimize(address);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAddressCount);
}
BENCHMARK(BM_AddressesParsingTreePerAddress)->Unit(benchmark::kMillisecond);

// What the app does once per process: read address.json and build the tree.
void BM_LoadRegionTree(benchmark::State& state) {
    for (auto _ : state) {
        auto tree = KVRRegionTree::load();
        if (!tree->provinces || tree->provinces->empty()) state.SkipWithError("no provinces");
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_LoadRegionTree)->Unit(benchmark::kMillisecond);

// The floor for the above: the file read in one go and parsed by nlohmann::json, no checks and no tree.
void BM_PlainParseOfRegionFile(benchmark::State& state) {
    const auto path = *base::Bundle::main().pathForResource("address", "json");
    for (auto _ : state) {
        const auto text = base::AtomicFile::read(path);
        auto json = nlohmann::json::parse(text.value_or("{}"));
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_PlainParseOfRegionFile)->Unit(benchmark::kMillisecond);

} // namespace
