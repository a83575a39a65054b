#include "tools/shop-server/DemoCatalogue.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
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
// The largest stock, count or list figure a record may give.
constexpr std::int64_t kMostUnits = 1000000;
// The largest product id: the colour ids made for a product without colours of its own (id × 10 + 1 and + 2) must
// still be ids.
constexpr std::int64_t kLargestProductId = (std::numeric_limits<std::int64_t>::max() - 2) / 10;
constexpr std::int64_t kLargestId = std::numeric_limits<std::int64_t>::max();
// The integer figures a record's lists show and sort by.
constexpr std::array<const char*, 8> kListFigures = {"sales_month", "gender",  "goods_type", "frame_type",
                                                     "frame_material", "color", "weight",   "size"};
constexpr std::array<const char*, 4> kListTexts = {"product_material", "glass_lenss", "shape", "color_name"};
constexpr const char* kShareHost = "https://m.kelvora.example/share/product/";
// The lens widths a frame's size may have, in mm.
constexpr std::int64_t kNarrowestLens = 30;
constexpr std::int64_t kWidestLens = 80;
// The widest lens of a small frame and of a medium one.
constexpr std::int64_t kWidestSmallLens = 50;
constexpr std::int64_t kWidestMediumLens = 54;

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

std::string recordText(const Json& object, const char* key) {
    const Json* value = object.is_object() ? base::objectForKeyNotNull(object, key) : nullptr;
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return value->dump();
    return {};
}

// Reads the fields of one object of the shop's own files, each of the kind and in the range it must have; the first
// field that is not says what is wrong with it (`fault`), and the reader gives neutral values from then on.
class FieldReader {
public:
    FieldReader(const Json& object, std::string where, std::string& fault)
        : object_(object), where_(std::move(where)), fault_(fault) {}

    bool has(const char* key) const { return object_.is_object() && object_.contains(key); }
    // A whole number (a JSON integer or a text of digits) from `low` to `high`; `absent` when the field is left
    // out, which is a fault when there is none.
    std::int64_t integer(const char* key, std::int64_t low, std::int64_t high,
                         std::optional<std::int64_t> absent = std::nullopt) {
        const Json* value = field(key, absent.has_value());
        if (!value) return absent.value_or(low);
        std::optional<std::int64_t> number;
        if (value->is_number_unsigned()) {
            const auto unsignedNumber = value->get<std::uint64_t>();
            if (unsignedNumber <= static_cast<std::uint64_t>(kLargestId)) number = static_cast<std::int64_t>(unsignedNumber);
        } else if (value->is_number_integer()) {
            number = value->get<std::int64_t>();
        } else if (value->is_string()) {
            const auto& text = value->get_ref<const std::string&>();
            if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos) {
                number = std::stoll(text);
            }
        }
        if (!number || *number < low || *number > high) {
            fail(key, "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
            return low;
        }
        return *number;
    }
    // An amount in yuan ("99.5" or a number), in fen, at least `leastFen`.
    std::int64_t amount(const char* key, std::int64_t leastFen, std::optional<std::int64_t> absent = std::nullopt) {
        const Json* value = field(key, absent.has_value());
        if (!value) return absent.value_or(0);
        const auto fen = demoJsonFen(*value);
        if (!fen || *fen < leastFen) {
            fail(key, leastFen > 0 ? "must be an amount above 0" : "must be an amount of 0 or more");
            return 0;
        }
        return *fen;
    }
    std::string text(const char* key, bool required, bool mayBeEmpty = true) {
        const Json* value = field(key, !required);
        if (!value) return {};
        if (!value->is_string() || (!mayBeEmpty && value->get_ref<const std::string&>().empty())) {
            fail(key, mayBeEmpty ? "must be a text" : "must be a text that is not empty");
            return {};
        }
        return value->get<std::string>();
    }
    bool flag(const char* key) {
        const Json* value = field(key, true);
        if (!value) return false;
        if (!value->is_boolean()) {
            fail(key, "must be true or false");
            return false;
        }
        return value->get<bool>();
    }
    // A list or object field; nullptr when it is left out (a fault when it must be there) or of another kind.
    const Json* list(const char* key, bool required) { return ofKind(key, required, true); }
    const Json* object(const char* key, bool required) { return ofKind(key, required, false); }

