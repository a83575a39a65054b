#include "tools/shop-server/DemoCatalogue.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/base/IcuStrings.h"
#include "platform/base/Utf16Text.h"
#include "tools/shop-server/DemoReply.h"

namespace {

using base::Json;

// The longest keyword looked at, in UTF-16 units; the rest is dropped.
constexpr std::size_t kLongestKeyword = 64;
constexpr std::size_t kMostSimilar = 6;
constexpr std::int64_t kSunglasses = 1;
constexpr const char* kShareHost = "https://m.kelvora.example/share/product/";

Json catalogueReadJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? base::parseJson(text.str()).value_or(Json()) : Json();
}

// An id, count or code given as an integer number or a text of digits; 0 for anything else.
std::int64_t catalogueInteger(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) return static_cast<std::int64_t>(value->get<double>());
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos) {
            return std::stoll(text);
        }
    }
    return 0;
}

std::string catalogueText(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return value->dump();
    return {};
}

// "128", "99.9" → fen; 0 for anything else.
std::int64_t cataloguePriceFen(const std::string& text) { return demoAmountFen(text).value_or(0); }

std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Letter case and full-width forms do not matter to a search.
icu::UnicodeString searchFolded(std::string_view text) {
    icu::UnicodeString folded = base::toUnicode(base::toHalfwidth(text));
    folded.foldCase();
    return folded;
}

std::vector<icu::UnicodeString> searchTerms(std::string_view keyword) {
    const icu::UnicodeString text = searchFolded(base::cutToUtf16Length(keyword, kLongestKeyword));
    std::vector<icu::UnicodeString> terms;
    icu::UnicodeString run;
    auto endRun = [&] {
        if (!run.isEmpty()) terms.push_back(run);
        run.remove();
    };
    for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
        const UChar32 c = text.char32At(at);
        const bool latin = c < 0x80 && (u_isalnum(c) || (c == '.' && !run.isEmpty()));
        if (latin) {
            run.append(c);
            continue;
        }
        endRun();
        if (u_isUWhiteSpace(c) || u_ispunct(c) || u_iscntrl(c)) continue;
        terms.emplace_back(c);
    }
    endRun();
    return terms;
}

struct Colour {
    std::string id;
    std::string name;
    std::string picture;
};

// The two colours of a derived product: its catalogue colour with its own picture, and a classic second one.
std::array<Colour, 2> derivedColours(std::int64_t productId, const Json& entry) {
    const std::int64_t code = catalogueInteger(entry, "color");
    std::string main = DemoCatalogue::colourName(code);
    const bool black = code == 5;
    return {{{std::to_string(productId * 10 + 1), main, catalogueText(entry, "image_url")},
             {std::to_string(productId * 10 + 2), black ? "玳瑁色" : "亮黑色",
              black ? "{{base}}/images/product1.png" : "{{base}}/images/product2.png"}}};
}

const char* frameTypeName(std::int64_t code) {
    switch (code) {
    case 2: return "半框";
    case 3: return "无框";
    default: return "全框";
    }
}

const char* wearerName(std::int64_t gender) {
    switch (gender) {
    case 1: return "男士";
    case 2: return "女士";
    default: return "男女通用";
    }
}

} // namespace

DemoCatalogue::Sort DemoCatalogue::barSort(long long code) {
    static constexpr std::array<SortKey, 3> kButtons = {SortKey::Sales, SortKey::Size, SortKey::Weight};
    if (code < 1 || code > 6) return {};
    return {kButtons[static_cast<std::size_t>((code - 1) / 2)], code % 2 == 0};
}

DemoCatalogue::Sort DemoCatalogue::searchSort(long long code) {
    switch (code) {
    case 1: return {SortKey::Weight, false};
    case 2: return {SortKey::Weight, true};
    case 3: return {SortKey::Size, false};
    case 4: return {SortKey::Size, true};
    case 5: return {SortKey::Sales, true};
    case 6: return {SortKey::Sales, false};
    default: return {};
    }
}

std::string DemoCatalogue::colourName(std::int64_t code) {
    static constexpr std::array<const char*, 10> kNames = {"经典色", "酒红色", "海军蓝", "墨绿色", "玳瑁色",
                                                           "亮黑色", "枪灰色", "香槟金", "银色",   "透明色"};
    return code >= 0 && code < static_cast<std::int64_t>(kNames.size()) ? kNames[static_cast<std::size_t>(code)]
                                                                          : kNames[0];
}

std::string DemoCatalogue::detailPagePath(std::int64_t productId) {
    return "/pages/product/" + std::to_string(productId) + ".html";
}

