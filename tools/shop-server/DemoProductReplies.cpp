/*
 * Builds the JSON the shop answers with wherever it shows products. A list call reads its codes
 * from the request form, picks pointers to catalogue products, in most lists sorts them, and turns
 * each into an entry with the field names that call's client expects. Stock and current prices are
 * asked of the store while the reply is built, and nothing is kept between calls. Curated replies
 * start from a seed file and have their product ids replaced by full entries.
 */
#include "tools/shop-server/DemoProductReplies.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoStore.h"

namespace {

using base::Json;
using Product = DemoCatalogue::Product;

// The numbers the lists take: a page (0 and 1 both the first) and its size, a sort bar's code, and the filters' codes
// (0: any).
constexpr DemoInput::Number kPage = {"页码", 0, 1'000'000};
// The same bounds as the clamp in `pageOf`; a wider range here would be accepted and then silently
// cut to 100 entries.
constexpr DemoInput::Number kPageSize = {"每页条数", 1, 100};
constexpr DemoInput::Number kSortType = {"排序方式", 0, 6};
constexpr DemoInput::Number kGender = {"性别", 0, 99};
constexpr DemoInput::Number kGoodsType = {"商品类型", 0, 99};
constexpr DemoInput::Number kFrameType = {"框架类型", 0, 99};
constexpr DemoInput::Number kFrameMaterial = {"镜框材质", 0, 99};
constexpr DemoInput::Number kColour = {"颜色", 0, 99};
// The mall's filters, by their fields in the request and in a product's record.
constexpr std::pair<const char*, const DemoInput::Number*> kMallFilters[] = {
    {"gender", &kGender}, {"goods_type", &kGoodsType}, {"frame_type", &kFrameType},
    {"frame_material", &kFrameMaterial}, {"color", &kColour}};
// The older home's price tier (none or 0: any), product type, frame and material codes.
constexpr DemoInput::Number kPriceTier = {"价格区间", 0, 9'999'999, 1, 2};
constexpr DemoInput::Number kOlderType = {"类型", 0, 99};
constexpr DemoInput::Number kOlderFrame = {"框架", 0, 99};
constexpr DemoInput::Number kOlderMaterial = {"材质", 0, 99};

// The sort a request asks for; a code no sort bar sends (off kSortType) leaves the list in the catalogue's order, as
// no sort chosen (0) does.
long long sortCode(const DemoProductReplies::Form& form) {
    // Read apart from `FormNumbers`, so that a bad sort code never turns into a refusal of the
    // whole list.
    return DemoInput::formNumber(form, "sort_type", kSortType, 0).value_or(0);
}

// Reads a request's numbers by their rules, remembering what the shop answers to the first one off its rule.
struct FormNumbers {
    const DemoProductReplies::Form& form;
    std::string refusal;

    // The field's value; `absent` for a field left out, or one off its rule (and then the refusal is set).
    long long operator()(const char* key, const DemoInput::Number& rule, long long absent) {
        const auto value = DemoInput::formNumber(form, key, rule, absent);
        // Reading goes on after a bad field, with `absent` in its place, and only the first
        // refusal is kept. Callers must therefore check `refusal` before they use any of the
        // numbers, and the order in which they read the fields decides which refusal the client
        // sees.
        if (!value && refusal.empty()) refusal = DemoInput::numberRefusal(rule);
        return value.value_or(absent);
    }
};

// One decimal, two when the amount has single fen, as the product page writes its price ("128.0", "99.5", "49.95").
std::string pagePriceText(std::int64_t fen) {
    char text[32];
    // 12800 fen gives 128 and 0, so "128.0"; 9950 gives 99 and 50 / 10 = 5, so "99.5".
    if (fen % 10 == 0) {
        std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(fen / 100),
                      static_cast<long long>(fen % 100 / 10));
    } else {
        // The pad to two digits matters here: 4905 fen must read "49.05", where a plain number
        // would give "49.5".
        std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(fen / 100),
                      static_cast<long long>(fen % 100));
    }
    return text;
}