    void fail(const char* key, const std::string& expected) {
        if (fault_.empty()) fault_ = where_ + ": \"" + key + "\" " + expected;
    }
    void failWhole(const std::string& why) {
        if (fault_.empty()) fault_ = where_ + ": " + why;
    }
    bool failed() const { return !fault_.empty(); }

private:
    // The field's value; nullptr when it is left out (or null), which is a fault unless it may be.
    const Json* field(const char* key, bool optional) {
        const Json* value = object_.is_object() ? base::objectForKeyNotNull(object_, key) : nullptr;
        if (!value && !optional) fail(key, "is missing");
        return failed() ? nullptr : value;
    }
    const Json* ofKind(const char* key, bool required, bool array) {
        const Json* value = field(key, !required);
        if (!value) return nullptr;
        if (array ? !value->is_array() : !value->is_object()) {
            fail(key, array ? "must be a list" : "must be an object");
            return nullptr;
        }
        return value;
    }

    const Json& object_;
    std::string where_;
    std::string& fault_;
};

// A file of the shop's own: nothing (and no fault) when it is missing; a fault naming the file when it cannot be read,
// is empty or is not JSON.
std::optional<Json> readShopFile(const std::filesystem::path& file, std::string& fault) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    if (!in || !std::filesystem::is_regular_file(file, error)) {
        fault = file.string() + ": cannot be read";
    } else if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        fault = file.string() + ": is empty";
    } else if (Json parsed = Json::parse(text, nullptr, false); !parsed.is_discarded()) {
        return parsed;
    } else {
        fault = file.string() + ": is not JSON (cut short or malformed)";
    }
    return std::nullopt;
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

// The measures a frame may have, in mm.
constexpr std::int64_t kNarrowestBridge = 10;
constexpr std::int64_t kWidestBridge = 30;
constexpr std::int64_t kShortestTemple = 100;
constexpr std::int64_t kLongestTemple = 160;

// The number of at most three digits at the start of `text` (taken off it); nothing when there is none.
std::optional<std::int64_t> leadingMillimetres(std::string_view& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 3) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t at = 0; at < digits; ++at) value = value * 10 + (text[at] - '0');
    text.remove_prefix(digits);
    return value;
}

// The lens width a size's marking begins with ("50口18-145": 50), when it is one a frame may have.
std::optional<std::int64_t> markedLensWidth(std::string_view marking) {
    const auto width = leadingMillimetres(marking);
    if (!width || *width < kNarrowestLens || *width > kWidestLens) return std::nullopt;
    return width;
}

std::string pictureAddress(std::int64_t productId, std::int64_t colourId) {
    return "{{base}}/images/" + DemoCatalogue::pictureName(productId, colourId);
}

