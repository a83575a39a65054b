#include "tools/shop-server/DemoCatalogue.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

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
// The largest stock or count a record may give; anything above is taken as this.
constexpr std::int64_t kMostUnits = 1000000;
constexpr const char* kShareHost = "https://m.kelvora.example/share/product/";

// An id, count or code given as an integer number or a text of digits; 0 for anything else.
std::int64_t recordInteger(const Json& object, const char* key) {
    const Json* value = object.is_object() ? base::objectForKeyNotNull(object, key) : nullptr;
    if (!value) return 0;
    if (value->is_number_float()) {
        const double number = value->get<double>();
        return number > -1e15 && number < 1e15 ? static_cast<std::int64_t>(number) : 0;
    }
    return demoJsonInteger(*value);
}

std::int64_t recordUnits(const Json& object, const char* key) {
    return std::clamp<std::int64_t>(recordInteger(object, key), 0, kMostUnits);
}

std::string recordText(const Json& object, const char* key) {
    const Json* value = object.is_object() ? base::objectForKeyNotNull(object, key) : nullptr;
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return value->dump();
    return {};
}

std::optional<std::int64_t> recordFen(const Json& object, const char* key) {
    const Json* value = object.is_object() ? base::objectForKeyNotNull(object, key) : nullptr;
    const auto fen = value ? demoJsonFen(*value) : std::nullopt;
    if (!fen || *fen < 0) return std::nullopt;
    return fen;
}