// Page `page` (from 1; 0 is the first too) of `size` products, each made into its entry by `entryOf` (only those
// on the page, so a page costs no more than its entries), and whether more follow.
template <class EntryOf>
DemoProductReplies::Page pageOf(const std::vector<const Product*>& list, long long page, long long size,
                                const EntryOf& entryOf) {
    size = std::clamp(size, 1LL, 100LL);
    page = std::clamp(page, 1LL, 1000000LL);
    const auto total = static_cast<long long>(list.size());
    // Capping at `total` turns a page past the end into an empty one instead of an iterator out of
    // range. For 45 products by 20, page 3 runs from 40 to 45 with no more to follow, and page 4
    // starts and ends at 45.
    const long long start = std::min(total, (page - 1) * size);
    const long long end = std::min(total, start + size);
    Json entries = Json::array();
    for (auto at = list.begin() + start; at != list.begin() + end; ++at) entries.push_back(entryOf(**at));
    return {std::move(entries), end < total, {}};
}

// The products named by id in a seed list (numbers or texts of digits), in its order; unknown ids are left out.
std::vector<const Product*> productsNamed(const DemoCatalogue& catalogue, const Json* ids) {
    std::vector<const Product*> products;
    if (!ids || !ids->is_array()) return products;
    for (const auto& id : *ids) {
        // An id listed twice gives its product twice; nothing here removes duplicates.
        if (const auto* product = catalogue.product(demoJsonInteger(id))) products.push_back(product);
    }
    return products;
}

// A product as the function pages, the hot list and the price-tier list show it.
Json summaryOf(const Product& product) {
    return {{"product_id", product.id},
            {"product_name", product.name},
            {"product_price", demoPriceText(product.priceFen)},
            {"product_material", product.text("product_material")},
            {"glass_lenss", product.text("glass_lenss")},
            {"image_url", product.picture},
            {"product_sales", product.integer("sales_month")}};
}

// The glasses whose records hold every field of `filter`: a text within the record's text, a number or a flag the
// record's own.
std::vector<const Product*> glassesWhere(const DemoCatalogue& catalogue, const Json& filter) {
    // The pointers lead into the catalogue's own products, so the list must not outlive them. An
    // empty filter excludes nothing and gives all the glasses.
    std::vector<const Product*> list;
    for (const auto& product : catalogue.products()) {
        if (product.accessory) continue;
        bool holds = true;
        for (const auto& [key, wanted] : filter.items()) {
            if (wanted.is_string()) {
                // A match anywhere in the text is enough, so a seed can name one material and
                // still find records that list several.
                holds = holds && product.text(key.c_str()).find(wanted.get<std::string>()) != std::string::npos;
            } else if (wanted.is_boolean()) {
                // A record without the flag does not match, not even when the filter wants false.
                const Json* own = base::objectForKeyNotNull(product.record, key.c_str());
                holds = holds && own && *own == wanted;
            } else {
                // A wanted value that is neither text, flag nor integer (a fraction, null, a list)
                // matches no product.
                holds = holds && wanted.is_number_integer() &&
                        product.integer(key.c_str()) == wanted.get<std::int64_t>();
            }
        }
        if (holds) list.push_back(&product);
    }
    return list;
}

std::vector<const Product*> glasses(const DemoCatalogue& catalogue) {
    std::vector<const Product*> list;
    for (const auto& product : catalogue.products()) {
        if (!product.accessory) list.push_back(&product);
    }
    return list;
}

} // namespace

// Only a reference to the store is kept, so the store must outlive this object.
DemoProductReplies::DemoProductReplies(DemoStore& store, std::filesystem::path fixtures)
    : store_(store), fixtures_(std::move(fixtures)) {}

// What comes back need not be an object, or even there: each caller checks its shape before
// reading fields and has its own answer for a seed it cannot use.
base::Json DemoProductReplies::seed(const std::string& relative) const { return demoReadJsonFile(fixtures_ / relative); }

// Asks the store for the product's whole state to get one number, which is why the paged lists
// build entries only for the products on the page.
std::int64_t DemoProductReplies::stockOf(const Product& product) const {
    const auto state = store_.productState(product.id);
    return state ? state->totalStock : 0;
}