DemoCatalogue::DemoCatalogue(const std::filesystem::path& fixtures) {
    const Json list = catalogueReadJson(fixtures / "version_three" / "product_mall_filter" / "list.json");
    const Json* data = base::objectForKeyNotNull(list, "data");
    if (data && data->is_array()) {
        for (const auto& entry : *data) {
            const std::int64_t id = entry.is_object() ? catalogueInteger(entry, "product_id") : 0;
            if (id <= 0 || byId_.count(id)) continue;
            byId_[id] = products_.size();
            products_.push_back(entry);
        }
    }
    const Json lenses = catalogueReadJson(fixtures / "glass_lenses" / "list_new" / "default.json");
    if (lenses.is_array()) {
        for (const auto& lens : lenses) {
            if (lens.is_object() && catalogueInteger(lens, "glass_lens_id") > 0) lenses_.push_back(lens);
        }
    }
    const Json reviews = catalogueReadJson(fixtures / "comment" / "list" / "default.json");
    reviewCount_ = static_cast<std::size_t>(std::max<std::int64_t>(0, catalogueInteger(reviews, "total_count")));
}

const base::Json* DemoCatalogue::product(std::int64_t productId) const {
    const auto found = byId_.find(productId);
    return found == byId_.end() ? nullptr : &products_[found->second];
}

std::vector<base::Json> DemoCatalogue::search(std::string_view keyword) const {
    const auto terms = searchTerms(keyword);
    std::vector<Json> found;
    for (const auto& entry : products_) {
        const bool sunglasses = catalogueInteger(entry, "goods_type") == kSunglasses;
        const icu::UnicodeString haystack =
            searchFolded(catalogueText(entry, "name") + " " + catalogueText(entry, "product_material") + " " +
                         catalogueText(entry, "glass_lenss") + " " + (sunglasses ? "太阳镜 墨镜" : "光学镜架 近视眼镜"));
        const bool all = std::all_of(terms.begin(), terms.end(),
                                     [&haystack](const icu::UnicodeString& term) { return haystack.indexOf(term) >= 0; });
        if (all) found.push_back(entry);
    }
    return found;
}

std::int64_t DemoCatalogue::sortValue(const base::Json& entry, SortKey key) const {
    const Json* own = product(catalogueInteger(entry, "product_id"));
    auto valueOf = [&](std::initializer_list<const char*> keys) -> std::int64_t {
        for (const char* name : keys) {
            if (base::objectForKeyNotNull(entry, name)) return catalogueInteger(entry, name);
        }
        return own ? catalogueInteger(*own, *keys.begin()) : 0;
    };
    switch (key) {
    case SortKey::Sales: return valueOf({"sales_month", "product_sales"});
    case SortKey::Size: return valueOf({"size"});
    case SortKey::Weight: return valueOf({"weight"});
    case SortKey::None: break;
    }
    return 0;
}

void DemoCatalogue::sort(std::vector<base::Json>& entries, Sort order) const {
    if (order.key == SortKey::None) return;
    std::vector<std::pair<std::int64_t, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(sortValue(entries[i], order.key), i);
    std::stable_sort(keys.begin(), keys.end(), [&order](const auto& a, const auto& b) {
        return order.descending ? a.first > b.first : a.first < b.first;
    });
    std::vector<Json> sorted;
    sorted.reserve(entries.size());
    for (const auto& [value, index] : keys) sorted.push_back(std::move(entries[index]));
    entries = std::move(sorted);
}

const base::Json* DemoCatalogue::defaultLens(const base::Json& entry) const {
    if (lenses_.empty()) return nullptr;
    const std::string lens = catalogueText(entry, "glass_lenss");
    const std::string index = lens.substr(0, std::min(lens.find_first_not_of("0123456789."), lens.size()));
    if (!index.empty()) {
        for (const auto& candidate : lenses_) {
            if (catalogueText(candidate, "name").starts_with(index)) return &candidate;
        }
    }
    return &lenses_.front();
}

