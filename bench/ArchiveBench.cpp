// Keyed archives: the list caches (orders, addresses, prescriptions) are written and read as one archive file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Coder.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/TemporaryHome.h"

namespace {

// A small record of the size of an address or order row.
struct Row : base::Codable {
    std::int64_t id = 0;
    std::string name;
    std::string address;
    double price = 0;
    std::int64_t count = 0;
    bool isDefault = false;
    std::vector<std::string> tags;

    void encode(base::Coder& coder) const override {
        coder.encodeInt64("id", id);
        coder.encodeText("name", name);
        coder.encodeText("address", address);
        coder.encodeDouble("price", price);
        coder.encodeInt64("count", count);
        coder.encodeBool("is_default", isDefault);
        coder.encodeTexts("tags", tags);
    }
    void decode(const base::Coder& coder) override {
        id = coder.decodeInt64("id");
        name = coder.decodeText("name");
        address = coder.decodeText("address");
        price = coder.decodeDouble("price");
        count = coder.decodeInt64("count");
        isDefault = coder.decodeBool("is_default");
        tags = coder.decodeTexts("tags");
    }
};

std::vector<std::shared_ptr<Row>> makeRows(int count) {
    std::vector<std::shared_ptr<Row>> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto row = std::make_shared<Row>();
        row->id = 4'000'000'000LL + i;
        row->name = "收货人 " + std::to_string(i);
        row->address = "上海市 浦东新区 世纪大道 " + std::to_string(100 + i) + " 号";
        row->price = 199.5 + i;
        row->count = i % 7;
        row->isDefault = i == 0;
        row->tags = {"frame", "lens " + std::to_string(i % 3)};
        rows.push_back(std::move(row));
    }
    return rows;
}

constexpr int kRows = 1000;

void BM_WriteArchiveOf1000Rows(benchmark::State& state) {
    testing::TemporaryHome home;
    const auto rows = makeRows(kRows);
    const auto path = base::sandbox::documents() / "rows.plist";
    for (auto _ : state) {
        if (!base::Coder::archiveListToFile(rows, path)) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WriteArchiveOf1000Rows)->Unit(benchmark::kMillisecond);

void BM_ReadArchiveOf1000Rows(benchmark::State& state) {
    testing::TemporaryHome home;
    const auto path = base::sandbox::documents() / "rows.plist";
    base::Coder::archiveListToFile(makeRows(kRows), path);
    for (auto _ : state) {
        auto rows = base::Coder::unarchiveListFromFile<Row>(path);
        if (!rows || rows->size() != kRows) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadArchiveOf1000Rows)->Unit(benchmark::kMillisecond);

void BM_WriteThenReadArchiveOf1000Rows(benchmark::State& state) {
    testing::TemporaryHome home;
    const auto rows = makeRows(kRows);
    const auto path = base::sandbox::documents() / "rows.plist";
    for (auto _ : state) {
        base::Coder::archiveListToFile(rows, path);
        auto restored = base::Coder::unarchiveListFromFile<Row>(path);
        benchmark::DoNotOptimize(restored);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WriteThenReadArchiveOf1000Rows)->Unit(benchmark::kMillisecond);

// The encoding and decoding alone, without the file and its flush to disk.
void BM_InMemoryRoundTripOf1000Rows(benchmark::State& state) {
    const auto rows = makeRows(kRows);
    for (auto _ : state) {
        const std::string bytes = base::Coder::archivedListData(rows);
        auto restored = base::Coder::unarchiveList<Row>(bytes);
        benchmark::DoNotOptimize(restored);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InMemoryRoundTripOf1000Rows)->Unit(benchmark::kMillisecond);

} // namespace