base::Json DemoProductReplies::withStock(const Product& product) const {
    Json entry = summaryOf(product);
    entry["inventory"] = stockOf(product);
    return entry;
}

DemoProductReplies::Page DemoProductReplies::mallList(const Form& form, bool paged) const {
    FormNumbers number{form, {}};
    std::vector<std::pair<const char*, long long>> wanted;
    // The filters are read before the page numbers, so a bad filter code is the one refused when
    // both are off their rules.
    for (const auto& [key, rule] : kMallFilters) wanted.emplace_back(key, number(key, *rule, 0));
    const long long sortType = sortCode(form);
    // Read and checked for the unpaged list too: a bad page number refuses that call as well,
    // though its value is then not used.
    const long long page = number("page_index", kPage, 1);
    const long long pageSize = number("page_size", kPageSize, 20);
    if (!number.refusal.empty()) return {nullptr, false, number.refusal};
    std::vector<const Product*> chosen;
    for (const auto* product : glasses(store_.catalogue())) {
        bool suits = true;
        for (const auto& [key, code] : wanted) {
            const long long has = product->integer(key);
            // Only two known codes that differ rule a product out. Asked for gender 1, the list
            // keeps products of 1 and of 0 and drops those of 2.
            if (code != 0 && has != 0 && has != code) suits = false;
        }
        if (suits) chosen.push_back(product);
    }
    // Sorting comes before the cut into pages, so that the order runs on from one page to the
    // next.
    DemoCatalogue::sort(chosen, DemoCatalogue::barSort(sortType));
    const auto entryOf = [this](const Product& product) {
        Json entry = {{"product_id", product.id},
                      {"image_url", product.picture},
                      {"name", product.name},
                      {"price", demoPriceText(product.priceFen)},
                      {"product_material", product.text("product_material")},
                      {"glass_lenss", product.text("glass_lenss")},
                      {"sales_month", product.integer("sales_month")},
                      {"inventory", stockOf(product)},
                      {"delivery_fee", demoPriceText(product.deliveryFeeFen)}};
        for (const char* key : {"gender", "goods_type", "frame_type", "frame_material", "color", "weight", "size"}) {
            entry[key] = product.integer(key);
        }
        return entry;
    };
    // `entryOf` looks up stock for each entry it makes: the paged list pays for one page, the
    // other for every chosen product.
    if (paged) return pageOf(chosen, page, pageSize, entryOf);
    Json all = Json::array();
    for (const auto* product : chosen) all.push_back(entryOf(*product));
    return {std::move(all), false, {}};
}

DemoProductReplies::Page DemoProductReplies::searchResults(const Form& form) const {
    FormNumbers number{form, {}};
    // As in `mallList`, the sort code is read on its own and cannot cause a refusal; only the two
    // page numbers below can.
    const long long sortType = sortCode(form);
    // The search asks for page 0, its first.
    const long long page = number("page_index", kPage, 0);
    const long long pageSize = number("page_size", kPageSize, 20);
    if (!number.refusal.empty()) return {nullptr, false, number.refusal};
    const auto keyword = form.find("keyword");
    // Without the field the search runs on an empty keyword. Otherwise the view points into
    // `form`, which outlives the call.
    auto found = store_.catalogue().search(keyword == form.end() ? std::string_view() : keyword->second);
    // The results have their own meaning for the sort codes, so they go through `searchSort`;
    // `barSort`, used by the mall and the function pages, is not interchangeable with it.
    DemoCatalogue::sort(found, DemoCatalogue::searchSort(sortType));
    // The rows of a keyword search name the product and its price their own way.
    return pageOf(found, page, pageSize, [](const Product& product) {
        return Json{{"product_id", product.id},
                    {"product_name", product.name},
                    {"product_price", demoPriceText(product.priceFen)},
                    {"image_url", product.picture}};
    });
}