std::optional<base::Json> DemoCatalogue::detail(std::int64_t productId) const {
    const Json* found = product(productId);
    if (!found) return std::nullopt;
    const Json& entry = *found;
    const bool sunglasses = catalogueInteger(entry, "goods_type") == kSunglasses;
    const auto colours = derivedColours(productId, entry);
    // Two sizes a step apart; the frame's whole width from the lens width and the bridge.
    const std::int64_t lensWidth = std::clamp<std::int64_t>(catalogueInteger(entry, "size"), 30, 80);
    const std::int64_t bridge = sunglasses ? 16 : 18;
    const std::string temple = sunglasses ? "140" : "145";
    // The stock of the catalogue shared out among the four choices, most of it on the first.
    const std::int64_t stock = std::max<std::int64_t>(0, catalogueInteger(entry, "inventory"));
    const std::array<std::int64_t, 4> stocks = {stock - 3 * (stock / 4), stock / 4, stock / 4, stock / 4};

    Json inventory = Json::array();
    Json images = Json::array();
    // The first choice in stock opens the page; with nothing in stock, the first of all.
    std::optional<std::pair<std::size_t, std::string>> opening;
    std::string firstSize;
    for (std::size_t c = 0; c < colours.size(); ++c) {
        Json sizes = Json::array();
        for (std::size_t s = 0; s < 2; ++s) {
            const std::int64_t width = lensWidth + 2 * static_cast<std::int64_t>(s);
            const std::string size = std::to_string(width) + "口" + std::to_string(bridge) + "-" + temple;
            const std::int64_t units = stocks[c * 2 + s];
            sizes.push_back({{"size", size}, {"stock", units}, {"frame_width", 2 * width + bridge + 20}});
            if (firstSize.empty()) firstSize = size;
            if (units > 0 && !opening) opening.emplace(c, size);
        }
        inventory.push_back({{"color_id", colours[c].id},
                             {"color_name", colours[c].name},
                             {"thumbnail", colours[c].picture},
                             {"sizeVos", std::move(sizes)}});
        images.push_back({{"url", colours[c].picture}, {"corlor_id", colours[c].id}});
    }
    if (!opening) opening.emplace(0, firstSize);
    const Colour& defaultColour = colours[opening->first];

    const std::string material = catalogueText(entry, "product_material");
    Json detail = {
        {"product_id", productId},
        {"productIdNum", productId},
        {"name", catalogueText(entry, "name")},
        {"price", catalogueText(entry, "price")},
        {"delivery_fee", static_cast<double>(cataloguePriceFen(catalogueText(entry, "delivery_fee"))) / 100},
        {"detail_url", "{{base}}" + detailPagePath(productId)},
        {"share_url", kShareHost + std::to_string(productId)},
        {"images", std::move(images)},
        {"inventoryList_new", std::move(inventory)},
        {"default_color_id", defaultColour.id},
        {"default_color_name", defaultColour.name},
        {"default_size", opening->second},
        {"property",
         {{{"name", "材质"}, {"value", material}},
          {{"name", "镜框类型"}, {"value", frameTypeName(catalogueInteger(entry, "frame_type"))}},
          {{"name", "重量"}, {"value", std::to_string(catalogueInteger(entry, "weight")) + "g"}},
          {{"name", "是否可配其他镜片"}, {"value", sunglasses ? "不可配镜片" : "可配光学镜片"}}}},
        {"merchant_id", 9},
        {"merchant_im_id", "9"},
        {"merchantImIdNum", 9},
        {"merchant_name", "Kelvora"},
        {"sales_month", catalogueInteger(entry, "sales_month")},
        {"guarantee", sunglasses ? Json::array({"正品保证", "七天退换", "偏光检测"})
                                 : Json::array({"正品保证", "七天退换", "免费验光"})},
        {"comments", {{"total_count", reviewCount_}, {"tag", {"做工精细", "戴着舒服", "颜值高"}}}},
        {"activity_id", 0},
    };
    // Sunglasses come with their own lenses; frames open with the lens of their description.
    const Json* lens = sunglasses ? nullptr : defaultLens(entry);
    if (lens) {
        detail["default_lens_id"] = catalogueInteger(*lens, "glass_lens_id");
        detail["default_lens_name"] = catalogueText(*lens, "name");
        detail["default_lens_price"] = catalogueText(*lens, "price");
    } else {
        detail["default_lens_name"] = "";
        detail["default_lens_price"] = "0";
    }
    return detail;
}

std::optional<base::Json> DemoCatalogue::buyNowPrice(std::int64_t productId) const {
    if (!product(productId)) return std::nullopt;
    // No offer on these: buy now costs the list price.
    return Json{{"can_enjoy", 0}, {"discount_price", "0"}};
}

