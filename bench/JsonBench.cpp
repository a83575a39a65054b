// How long a large product-list reply takes to parse, and to parse and read into records, on the main thread.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/base/ValueReading.h"

namespace {

using base::Json;

// A product-list reply of about 200 KB: the server's envelope around 600 products, with the mix of number
// and text fields, Chinese names and nested picture lists that real replies carry.
const std::string& productListReply() {
    // Built once, on the first call, so every benchmark parses identical bytes and its
    // construction stays out of the timed loops.
    static const std::string reply = [] {
        const char* names[] = {"时尚超轻钛架近视眼镜", "复古圆框板材眼镜架", "防蓝光平光镜", "偏光太阳镜 男女同款"};
        Json list = Json::array();
        for (int i = 0; i < 600; ++i) {
            Json pictures = Json::array();
            for (int p = 0; p < 2; ++p) {
                pictures.push_back({{"url", "https://img.kelvora.example/p/" + std::to_string(i) + "_" +
                                                std::to_string(p) + ".jpg"},
                                    {"width", 750},
                                    {"height", 750}});
            }
            // Types are mixed on purpose across fields and rows: product 0 has the text "100000"
            // as product_id but the number 500000 as goods_id, a price of "99.00" as text and a
            // market_price of 199.5 as a number. Its is_new is "1" and its brand null, while
            // product 1 has false and a name.
            list.push_back({
                {"product_id", std::to_string(100000 + i)},
                {"goods_id", 500000 + i},
                {"name", std::string(names[i % 4]) + " " + std::to_string(i)},
                {"price", std::to_string(99 + i % 300) + ".00"},
                {"market_price", 199.5 + i},
                {"sales", i * 7},
                {"is_new", i % 2 == 0 ? Json("1") : Json(false)},
                {"brand", i % 5 == 0 ? Json(nullptr) : Json("Kelvora")},
                {"pictures", pictures},
            });
        }
        // The products sit two levels down, under data and then list, which is the path the
        // reading benchmark follows.
        const Json envelope = {
            {"code", 1}, {"message", "ok"}, {"has_more", true}, {"data", {{"list", list}, {"page", 1}}}};
        return base::writeJson(envelope);
    }();
    return reply;
}

// Reads one product the way a record's factory does: every field through objectForKeyNotNull.
struct ProductFields {
    // The defaults stay in place for any field whose lookup returns null, such as the null brand
    // of every fifth product.
    long long productId = 0;
    long long goodsId = 0;
    std::string name;
    double price = 0;
    double marketPrice = 0;
    long long sales = 0;
    bool isNew = false;
    std::string brand;
    long long pictureArea = 0;
};

// Each lookup gives a pointer into the product, or null to skip the field. The conversion is
// picked by the field's type, not by the JSON type, so integerValue handles both the text
// product_id and the numeric goods_id.
ProductFields readProduct(const Json& product) {
    ProductFields fields;
    if (const Json* v = base::objectForKeyNotNull(product, "product_id")) fields.productId = base::integerValue(*v);
    if (const Json* v = base::objectForKeyNotNull(product, "goods_id")) fields.goodsId = base::integerValue(*v);
    if (const Json* v = base::objectForKeyNotNull(product, "name")) fields.name = base::describe(*v);
    if (const Json* v = base::objectForKeyNotNull(product, "price")) fields.price = base::doubleValue(*v);
    if (const Json* v = base::objectForKeyNotNull(product, "market_price")) fields.marketPrice = base::doubleValue(*v);
    if (const Json* v = base::objectForKeyNotNull(product, "sales")) fields.sales = base::integerValue(*v);
    if (const Json* v = base::objectForKeyNotNull(product, "is_new")) fields.isNew = base::boolValue(*v);
    if (const Json* v = base::objectForKeyNotNull(product, "brand")) fields.brand = base::describe(*v);
    // The array check keeps a value of another type from being walked as a list of pictures.
    if (const Json* pictures = base::objectForKeyNotNull(product, "pictures"); pictures && pictures->is_array()) {
        for (const Json& picture : *pictures) {
            const Json* width = base::objectForKeyNotNull(picture, "width");
            const Json* height = base::objectForKeyNotNull(picture, "height");
            // A picture lacking either side adds nothing. With two pictures of 750 by 750, each
            // product here sums to 1125000.
            if (width && height) {
                fields.pictureArea += base::integerValue(*width) * base::integerValue(*height);
            }
        }
    }
    return fields;
}

// The reply is fetched before the loop, so each iteration covers one parse and the destruction of
// its result.
void BM_ParseProductList(benchmark::State& state) {
    const std::string& reply = productListReply();
    for (auto _ : state) {
        auto parsed = base::parseJson(reply);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
    // Reports the actual size next to the time, since it follows from the generated products and
    // is not fixed anywhere.
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_ParseProductList)->Unit(benchmark::kMillisecond);

// nlohmann's parser alone, to show what parseJson's nesting guard adds.
void BM_ParseProductListUnguarded(benchmark::State& state) {
    const std::string& reply = productListReply();
    for (auto _ : state) {
        // With exceptions off, malformed input gives a discarded value instead of a throw.
        Json parsed = Json::parse(reply, nullptr, /*allow_exceptions=*/false);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_ParseProductListUnguarded)->Unit(benchmark::kMillisecond);

// Uses the same reply and the same byte count as the parse-only benchmark, so the gap between the
// two is the cost of walking the list and filling the records.
void BM_ParseAndReadProductList(benchmark::State& state) {
    const std::string& reply = productListReply();
    for (auto _ : state) {
        // Has to outlive data and list, which point into it. Each step below passes null on, so a
        // failed parse or missing key skips the loop.
        const auto parsed = base::parseJson(reply);
        const Json* data = parsed ? base::objectForKeyNotNull(*parsed, "data") : nullptr;
        const Json* list = data ? base::objectForKeyNotNull(*data, "list") : nullptr;
        long long checksum = 0;
        if (list && list->is_array()) {
            for (const Json& product : *list) {
                const ProductFields fields = readProduct(product);
                // Folds a few fields of each record into one sum, which DoNotOptimize then keeps
                // alive so the compiler cannot drop the reading as unused work.
                checksum += fields.productId + fields.sales + static_cast<long long>(fields.name.size());
            }
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_ParseAndReadProductList)->Unit(benchmark::kMillisecond);

} // namespace