DemoProductReplies::Page DemoProductReplies::functionPage(const Form& form) const {
    // A function the app knows no id of is asked for with an empty one.
    const auto named = form.find("function_id");
    const bool unnamed = named == form.end() || named->second.empty();
    // The seed's file name is built from this parsed number and not from the request's text. The 0
    // given to an unnamed page only gets it past the check below; no "0.json" is read for it.
    const auto id = unnamed ? std::optional<std::int64_t>(0) : DemoInput::number(named->second, DemoInput::kId);
    if (!id) return {nullptr, false, "专题不存在"};
    const long long sortType = sortCode(form);
    Json page = unnamed ? Json() : seed("version_three/function_detail/" + std::to_string(*id) + ".json");
    // Reached by an unnamed page as well as by an id whose seed is not an object, so both show the
    // default page.
    if (!page.is_object()) page = seed("version_three/function_detail/default.json");
    if (!page.is_object()) return {};
    const Json* filter = base::objectForKeyNotNull(page, "filter");
    // A usable `filter` wins over `product_ids` when a seed has both. Both are read in place from
    // `page`, so this has to happen before they are erased.
    auto products = filter && filter->is_object()
                        ? glassesWhere(store_.catalogue(), *filter)
                        : productsNamed(store_.catalogue(), base::objectForKeyNotNull(page, "product_ids"));
    DemoCatalogue::sort(products, DemoCatalogue::barSort(sortType));
    Json entries = Json::array();
    // This list is not paged: each product of the page is sent, with its stock looked up.
    for (const auto* product : products) entries.push_back(withStock(*product));
    // These two keys only tell the shop which products to show; the client gets the finished
    // entries under "function_product" instead.
    page.erase("product_ids");
    page.erase("filter");
    page["function_product"] = std::move(entries);
    return {std::move(page), false, {}};
}

std::optional<base::Json> DemoProductReplies::homeFeed() const {
    const Json reply = seed("version_three/home.json");
    const Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    if (!data || !data->is_object()) return std::nullopt;
    // The feed is a copy to be changed, while `data` still points into the untouched `reply`,
    // where the hot ids are read next.
    Json feed = *data;
    Json hot = Json::array();
    for (const auto* product : productsNamed(store_.catalogue(), base::objectForKeyNotNull(*data, "hot_product_ids"))) {
        hot.push_back(summaryOf(*product));
    }
    feed.erase("hot_product_ids");
    feed["hot"] = std::move(hot);
    // The strip shows no state: only the sales a shopper can buy now (started, units left); the flash-sale list
    // shows the others with theirs.
    Json strip = Json::array();
    // Held in a variable of its own because the loop walks a part of it; looping over
    // `flashSales()["spike"]` directly could leave the loop reading a destroyed temporary.
    const Json sales = flashSales();
    for (const auto& sale : sales["spike"]) {
        // Both conditions are needed: a started sale with 0 left is sold out, and one with units
        // left may still lie ahead.
        if (sale["is_start"] != 1 || sale["surplus_count"].get<std::int64_t>() <= 0) continue;
        strip.push_back({{"product_id", sale["product_id"]},
                         {"image_url", sale["product_image"]},
                         {"price", sale["price"]},
                         {"spike_price", sale["spike_price"]}});
    }
    feed["spike"] = std::move(strip);
    // `accessories` wraps its list for its own call; the feed wants the bare list, under the
    // singular key.
    feed["merchandise"] = accessories()["merchandises"];
    return feed;
}