std::optional<base::Json> DemoCatalogue::similar(std::int64_t productId) const {
    const Json* own = product(productId);
    if (!own) return std::nullopt;
    const std::int64_t kind = catalogueInteger(*own, "goods_type");
    const std::int64_t price = cataloguePriceFen(catalogueText(*own, "price"));
    std::vector<const Json*> alike;
    for (const auto& entry : products_) {
        if (&entry != own && catalogueInteger(entry, "goods_type") == kind) alike.push_back(&entry);
    }
    // The same kind of glasses, the closest in price first.
    std::stable_sort(alike.begin(), alike.end(), [price](const Json* a, const Json* b) {
        return std::llabs(cataloguePriceFen(catalogueText(*a, "price")) - price) <
               std::llabs(cataloguePriceFen(catalogueText(*b, "price")) - price);
    });
    Json list = Json::array();
    for (std::size_t i = 0; i < alike.size() && i < kMostSimilar; ++i) {
        list.push_back({{"product_id", catalogueInteger(*alike[i], "product_id")},
                        {"product_name", catalogueText(*alike[i], "name")},
                        {"product_price", catalogueText(*alike[i], "price")},
                        {"thumbnail_url", catalogueText(*alike[i], "image_url")}});
    }
    return list;
}

std::optional<base::Json> DemoCatalogue::shareLink(std::int64_t productId) const {
    const Json* own = product(productId);
    if (!own) return std::nullopt;
    return Json{{"title", catalogueText(*own, "name") + "｜Kelvora 眼镜"}, {"url", kShareHost + std::to_string(productId)}};
}

std::optional<std::string> DemoCatalogue::detailPage(std::int64_t productId) const {
    const auto made = detail(productId);
    if (!made) return std::nullopt;
    const Json& entry = *product(productId);
    const bool sunglasses = catalogueInteger(entry, "goods_type") == kSunglasses;
    const std::string name = htmlEscaped(catalogueText(entry, "name"));
    const std::string material = htmlEscaped(catalogueText(entry, "product_material"));
    const std::string lens = htmlEscaped(catalogueText(entry, "glass_lenss"));
    const std::string weight = std::to_string(catalogueInteger(entry, "weight"));
    const std::string frame = frameTypeName(catalogueInteger(entry, "frame_type"));
    const Json& firstSize = (*made)["inventoryList_new"][0]["sizeVos"][0];
    const std::string size = htmlEscaped(firstSize.value("size", ""));
    const std::string width = std::to_string(firstSize.value("frame_width", 0));
    // Addresses from the server's root, like the shop's own pages.
    auto picture = [](const Json& image) {
        std::string url = image.value("url", "");
        const std::string base = "{{base}}";
        if (url.starts_with(base)) url.erase(0, base.size());
        return htmlEscaped(url);
    };
    std::string page = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       name + "</title>\n<link rel=\"stylesheet\" href=\"/pages/site.css\">\n</head>\n<body>\n";
    page += "<div class=\"section\">\n<h2>" + name + "</h2>\n<p>" + material + frame + "镜框，重 " + weight + " 克，" +
            (sunglasses ? "配" + lens + "，挡强光、防紫外线，开车出游都合适。"
                        : "默认搭配" + lens + "，可按验光单配近视镜片。") +
            "</p>\n";
    for (const auto& image : (*made)["images"]) page += "<img src=\"" + picture(image) + "\" alt=\"" + name + "\">\n";
    page += "</div>\n<div class=\"section\">\n<h2>商品参数</h2>\n<table class=\"params\">";
    const std::pair<std::string, std::string> rows[] = {
        {"材质", material},
        {"镜框类型", frame},
        {"适合", wearerName(catalogueInteger(entry, "gender"))},
        {"镜框宽", width + " mm"},
        {"镜片宽", std::to_string(catalogueInteger(entry, "size")) + " mm"},
        {"重量", weight + " g"},
    };
    for (const auto& [key, value] : rows) page += "<tr><td class=\"key\">" + key + "</td><td>" + value + "</td></tr>";
    page += "</table>\n</div>\n<div class=\"section\">\n<h2>尺寸参考</h2>\n"
            "<img src=\"/images/web_size_chart.png\" alt=\"尺寸\">\n<p class=\"note\">镜框尺寸标记如 " +
            size + "：镜片宽、鼻梁宽与镜腿长，单位 mm。</p>\n</div>\n";
    if (!sunglasses) {
        page += "<div class=\"section\">\n<h2>镜片说明</h2>\n<img src=\"/images/web_lens_layers.png\" alt=\"镜片膜层\">\n"
                "<p>多层镀膜：加硬膜防刮花，防反射膜更通透，防水防油膜易清洁。</p>\n"
                "<a class=\"button light\" href=\"/appStaticWebPage/selectLens/list.html\">如何选择镜片</a>\n</div>\n";
    }
    page += "<div class=\"section\">\n<h2>购买须知</h2>\n<ul class=\"points\"><li>全国包邮</li>"
            "<li>7 天无理由退换，镜片定制后不支持退换</li><li>镜架一年保修</li></ul>\n</div>\n</body>\n</html>\n";
    return page;
}