// The colours a record gives: a list of at least one, each with its own id and at least one size, no size twice.
std::vector<DemoCatalogue::Colour> givenColours(std::int64_t productId, FieldReader& record, const Json& list,
                                                const std::string& where, std::string& fault) {
    std::vector<DemoCatalogue::Colour> colours;
    if (list.empty()) record.fail("colours", "must list at least one colour");
    for (std::size_t c = 0; c < list.size() && fault.empty(); ++c) {
        const std::string at = where + ", colour " + std::to_string(c + 1);
        FieldReader entry(list[c], at, fault);
        if (!list[c].is_object()) {
            entry.failWhole("is not an object");
            break;
        }
        const std::int64_t id = entry.integer("color_id", 1, kLargestId);
        DemoCatalogue::Colour colour{id, entry.text("color_name", false), pictureAddress(productId, id), {}};
        const Json* sizes = entry.list("sizes", true);
        if (sizes && sizes->empty()) entry.fail("sizes", "must list at least one size");
        std::set<std::string> codes;
        for (std::size_t z = 0; sizes && z < sizes->size() && fault.empty(); ++z) {
            FieldReader size((*sizes)[z], at + ", size " + std::to_string(z + 1), fault);
            if (!(*sizes)[z].is_object()) {
                size.failWhole("is not an object");
                break;
            }
            const std::string marking = size.text("size", true);
            const auto lensWidth = markedLensWidth(marking);
            if (!size.failed() && !marking.empty() && !lensWidth) {
                size.fail("size", "must begin with its lens width, from " + std::to_string(kNarrowestLens) + " to " +
                                      std::to_string(kWidestLens) + " mm, as 50口18-145");
            } else if (!size.failed() && !marking.empty() && !DemoCatalogue::readMarking(marking)) {
                // Its size chart is drawn from all three.
                size.fail("size", "must give its bridge, from " + std::to_string(kNarrowestBridge) + " to " +
                                      std::to_string(kWidestBridge) + " mm, and its temple, from " +
                                      std::to_string(kShortestTemple) + " to " + std::to_string(kLongestTemple) +
                                      " mm, after its lens width, as 50口18-145");
            }
            DemoCatalogue::Size choice{lensWidth ? DemoCatalogue::sizeCode(*lensWidth) : std::string(), marking,
                                       size.integer("frame_width", 0, kMostUnits, 0), size.integer("stock", 0, kMostUnits)};
            if (!size.failed() && !codes.insert(choice.size).second) {
                size.fail("size", choice.size.empty() ? "names a size already listed"
                                                      : "is of size " + choice.size + ", as a size already listed");
            }
            colour.sizes.push_back(std::move(choice));
        }
        colours.push_back(std::move(colour));
    }
    return colours;
}

// The choices of a record without colours of its own: its catalogue colour (named by "color_name", else by its filter
// code) and a classic second one unless it comes in one colour only, each in its lens width and in the nearest width
// of the next size up (of a large frame, down); the stock shared out, most of it on the first.
std::vector<DemoCatalogue::Colour> madeColours(std::int64_t productId, const Json& record, std::int64_t stock,
                                               bool sunglasses, bool oneColour) {
    const std::int64_t code = recordInteger(record, "color");
    // Its own name for that colour ("color_name"), else the shop's name of its filter code.
    const std::string named = recordText(record, "color_name");
    const bool black = code == 5;
    const std::int64_t lensWidth = std::clamp<std::int64_t>(recordInteger(record, "size"), kNarrowestLens, kWidestLens);
    const std::int64_t neighbour = lensWidth <= kWidestSmallLens    ? kWidestSmallLens + 1
                                   : lensWidth <= kWidestMediumLens ? kWidestMediumLens + 1
                                                                    : kWidestMediumLens;
    const std::int64_t bridge = sunglasses ? 16 : 18;
    const std::string temple = sunglasses ? "140" : "145";
    const std::array<std::int64_t, 4> stocks = oneColour ? std::array<std::int64_t, 4>{stock - stock / 4, stock / 4, 0, 0}
                                                         : std::array<std::int64_t, 4>{stock - 3 * (stock / 4), stock / 4,
                                                                                       stock / 4, stock / 4};
    std::vector<DemoCatalogue::Colour> colours = {
        {productId * 10 + 1, named.empty() ? DemoCatalogue::colourName(code) : named,
         pictureAddress(productId, productId * 10 + 1), {}},
    };
    if (!oneColour) {
        colours.push_back({productId * 10 + 2, black ? "玳瑁色" : "亮黑色", pictureAddress(productId, productId * 10 + 2), {}});
    }
    for (std::size_t c = 0; c < colours.size(); ++c) {
        for (std::size_t s = 0; s < 2; ++s) {
            const std::int64_t width = s == 0 ? lensWidth : neighbour;
            colours[c].sizes.push_back({DemoCatalogue::sizeCode(width),
                                        std::to_string(width) + "口" + std::to_string(bridge) + "-" + temple,
                                        2 * width + bridge + 20, stocks[c * 2 + s]});
        }
    }
    return colours;
}

// The page's offer: an activity of its own (not the flash sale's), its name and a price above 0.
std::optional<DemoCatalogue::Activity> recordOffer(FieldReader& record, const std::string& where, std::string& fault) {
    const Json* offer = record.object("offer", false);
    if (!offer) return std::nullopt;
    FieldReader read(*offer, where + ", offer", fault);
    const std::int64_t id = read.integer("activity_id", 1, kLargestId);
    if (!read.failed() && id == DemoCatalogue::kFlashSaleActivityId) read.fail("activity_id", "is the flash sales' own");
    const std::string name = read.text("name", true, false);
    const std::int64_t price = read.amount("price", 1);
    return DemoCatalogue::Activity{id, name, name, price};
}