std::optional<base::Json> DemoProductReplies::themeStories(const Form& form) const {
    const auto id = demoFormInteger(form, "theme_id");
    // The parsed number names the file, as in `functionPage`, but here there is no default: a
    // missing or unreadable id ends in no answer.
    Json theme = id ? seed("version_three/theme_products/" + std::to_string(*id) + ".json") : Json();
    if (!theme.is_object()) return std::nullopt;
    // Told as long before the shop opened as before the seed was recorded.
    demoShiftMoments(theme, {"theme_createtime"}, store_.seedAge(theme));
    Json stories = Json::array();
    const Json* listed = base::objectForKeyNotNull(theme, "stories");
    // A missing or malformed list is walked as an empty array, so the theme still answers, with no
    // stories.
    for (const auto& story : listed && listed->is_array() ? *listed : Json::array()) {
        const auto* product =
            story.is_object() ? store_.catalogue().product(demoJsonInteger(story.value("product_id", Json()))) : nullptr;
        // A story whose product the catalogue does not have is dropped, since its pictures could
        // not be filled in.
        if (!product) continue;
        // The story's pictures are its product's: the first colour over the story, every colour below it.
        Json pictures = Json::array();
        for (const auto& colour : product->colours) pictures.push_back(colour.picture);
        // Starts from a copy so that the story's other fields reach the client unchanged; only the
        // id and the pictures are set from the product. The id goes out as a number even if the
        // seed wrote it as text.
        Json told = story;
        told["product_id"] = product->id;
        told["product_banner_image"] = product->picture;
        told["product_images"] = std::move(pictures);
        stories.push_back(std::move(told));
    }
    return Json{{"share_url", theme.value("share_url", Json())}, {"theme_products", std::move(stories)}};
}

base::Json DemoProductReplies::olderHomeBanners() const {
    const Json reply = seed("version_three/home.json");
    const Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    const Json* banners = data && data->is_object() ? base::objectForKeyNotNull(*data, "banner") : nullptr;
    Json list = Json::array();
    for (const auto& banner : banners && banners->is_array() ? *banners : Json::array()) {
        if (!banner.is_object()) continue;
        const std::string link = banner.value("link_url", "");
        // The shop's own page ("{{base}}/pages/…"), whose title names it.
        const std::string base = "{{base}}/";
        std::string title;
        // Only a link under the base address and without ".." is looked up on disk. Any other
        // keeps an empty title, which below makes it a type 2 banner without a link.
        if (link.starts_with(base) && link.find("..") == std::string::npos) {
            // The part after the base is a path under the fixtures' "web" folder:
            // "{{base}}/pages/a.html" is read from "web/pages/a.html". A file that cannot be
            // opened leaves `html` empty, and so no title is found.
            std::ifstream in(fixtures_ / "web" / link.substr(base.size()), std::ios::binary);
            std::stringstream page;
            page << in.rdbuf();
            const std::string html = page.str();
            const auto start = html.find("<title>");
            const auto end = start == std::string::npos ? start : html.find("</title>", start);
            // 7 is the length of "<title>". In "<title>Sale</title>" start is 0 and end is 11, so
            // 11 - 0 - 7 = 4 characters are taken from position 7.
            if (end != std::string::npos) title = html.substr(start + 7, end - start - 7);
        }
        // Type and link both follow from the title, so a banner never claims to open a page whose
        // title could not be read. Such a banner is still shown, as a picture.
        list.push_back({{"image_url", banner.value("image_url", "")},
                        {"type", title.empty() ? 2 : 1},
                        {"link_url", title.empty() ? std::string() : link},
                        {"link_name", title}});
    }
    return {{"banner", std::move(list)}};
}

base::Json DemoProductReplies::flashSales() const {
    Json sales = Json::array();
    for (const auto& product : store_.catalogue().products()) {
        const auto state = product.flashSale ? store_.productState(product.id) : std::nullopt;
        // Skips products without a sale. Sales not yet started or sold out stay in, marked by
        // "is_start" and "surplus_count".
        if (!state) continue;
        // `homeFeed` filters and copies these entries by field name through a const value, where
        // the JSON library requires the key to exist, so a field renamed here must be renamed
        // there too. "count" is the sale's size from the catalogue, "surplus_count" what the
        // database has left of it.
        sales.push_back({{"product_id", product.id},
                         {"product_image", product.picture},
                         {"product_tittle", product.name + " " + DemoCatalogue::kFlashSaleName},
                         {"spike_price", demoPriceText(product.flashSale->priceFen)},
                         {"price", demoPriceText(product.priceFen)},
                         {"is_start", state->saleStarted ? 1 : 0},
                         {"start_time", state->saleStartsAt},
                         {"count", product.flashSale->units},
                         {"surplus_count", state->saleLeft}});
    }
    return {{"spike", std::move(sales)}};
}