bool recordFlag(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    return value && value->is_boolean() && value->get<bool>();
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

std::string pictureAddress(std::int64_t productId, std::int64_t colourId) {
    return "{{base}}/images/" + DemoCatalogue::pictureName(productId, colourId);
}

// The colours a record gives, each with at least one size.
std::vector<DemoCatalogue::Colour> givenColours(std::int64_t productId, const Json& list) {
    std::vector<DemoCatalogue::Colour> colours;
    for (const auto& entry : list) {
        const std::int64_t id = recordInteger(entry, "color_id");
        const Json* sizes = entry.is_object() ? base::objectForKeyNotNull(entry, "sizes") : nullptr;
        if (id <= 0 || !sizes || !sizes->is_array() || sizes->empty()) continue;
        DemoCatalogue::Colour colour{id, recordText(entry, "color_name"), pictureAddress(productId, id), {}};
        for (const auto& size : *sizes) {
            if (!size.is_object()) continue;
            colour.sizes.push_back({recordText(size, "size"), recordUnits(size, "frame_width"), recordUnits(size, "stock")});
        }
        if (!colour.sizes.empty()) colours.push_back(std::move(colour));
    }
    return colours;
}

// The choices of a record without colours of its own: its catalogue colour (named by "color_name", else by its filter
// code) and a classic second one, each in its lens width and the next size up; the stock shared out, most of it on
// the first.
std::vector<DemoCatalogue::Colour> madeColours(std::int64_t productId, const Json& record, bool sunglasses) {
    const std::int64_t code = recordInteger(record, "color");
    // Its own name for that colour ("color_name"), else the shop's name of its filter code.
    const std::string named = recordText(record, "color_name");
    const bool black = code == 5;
    const std::int64_t lensWidth = std::clamp<std::int64_t>(recordInteger(record, "size"), 30, 80);
    const std::int64_t bridge = sunglasses ? 16 : 18;
    const std::string temple = sunglasses ? "140" : "145";
    const std::int64_t stock = recordUnits(record, "stock");
    const std::array<std::int64_t, 4> stocks = {stock - 3 * (stock / 4), stock / 4, stock / 4, stock / 4};
    std::vector<DemoCatalogue::Colour> colours = {
        {productId * 10 + 1, named.empty() ? DemoCatalogue::colourName(code) : named,
         pictureAddress(productId, productId * 10 + 1), {}},
        {productId * 10 + 2, black ? "玳瑁色" : "亮黑色", pictureAddress(productId, productId * 10 + 2), {}},
    };
    for (std::size_t c = 0; c < colours.size(); ++c) {
        for (std::size_t s = 0; s < 2; ++s) {
            const std::int64_t width = lensWidth + 2 * static_cast<std::int64_t>(s);
            colours[c].sizes.push_back({std::to_string(width) + "口" + std::to_string(bridge) + "-" + temple,
                                        2 * width + bridge + 20, stocks[c * 2 + s]});
        }
    }
    return colours;
}

std::optional<DemoCatalogue::Activity> recordOffer(const Json& record) {
    const Json* offer = base::objectForKeyNotNull(record, "offer");
    if (!offer || !offer->is_object()) return std::nullopt;
    const std::int64_t id = recordInteger(*offer, "activity_id");
    const auto price = recordFen(*offer, "price");
    const std::string name = recordText(*offer, "name");
    if (id <= 0 || !price || *price == 0 || name.empty()) return std::nullopt;
    return DemoCatalogue::Activity{id, name, name, *price};
}

std::optional<DemoCatalogue::FlashSale> recordFlashSale(const Json& record) {
    const Json* sale = base::objectForKeyNotNull(record, "flash_sale");
    if (!sale || !sale->is_object()) return std::nullopt;
    const auto price = recordFen(*sale, "price");
    if (!price || *price == 0) return std::nullopt;
    const Json* starts = base::objectForKeyNotNull(*sale, "starts_in_minutes");
    const std::int64_t minutes =
        starts && starts->is_number_integer() ? std::clamp<std::int64_t>(starts->get<std::int64_t>(), -kMostUnits, kMostUnits) : 0;
    const std::int64_t units = recordUnits(*sale, "units");
    return DemoCatalogue::FlashSale{*price, units, std::min(units, recordUnits(*sale, "left")), minutes};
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

// The entry that names whether a product takes lenses, as the product pages read it.
constexpr const char* kLensProperty = "是否可配其他镜片";

} // namespace

std::string DemoCatalogue::Product::text(const char* key) const { return recordText(record, key); }

std::int64_t DemoCatalogue::Product::integer(const char* key) const { return recordInteger(record, key); }

std::int64_t DemoCatalogue::Product::openingStock() const {
    std::int64_t units = 0;
    for (const auto& each : colours) {
        for (const auto& choice : each.sizes) units += choice.stock;
    }
    return units;
}

const DemoCatalogue::Colour* DemoCatalogue::Product::colour(std::int64_t colourId) const {
    const auto found = std::find_if(colours.begin(), colours.end(), [colourId](const Colour& c) { return c.id == colourId; });
    return found == colours.end() ? nullptr : &*found;
}

const DemoCatalogue::Size* DemoCatalogue::Product::size(std::int64_t colourId, const std::string& sizeName) const {
    const Colour* own = colour(colourId);
    if (!own) return nullptr;
    const auto found =
        std::find_if(own->sizes.begin(), own->sizes.end(), [&sizeName](const Size& s) { return s.size == sizeName; });
    return found == own->sizes.end() ? nullptr : &*found;
}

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

std::string DemoCatalogue::pictureName(std::int64_t productId, std::int64_t colourId) {
    return "product-" + std::to_string(productId) + "-" + std::to_string(colourId) + ".png";
}

std::string DemoCatalogue::detailPagePath(std::int64_t productId) {
    return "/pages/product/" + std::to_string(productId) + ".html";
}

DemoCatalogue::DemoCatalogue(const std::filesystem::path& fixtures) {
    const Json records = demoReadJsonFile(fixtures / "catalogue" / "products.json");
    if (records.is_array()) {
        for (const auto& record : records) {
            Product product;
            product.id = recordInteger(record, "product_id");
            product.name = recordText(record, "name");
            const auto price = recordFen(record, "price");
            if (product.id <= 0 || product.name.empty() || !price || byId_.count(product.id)) continue;
            product.record = record;
            product.priceFen = *price;
            product.deliveryFeeFen = recordFen(record, "delivery_fee").value_or(0);
            product.accessory = recordFlag(record, "accessory");
            product.sunglasses = !product.accessory && recordInteger(record, "goods_type") == kSunglasses;
            product.takesLenses = !product.accessory && recordFlag(record, "takes_lenses");
            const Json* colours = base::objectForKeyNotNull(record, "colours");
            product.colours = colours && colours->is_array() ? givenColours(product.id, *colours)
                                                             : madeColours(product.id, record, product.sunglasses);
            if (product.colours.empty()) continue;
            product.picture = product.colours.front().picture;
            product.offer = recordOffer(record);
            product.flashSale = recordFlashSale(record);
            byId_[product.id] = products_.size();
            products_.push_back(std::move(product));
        }
    }
    const Json lenses = demoReadJsonFile(fixtures / "glass_lenses" / "list_new" / "default.json");
    if (lenses.is_array()) {
        for (const auto& lens : lenses) {
            if (lens.is_object() && recordInteger(lens, "glass_lens_id") > 0) lenses_.push_back(lens);
        }
    }
    const Json reviews = demoReadJsonFile(fixtures / "comment" / "list" / "default.json");
    reviewCount_ = static_cast<std::size_t>(std::max<std::int64_t>(0, recordInteger(reviews, "total_count")));
}

const DemoCatalogue::Product* DemoCatalogue::product(std::int64_t productId) const {
    const auto found = byId_.find(productId);
    return found == byId_.end() ? nullptr : &products_[found->second];
}

const base::Json* DemoCatalogue::lens(std::int64_t lensId) const {
    const auto found = std::find_if(lenses_.begin(), lenses_.end(),
                                    [lensId](const Json& lens) { return recordInteger(lens, "glass_lens_id") == lensId; });
    return found == lenses_.end() ? nullptr : &*found;
}

const base::Json* DemoCatalogue::defaultLens(const Product& product) const {
    if (!product.takesLenses || lenses_.empty()) return nullptr;
    const std::string described = product.text("glass_lenss");
    const std::string index = described.substr(0, std::min(described.find_first_not_of("0123456789."), described.size()));
    if (!index.empty()) {
        for (const auto& candidate : lenses_) {
            if (recordText(candidate, "name").starts_with(index)) return &candidate;
        }
    }
    return &lenses_.front();
}

std::vector<const DemoCatalogue::Product*> DemoCatalogue::search(std::string_view keyword) const {
    const auto terms = searchTerms(keyword);
    std::vector<const Product*> found;
    for (const auto& product : products_) {
        if (product.accessory) continue;
        const icu::UnicodeString haystack =
            searchFolded(product.name + " " + product.text("product_material") + " " + product.text("glass_lenss") + " " +
                         (product.sunglasses ? "太阳镜 墨镜" : "光学镜架 近视眼镜"));
        const bool all = std::all_of(terms.begin(), terms.end(),
                                     [&haystack](const icu::UnicodeString& term) { return haystack.indexOf(term) >= 0; });
        if (all) found.push_back(&product);
    }
    return found;
}

void DemoCatalogue::sort(std::vector<const Product*>& products, Sort order) {
    if (order.key == SortKey::None) return;
    auto value = [&order](const Product* product) -> std::int64_t {
        switch (order.key) {
        case SortKey::Sales: return product->integer("sales_month");
        case SortKey::Size: return product->integer("size");
        case SortKey::Weight: return product->integer("weight");
        case SortKey::None: break;
        }
        return 0;
    };
    std::stable_sort(products.begin(), products.end(), [&](const Product* a, const Product* b) {
        return order.descending ? value(a) > value(b) : value(a) < value(b);
    });
}

std::optional<base::Json> DemoCatalogue::detail(std::int64_t productId, const StockOf& stock) const {
    const Product* found = product(productId);
    if (!found) return std::nullopt;
    const Product& own = *found;

    Json inventory = Json::array();
    Json images = Json::array();
    // The first choice in stock opens the page; with nothing in stock, the first of all.
    const Colour* openingColour = nullptr;
    std::string openingSize;
    for (const auto& colour : own.colours) {
        Json sizes = Json::array();
        for (const auto& choice : colour.sizes) {
            const std::int64_t units = stock(colour.id, choice.size);
            sizes.push_back({{"size", choice.size}, {"stock", units}, {"frame_width", choice.frameWidth}});
            if (units > 0 && !openingColour) {
                openingColour = &colour;
                openingSize = choice.size;
            }
        }
        inventory.push_back({{"color_id", std::to_string(colour.id)},
                             {"color_name", colour.name},
                             {"thumbnail", colour.picture},
                             {"sizeVos", std::move(sizes)}});
        images.push_back({{"url", colour.picture}, {"corlor_id", std::to_string(colour.id)}});
    }
    if (!openingColour) {
        openingColour = &own.colours.front();
        openingSize = openingColour->sizes.front().size;
    }

    Json property = Json::array({{{"name", "材质"}, {"value", own.text("product_material")}}});
    if (!own.accessory) {
        property.push_back({{"name", "镜框类型"}, {"value", frameTypeName(own.integer("frame_type"))}});
        property.push_back({{"name", "重量"}, {"value", std::to_string(own.integer("weight")) + "g"}});
    }
    property.push_back({{"name", kLensProperty}, {"value", own.takesLenses ? "可配光学镜片" : "不可配镜片"}});
    // The service the app's Home promises: 30 days to return, six months' lens warranty.
    Json guarantee = Json::array({"正品保证", "30天无理由退货"});
    if (!own.accessory) guarantee.push_back(own.sunglasses ? "偏光检测" : "免费验光");

    Json detail = {
        {"product_id", productId},
        {"productIdNum", productId},
        {"name", own.name},
        {"price", demoPriceText(own.priceFen)},
        {"delivery_fee", static_cast<double>(own.deliveryFeeFen) / 100},
        {"detail_url", "{{base}}" + detailPagePath(productId)},
        {"share_url", kShareHost + std::to_string(productId)},
        {"images", std::move(images)},
        {"inventoryList_new", std::move(inventory)},
        {"default_color_id", std::to_string(openingColour->id)},
        {"default_color_name", openingColour->name},
        {"default_size", openingSize},
        {"property", std::move(property)},
        {"merchant_id", 9},
        {"merchant_im_id", "9"},
        {"merchantImIdNum", 9},
        {"merchant_name", "Kelvora"},
        {"sales_month", own.integer("sales_month")},
        {"guarantee", std::move(guarantee)},
        {"comments", {{"total_count", reviewCount_}, {"tag", {"做工精细", "戴着舒服", "颜值高"}}}},
        {"activity_id", 0},
    };
    // Frames open with the lens of their description; what takes no lens names none, so none is bought with it.
    if (const Json* lens = defaultLens(own)) {
        detail["default_lens_id"] = recordInteger(*lens, "glass_lens_id");
        detail["default_lens_name"] = recordText(*lens, "name");
        detail["default_lens_price"] = recordText(*lens, "price");
    } else {
        detail["default_lens_name"] = "";
        detail["default_lens_price"] = "0";
    }
    return detail;
}

std::optional<base::Json> DemoCatalogue::similar(std::int64_t productId) const {
    const Product* own = product(productId);
    if (!own) return std::nullopt;
    auto kindOf = [](const Product& p) { return p.accessory ? 0 : p.sunglasses ? 1 : 2; };
    std::vector<const Product*> alike;
    for (const auto& other : products_) {
        if (&other != own && kindOf(other) == kindOf(*own)) alike.push_back(&other);
    }
    // The same kind of goods, the closest in price first.
    std::stable_sort(alike.begin(), alike.end(), [own](const Product* a, const Product* b) {
        return std::llabs(a->priceFen - own->priceFen) < std::llabs(b->priceFen - own->priceFen);
    });
    Json list = Json::array();
    for (std::size_t i = 0; i < alike.size() && i < kMostSimilar; ++i) {
        list.push_back({{"product_id", alike[i]->id},
                        {"product_name", alike[i]->name},
                        {"product_price", demoPriceText(alike[i]->priceFen)},
                        {"thumbnail_url", alike[i]->picture}});
    }
    return list;
}

std::optional<base::Json> DemoCatalogue::shareLink(std::int64_t productId) const {
    const Product* own = product(productId);
    if (!own) return std::nullopt;
    return Json{{"title", own->name + "｜Kelvora 眼镜"}, {"url", kShareHost + std::to_string(productId)}};
}

std::optional<std::string> DemoCatalogue::detailPage(std::int64_t productId) const {
    const Product* own = product(productId);
    if (!own) return std::nullopt;
    const std::string name = demoHtmlEscaped(own->name);
    const std::string material = demoHtmlEscaped(own->text("product_material"));
    // Addresses from the server's root, like the shop's own pages.
    auto picture = [](std::string url) {
        const std::string base = "{{base}}";
        if (url.starts_with(base)) url.erase(0, base.size());
        return demoHtmlEscaped(url);
    };
    std::string page = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       name + "</title>\n<link rel=\"stylesheet\" href=\"/pages/site.css\">\n</head>\n<body>\n";
    if (own->accessory) {
        page += "<div class=\"section\">\n<h2>" + name + "</h2>\n<p>" + material + "材质，眼镜的日常好帮手。</p>\n";
        for (const auto& colour : own->colours) {
            page += "<img src=\"" + picture(colour.picture) + "\" alt=\"" + name + "\">\n";
        }
        page += "</div>\n<div class=\"section\">\n<h2>购买须知</h2>\n<ul class=\"points\"><li>30 天无理由退货</li>"
                "</ul>\n</div>\n</body>\n</html>\n";
        return page;
    }
    const std::string lens = demoHtmlEscaped(own->text("glass_lenss"));
    const std::string weight = std::to_string(own->integer("weight"));
    const std::string frame = frameTypeName(own->integer("frame_type"));
    const Size& firstSize = own->colours.front().sizes.front();
    const std::string size = demoHtmlEscaped(firstSize.size);
    page += "<div class=\"section\">\n<h2>" + name + "</h2>\n<p>" + material + frame + "镜框，重 " + weight + " 克，" +
            (own->takesLenses ? "默认搭配" + lens + "，可按验光单配近视镜片。"
                              : "配" + lens + "，挡强光、防紫外线，开车出游都合适。") +
            "</p>\n";
    for (const auto& colour : own->colours) page += "<img src=\"" + picture(colour.picture) + "\" alt=\"" + name + "\">\n";
    page += "</div>\n<div class=\"section\">\n<h2>商品参数</h2>\n<table class=\"params\">";
    const std::pair<std::string, std::string> rows[] = {
        {"材质", material},
        {"镜框类型", frame},
        {"适合", wearerName(own->integer("gender"))},
        {"镜框宽", std::to_string(firstSize.frameWidth) + " mm"},
        {"镜片宽", std::to_string(own->integer("size")) + " mm"},
        {"重量", weight + " g"},
    };
    for (const auto& [key, value] : rows) page += "<tr><td class=\"key\">" + key + "</td><td>" + value + "</td></tr>";
    page += "</table>\n</div>\n<div class=\"section\">\n<h2>尺寸参考</h2>\n"
            "<img src=\"/images/web_size_chart.png\" alt=\"尺寸\">\n<p class=\"note\">镜框尺寸标记如 " +
            size + "：镜片宽、鼻梁宽与镜腿长，单位 mm。</p>\n</div>\n";
    if (own->takesLenses) {
        page += "<div class=\"section\">\n<h2>镜片说明</h2>\n<img src=\"/images/web_lens_layers.png\" alt=\"镜片膜层\">\n"
                "<p>多层镀膜：加硬膜防刮花，防反射膜更通透，防水防油膜易清洁。</p>\n"
                "<a class=\"button light\" href=\"/appStaticWebPage/selectLens/list.html\">如何选择镜片</a>\n</div>\n";
    }
    page += "<div class=\"section\">\n<h2>购买须知</h2>\n<ul class=\"points\"><li>全国包邮</li>"
            "<li>30 天无理由退货</li><li>镜片质保六个月，镜架一年保修</li></ul>\n</div>\n</body>\n</html>\n";
    return page;
}