// The flash sale: a price above 0, the units offered, those left (no more than offered), when it starts and the units
// one shopper may order (at least one, at most those offered, which a sale without the field allows).
std::optional<DemoCatalogue::FlashSale> recordFlashSale(FieldReader& record, const std::string& where,
                                                        std::string& fault) {
    const Json* sale = record.object("flash_sale", false);
    if (!sale) return std::nullopt;
    FieldReader read(*sale, where + ", flash_sale", fault);
    const std::int64_t price = read.amount("price", 1);
    const std::int64_t units = read.integer("units", 0, kMostUnits);
    const std::int64_t left = read.integer("left", 0, units);
    const std::int64_t minutes = read.integer("starts_in_minutes", -kMostUnits, kMostUnits, 0);
    const std::int64_t perShopper = read.integer("per_shopper", 1, std::max<std::int64_t>(units, 1), units);
    return DemoCatalogue::FlashSale{price, units, left, minutes, perShopper};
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

std::string DemoCatalogue::sizeCode(std::int64_t lensWidth) {
    if (lensWidth <= kWidestSmallLens) return "S";
    return lensWidth <= kWidestMediumLens ? "M" : "L";
}

std::optional<DemoCatalogue::Marking> DemoCatalogue::readMarking(std::string_view marking) {
    constexpr std::string_view kBetweenLensAndBridge = "口";
    Marking read;
    const auto lens = markedLensWidth(marking);
    if (!lens) return std::nullopt;
    read.lensWidth = *lens;
    leadingMillimetres(marking);
    if (!marking.starts_with(kBetweenLensAndBridge)) return std::nullopt;
    marking.remove_prefix(kBetweenLensAndBridge.size());
    const auto bridge = leadingMillimetres(marking);
    if (!bridge || *bridge < kNarrowestBridge || *bridge > kWidestBridge || !marking.starts_with('-')) {
        return std::nullopt;
    }
    read.bridge = *bridge;
    marking.remove_prefix(1);
    const auto temple = leadingMillimetres(marking);
    if (!temple || *temple < kShortestTemple || *temple > kLongestTemple || !marking.empty()) return std::nullopt;
    read.temple = *temple;
    return read;
}

std::string DemoCatalogue::sizeChartName(const Marking& marking) {
    return "size-chart-" + std::to_string(marking.lensWidth) + "-" + std::to_string(marking.bridge) + "-" +
           std::to_string(marking.temple) + ".png";
}

std::vector<DemoCatalogue::Marking> DemoCatalogue::Product::markings() const {
    std::vector<Marking> all;
    for (const auto& each : colours) {
        for (const auto& choice : each.sizes) {
            const auto read = readMarking(choice.marking);
            if (read && std::find(all.begin(), all.end(), *read) == all.end()) all.push_back(*read);
        }
    }
    return all;
}

std::string DemoCatalogue::pictureName(std::int64_t productId, std::int64_t colourId) {
    return "product-" + std::to_string(productId) + "-" + std::to_string(colourId) + ".png";
}

std::string DemoCatalogue::detailPagePath(std::int64_t productId) {
    return "/pages/product/" + std::to_string(productId) + ".html";
}

std::unique_ptr<DemoCatalogue> DemoCatalogue::load(const std::filesystem::path& fixtures, std::string& error) {
    auto catalogue = std::make_unique<DemoCatalogue>();
    std::string fault;
    const std::filesystem::path file = fixtures / kProductsFile;
    if (auto records = readShopFile(file, fault)) {
        if (!records->is_array()) {
            fault = file.string() + ": must be a list of products";
        } else if (records->empty()) {
            fault = file.string() + ": lists no products";
        }
        // Which product each colour id is a choice of, so that no two choices share one.
        std::map<std::int64_t, std::int64_t> colourOwners;
        for (std::size_t index = 0; fault.empty() && records->is_array() && index < records->size(); ++index) {
            catalogue->readRecord((*records)[index], file.string() + ": record " + std::to_string(index + 1),
                                  colourOwners, fault);
        }
    }
    if (fault.empty()) catalogue->readLenses(fixtures / kLensesFile, fault);
    if (!fault.empty()) {
        error = "catalogue " + fault;
        return nullptr;
    }
    const Json reviews = demoReadJsonFile(fixtures / "comment" / "list" / "default.json");
    catalogue->reviewCount_ = static_cast<std::size_t>(std::max<std::int64_t>(0, recordInteger(reviews, "total_count")));
    return catalogue;
}

void DemoCatalogue::readRecord(const Json& record, std::string where, std::map<std::int64_t, std::int64_t>& colourOwners,
                               std::string& fault) {
    FieldReader read(record, where, fault);
    if (!record.is_object()) {
        read.failWhole("is not an object");
        return;
    }
    Product product;
    product.id = read.integer("product_id", 1, kLargestProductId);
    if (read.failed()) return;
    where += " (product " + std::to_string(product.id) + ")";
    FieldReader own(record, where, fault);
    if (byId_.count(product.id)) {
        own.fail("product_id", "is listed twice");
        return;
    }
    product.record = record;
    product.name = own.text("name", true, false);
    product.priceFen = own.amount("price", 0);
    product.deliveryFeeFen = own.amount("delivery_fee", 0, 0);
    for (const char* key : kListTexts) own.text(key, false);
    for (const char* key : kListFigures) own.integer(key, 0, kMostUnits, 0);
    product.accessory = own.flag("accessory");
    product.sunglasses = !product.accessory && product.integer("goods_type") == kSunglasses;
    product.takesLenses = !product.accessory && own.flag("takes_lenses");
    // The stock is given once: by choice under "colours", or in all under "stock" to be shared out.
    const bool givesColours = own.has("colours");
    if (givesColours == own.has("stock")) {
        own.fail("stock", givesColours ? "cannot be given with \"colours\", which give each choice's"
                                       : "or \"colours\" must give the stock");
    }
    if (const Json* colours = givesColours ? own.list("colours", true) : nullptr) {
        product.colours = givenColours(product.id, own, *colours, where, fault);
    } else if (!own.failed()) {
        const bool oneColour = own.flag("one_colour");
        product.colours =
            madeColours(product.id, record, own.integer("stock", 0, kMostUnits), product.sunglasses, oneColour);
    }
    if (!product.colours.empty()) product.picture = product.colours.front().picture;
    product.offer = recordOffer(own, where, fault);
    product.flashSale = recordFlashSale(own, where, fault);
    for (const auto& colour : product.colours) {
        if (!fault.empty()) return;
        const auto [taken, fresh] = colourOwners.emplace(colour.id, product.id);
        if (!fresh) {
            own.fail("colours", "give colour id " + std::to_string(colour.id) + ", which is already a colour of product " +
                                    std::to_string(taken->second));
        }
    }
    if (!fault.empty()) return;
    byId_[product.id] = products_.size();
    products_.push_back(std::move(product));
}

void DemoCatalogue::readLenses(const std::filesystem::path& file, std::string& fault) {
    const auto lenses = readShopFile(file, fault);
    if (!lenses) return;
    if (!lenses->is_array()) {
        fault = file.string() + ": must be a list of lenses";
        return;
    }
    std::set<std::int64_t> ids;
    for (std::size_t index = 0; index < lenses->size() && fault.empty(); ++index) {
        const Json& lens = (*lenses)[index];
        FieldReader read(lens, file.string() + ": lens " + std::to_string(index + 1), fault);
        if (!lens.is_object()) {
            read.failWhole("is not an object");
            return;
        }
        const std::int64_t id = read.integer("glass_lens_id", 1, kLargestId);
        read.text("name", true, false);
        read.amount("price", 0);
        read.text("glass_lens_image", false);
        if (!read.failed() && !ids.insert(id).second) read.fail("glass_lens_id", "is listed twice");
        if (!read.failed()) lenses_.push_back(lens);
    }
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
    // The lens its description names; else one of the index it names, else the first.
    const std::string described = product.text("glass_lenss");
    for (const auto& candidate : lenses_) {
        if (recordText(candidate, "name") == described) return &candidate;
    }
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
        const char* kind = product.accessory ? "配件 眼镜配件" : product.sunglasses ? "太阳镜 墨镜" : "光学镜架 近视眼镜";
        const icu::UnicodeString haystack = searchFolded(product.name + " " + product.text("product_material") + " " +
                                                         product.text("glass_lenss") + " " + kind);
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
    // Each size's measures as the frame sheet writes them (镜框总宽) and as its marking does, from its one record.
    std::vector<std::pair<Marking, std::vector<std::int64_t>>> sizes;
    for (const auto& colour : own->colours) {
        for (const auto& choice : colour.sizes) {
            const auto marking = readMarking(choice.marking);
            if (!marking) continue;
            auto entry = std::find_if(sizes.begin(), sizes.end(), [&](const auto& each) { return each.first == *marking; });
            if (entry == sizes.end()) entry = sizes.insert(sizes.end(), {*marking, {}});
            auto& widths = entry->second;
            if (choice.frameWidth > 0 && std::find(widths.begin(), widths.end(), choice.frameWidth) == widths.end()) {
                widths.push_back(choice.frameWidth);
            }
        }
    }
    auto listed = [](const std::vector<std::int64_t>& values) {
        std::string text;
        for (const auto value : values) text += (text.empty() ? "" : "、") + std::to_string(value);
        return text;
    };
    std::vector<std::int64_t> frameWidths, lensWidths;
    for (const auto& [marking, widths] : sizes) {
        for (const auto width : widths) {
            if (std::find(frameWidths.begin(), frameWidths.end(), width) == frameWidths.end()) frameWidths.push_back(width);
        }
        if (std::find(lensWidths.begin(), lensWidths.end(), marking.lensWidth) == lensWidths.end()) {
            lensWidths.push_back(marking.lensWidth);
        }
    }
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
        {"镜框总宽", listed(frameWidths) + " mm"},
        {"镜片宽", listed(lensWidths) + " mm"},
        {"重量", weight + " g"},
    };
    for (const auto& [key, value] : rows) page += "<tr><td class=\"key\">" + key + "</td><td>" + value + "</td></tr>";
    // A chart of each size it comes in, drawn from that size's marking, named as the frame sheet names the size.
    page += "</table>\n</div>\n<div class=\"section\">\n<h2>尺寸参考</h2>\n";
    for (const auto& [marking, widths] : sizes) {
        const std::string written = std::to_string(marking.lensWidth) + "口" + std::to_string(marking.bridge) + "-" +
                                    std::to_string(marking.temple);
        std::string sheetNames;
        for (const auto width : widths) sheetNames += (sheetNames.empty() ? "镜框总宽" : "、镜框总宽") + std::to_string(width) + "mm";
        if (!sheetNames.empty()) sheetNames += "：";
        page += "<img src=\"/images/" + sizeChartName(marking) + "\" alt=\"尺寸 " + written + "\">\n<p class=\"note\">" +
                sheetNames + written + "，镜片宽 " + std::to_string(marking.lensWidth) + "、鼻梁宽 " +
                std::to_string(marking.bridge) + "、镜腿长 " + std::to_string(marking.temple) + "，单位 mm。</p>\n";
    }
    page += "</div>\n";
    if (own->takesLenses) {
        page += "<div class=\"section\">\n<h2>镜片说明</h2>\n<img src=\"/images/web_lens_layers.png\" alt=\"镜片膜层\">\n"
                "<p>多层镀膜：加硬膜防刮花，防反射膜更通透，防水防油膜易清洁。</p>\n"
                "<a class=\"button light\" href=\"/appStaticWebPage/selectLens/list.html\">如何选择镜片</a>\n</div>\n";
    }
    page += "<div class=\"section\">\n<h2>购买须知</h2>\n<ul class=\"points\"><li>全国包邮</li>"
            "<li>30 天无理由退货</li><li>镜片质保六个月，镜架一年保修</li></ul>\n</div>\n</body>\n</html>\n";
    return page;
}