base::Json DemoProductReplies::newUserOffers() const {
    const Json reply = seed("version_three/new_user.json");
    const Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    const Json* offers = data && data->is_object() ? base::objectForKeyNotNull(*data, "products") : nullptr;
    Json products = Json::array();
    if (offers && offers->is_array()) {
        for (const auto& offer : *offers) {
            const auto* product = store_.catalogue().product(offer.is_object() ? demoJsonInteger(offer.value("product_id", Json())) : 0);
            const auto state = product ? store_.productState(product->id) : std::nullopt;
            // An offer is dropped when its product is unknown, so a stale seed shortens the list
            // and does not fail the reply.
            if (!state) continue;
            // The price its page and checkout charge, and what that saves on the regular price.
            const std::int64_t saving = product->priceFen - state->priceFen;
            // The price here is a JSON number in yuan (9900 fen gives 99.0), while the other lists
            // send theirs as text.
            products.push_back({{"product_id", product->id},
                                {"product_name", product->name},
                                {"product_price", static_cast<double>(state->priceFen) / 100},
                                {"product_tag", saving > 0 ? "立减" + demoPriceText(saving) : std::string("新人专享")},
                                {"product_desc", offer.value("product_desc", "")},
                                {"image_url", product->picture}});
        }
    }
    return {{"products", std::move(products)}};
}

base::Json DemoProductReplies::accessories() const {
    Json list = Json::array();
    for (const auto& product : store_.catalogue().products()) {
        if (!product.accessory) continue;
        // Monthly sales go out as text in this reply, but as a number in the mall list and the
        // summaries.
        list.push_back({{"merchandise_id", product.id},
                        {"merchandise_name", product.name},
                        {"merchandise_price", demoPriceText(product.priceFen)},
                        {"sales_month", std::to_string(product.integer("sales_month"))},
                        {"merchandise_url", product.picture}});
    }
    return {{"merchandises", std::move(list)}};
}

DemoProductReplies::Page DemoProductReplies::priceTierList(const Form& form) const {
    FormNumbers number{form, {}};
    // The app asks with an empty tier for none.
    const auto price = form.find("price");
    // An empty tier is caught before the number rule sees it, so it means any price and cannot
    // cause a refusal.
    const long long tier = price == form.end() || price->second.empty() ? 0 : number("price", kPriceTier, 0);
    // The older home's filter names its choices its own way: 1 frames and 2 sunglasses; 1 full, 2 half and 3
    // rimless frames, 4 brow-line frames (none here); 1 acetate, 2 TR90, 3 titanium, 4 metal.
    const long long gender = number("gender", kGender, 0);
    const long long type = number("type", kOlderType, 0);
    const long long frame = number("glasses_frame", kOlderFrame, 0);
    const long long material = number("material", kOlderMaterial, 0);
    const long long page = number("page_num", kPage, 1);
    const long long pageSize = number("page_count", kPageSize, 20);
    if (!number.refusal.empty()) return {nullptr, false, number.refusal};
    const auto keyword = form.find("keyword");
    // Holds the conditions on the product's kind; the price tier is tested beside it in the loop
    // below.
    auto suits = [gender, type, frame, material](const Product& product) {
        // The older home lists glasses alone.
        if (product.accessory) return false;
        const std::int64_t ownGender = product.integer("gender");
        // As in the mall, a product with gender 0 suits every choice.
        if (gender != 0 && ownGender != 0 && ownGender != gender) return false;
        // Type 2 wants sunglasses and any other code but 0 wants the rest: for type 2 and a plain
        // frame, true != false drops the product.
        if (type != 0 && (type == 2) != product.sunglasses) return false;
        // Stricter than gender: a product whose own frame code is 0 is dropped as soon as a frame
        // is asked for.
        if (frame != 0 && product.integer("frame_type") != frame) return false;
        static constexpr const char* kMaterials[] = {"板材", "TR90", "钛", "金属"};
        // The range check keeps the index within the four names (code 1 reads element 0). Codes
        // above 4 pass the number rule but narrow nothing.
        if (material >= 1 && material <= 4 &&
            product.text("product_material").find(kMaterials[material - 1]) == std::string::npos) {
            return false;
        }
        return true;
    };
    std::vector<const Product*> products;
    for (const auto* product : store_.catalogue().search(keyword == form.end() ? std::string_view() : keyword->second)) {
        // The tier is compared with the price in fen, and a price equal to it is included. It is
        // the regular price that counts, even while a sale runs.
        if ((tier == 0 || product->priceFen <= tier) && suits(*product)) products.push_back(product);
    }
    const Page listed =
        pageOf(products, page, pageSize, [this](const Product& product) { return withStock(product); });
    // The total counts all matches, not just this page's, so the client can tell from it whether
    // more follow; `hasMore` stays false here.
    return {Json{{"total_count", products.size()}, {"products", listed.data}}, false, {}};
}

