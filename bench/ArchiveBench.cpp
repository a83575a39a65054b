// Keyed archives: the list caches (orders, addresses, prescriptions) are written and read as one archive file.
// Each figure runs at 1k, 8k and 64k records, with the same rows written and read as a JSON file (same safe write)
// for reference; "per_record" is the time per record, which should stay flat across sizes. After the table the
// program prints the ratios from the same run: per-record time at each size against 1k (goal: within 1.5x), and
// archive against JSON at each size (goal: within 1.3x). Each figure is the median of five interleaved repetitions
// unless --benchmark_repetitions says otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/MedianTimes.h"
#include "platform/base/AtomicFile.h"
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

// The same rows as a JSON array of objects, the reference an archive is compared with.
nlohmann::json jsonOf(const std::vector<std::shared_ptr<Row>>& rows) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& row : rows) {
        array.push_back({{"id", row->id},
                         {"name", row->name},
                         {"address", row->address},
                         {"price", row->price},
                         {"count", row->count},
                         {"is_default", row->isDefault},
                         {"tags", row->tags}});
    }
    return array;
}

std::vector<std::shared_ptr<Row>> rowsOf(const nlohmann::json& array) {
    std::vector<std::shared_ptr<Row>> rows;
    rows.reserve(array.size());
    for (const auto& object : array) {
        auto row = std::make_shared<Row>();
        row->id = object.value("id", std::int64_t{0});
        row->name = object.value("name", std::string());
        row->address = object.value("address", std::string());
        row->price = object.value("price", 0.0);
        row->count = object.value("count", std::int64_t{0});
        row->isDefault = object.value("is_default", false);
        row->tags = object.value("tags", std::vector<std::string>());
        rows.push_back(std::move(row));
    }
    return rows;
}

void reportPerRecord(benchmark::State& state, int rows) {
    const auto records = static_cast<double>(state.iterations()) * rows;
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    state.counters["per_record"] =
        benchmark::Counter(records, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each write makes a new file: a file that already holds the bytes is left as it is, which is not what is measured.
void forgetFile(benchmark::State& state, const std::filesystem::path& path) {
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
}

void BM_WriteArchive(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    testing::TemporaryHome home;
    const auto rows = makeRows(count);
    const auto path = base::sandbox::documents() / "rows.plist";
    for (auto _ : state) {
        forgetFile(state, path);
        if (!base::Coder::archiveListToFile(rows, path)) state.SkipWithError("write failed");
    }
    reportPerRecord(state, count);
}

void BM_WriteJson(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    testing::TemporaryHome home;
    const auto rows = makeRows(count);
    const auto path = base::sandbox::documents() / "rows.json";
    for (auto _ : state) {
        forgetFile(state, path);
        if (!base::AtomicFile::write(path, jsonOf(rows).dump())) state.SkipWithError("write failed");
    }
    reportPerRecord(state, count);
}

void BM_ReadArchive(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    testing::TemporaryHome home;
    const auto path = base::sandbox::documents() / "rows.plist";
    base::Coder::archiveListToFile(makeRows(count), path);
    for (auto _ : state) {
        auto rows = base::Coder::unarchiveListFromFile<Row>(path);
        if (!rows || rows->size() != static_cast<std::size_t>(count)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(rows);
    }
    reportPerRecord(state, count);
}

void BM_ReadJson(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    testing::TemporaryHome home;
    const auto path = base::sandbox::documents() / "rows.json";
    base::AtomicFile::write(path, jsonOf(makeRows(count)).dump());
    for (auto _ : state) {
        const auto bytes = base::AtomicFile::read(path);
        auto rows = rowsOf(nlohmann::json::parse(bytes.value_or("[]"), nullptr, false));
        if (rows.size() != static_cast<std::size_t>(count)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(rows);
    }
    reportPerRecord(state, count);
}

// The encoding and decoding alone, without the file and its flush to disk.
void BM_InMemoryRoundTrip(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto rows = makeRows(count);
    for (auto _ : state) {
        const std::string bytes = base::Coder::archivedListData(rows);
        auto restored = base::Coder::unarchiveList<Row>(bytes);
        benchmark::DoNotOptimize(restored);
    }
    reportPerRecord(state, count);
}

void recordSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1'000)->Arg(8'000)->Arg(64'000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_WriteArchive)->Apply(recordSizes);
BENCHMARK(BM_WriteJson)->Apply(recordSizes);
BENCHMARK(BM_ReadArchive)->Apply(recordSizes);
BENCHMARK(BM_ReadJson)->Apply(recordSizes);
BENCHMARK(BM_InMemoryRoundTrip)->Apply(recordSizes);

// Processor time: on a shared machine it moves less than wall time with the other work; the archive and the JSON file
// are written with the same safe write, so the flush to disk weighs alike on both.
void printRatios(const MedianTimes& times) {
    auto figure = [&](const std::string& bench, int records) {
        return times.seconds(bench + "/" + std::to_string(records)) / records;
    };
    const int sizes[] = {1'000, 8'000, 64'000};
    std::printf("\nRatios from this run (processor time per record, medians)\n");
    for (const char* bench : {"BM_WriteArchive", "BM_ReadArchive", "BM_WriteJson", "BM_ReadJson", "BM_InMemoryRoundTrip"}) {
        const double base = figure(bench, 1'000);
        if (base <= 0) continue;
        std::printf("  %-22s per record vs 1k:", bench);
        for (int records : sizes) {
            if (figure(bench, records) > 0) std::printf("  %dk %.2fx", records / 1000, figure(bench, records) / base);
        }
        std::printf("   (goal <= 1.5x)\n");
    }
    for (const auto& [archive, json] : {std::pair{"BM_WriteArchive", "BM_WriteJson"}, std::pair{"BM_ReadArchive", "BM_ReadJson"}}) {
        std::printf("  %-22s vs %-12s:", archive, json);
        for (int records : sizes) {
            if (figure(archive, records) > 0 && figure(json, records) > 0) {
                std::printf("  %dk %.2fx", records / 1000, figure(archive, records) / figure(json, records));
            }
        }
        std::printf("   (goal <= 1.3x)\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    return runThenPrint(argc, argv, printRatios);
}