std::optional<base::Json> DemoProductReplies::detail(std::int64_t productId) const {
    const auto state = store_.productState(productId);
    if (!state) return std::nullopt;
    // The catalogue builds the page and asks back for the stock of each choice. All answers come
    // from the one `state` read above, so the stock and the activity added below belong to the
    // same moment.
    auto detail = store_.catalogue().detail(
        productId, [&state](std::int64_t colourId, const std::string& size) { return state->stockOf(colourId, size); });
    if (!detail) return std::nullopt;
    // The product's activity, when it sells at another price than its regular one.
    if (state->activity) {
        (*detail)["activity_id"] = state->activity->id;
        (*detail)["discount"] = {{"discount_desc", state->activity->name},
                                 {"discount_price", demoPriceText(state->activity->priceFen)}};
    }
    return detail;
}

std::optional<base::Json> DemoProductReplies::buyNowPrice(std::int64_t productId) const {
    const auto state = store_.productState(productId);
    if (!state) return std::nullopt;
    // "0" is a filler and not a price: with "can_enjoy" 0 the product sells at its regular price.
    if (!state->activity) return Json{{"can_enjoy", 0}, {"discount_price", "0"}};
    return Json{{"can_enjoy", 1}, {"discount_price", demoPriceText(state->activity->priceFen)}};
}

std::optional<base::Json> DemoProductReplies::similar(std::int64_t productId) const {
    return store_.catalogue().similar(productId);
}

std::optional<base::Json> DemoProductReplies::history(std::int64_t productId,
                                                      const std::vector<std::int64_t>& viewed) const {
    // An unknown product gives no answer at all, while a known one without other views gives an
    // empty list.
    if (!store_.catalogue().product(productId)) return std::nullopt;
    Json list = Json::array();
    for (const std::int64_t id : viewed) {
        const auto* product = store_.catalogue().product(id);
        // Views of products the catalogue does not have are skipped, and the rest keep the order
        // of `viewed`.
        if (!product || product->id == productId) continue;
        list.push_back({{"product_id", product->id},
                        {"product_name", product->name},
                        {"product_price", demoPriceText(product->priceFen)},
                        {"thumbnail_url", product->picture}});
    }
    return list;
}

std::optional<base::Json> DemoProductReplies::lenses(std::int64_t productId) const {
    const auto* product = store_.catalogue().product(productId);
    // Three outcomes to keep apart: nothing for an unknown product, an empty list for one that
    // takes no lenses, and the shop's whole lens list for the others.
    if (!product) return std::nullopt;
    // Only what takes lenses offers them.
    return product->takesLenses ? Json(store_.catalogue().lenses()) : Json::array();
}

std::optional<base::Json> DemoProductReplies::shareLink(std::int64_t productId) const {
    return store_.catalogue().shareLink(productId);
}

// Quotes the current price, sale or offer included, in the page's own format from `pagePriceText`;
// the lists use `demoPriceText`.
std::optional<std::string> DemoProductReplies::shownPrice(std::int64_t productId) const {
    const auto state = store_.productState(productId);
    if (!state) return std::nullopt;
    return pagePriceText(state->priceFen);
}
