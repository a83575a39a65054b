#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

// The demo shop's catalogue: one record per product ("catalogue/products.json" below the fixtures), from which every
// reply that quotes a product is made, so no two replies can disagree about it. A record holds what the lists show
// (name, regular price, delivery fee, material, lens, monthly sales, the filter codes, lens width and weight), the
// shape its picture draws ("shape": round, square, cat-eye, aviator, polygon; cloth or case for accessories), the
// product's choices of colour and size with their opening stock (given as "colours", each size by its marking as
// "size", or shared out of "stock" over two colours in two sizes, the first named by "color_name" or its filter code
// "color"; over that colour alone with "one_colour", for a product whose name names its colour), whether it takes
// lenses, whether it is an accessory, the offer of its page ("offer": an activity price
// such as 限时特价) and its flash sale ("flash_sale": price, units offered, units left, when it starts, in minutes
// from the shop's start, and "per_shopper", the units one shopper may order while it runs: 限购, all it offers when
// left out). Each colour's picture is named after the product and the colour (`pictureName`) and drawn
// from the record by the image generator (kelvora-image-gen --demo), so a picture shows what its record's words say.
// The shop's lens list ("glass_lenses/list_new/default.json") names and prices the lenses. What a run changes (stock,
// the units of a sale left) is the store's (DemoStore).
// Both files are the shop's own, so they are read strictly: a file that is cut short, empty or not a list, or a record
// with a field of the wrong kind or out of range (an id whose colour ids would not fit, a stock below 0, a sale with
// more left than offered, a size whose marking does not give its lens width, bridge and temple), an id listed twice, a colour id
// two choices share or two sizes of one colour of the same code, stops the loading with the file, the record and the
// field named. A missing file is an empty shop (or no lenses). Read once; const afterwards, so the server's threads
// share it.
class DemoCatalogue {
public:
    // What a sort code orders by, and which way.
    enum class SortKey { None, Sales, Size, Weight };
    struct Sort {
        SortKey key = SortKey::None;
        bool descending = false;
        bool operator==(const Sort&) const = default;
    };
    // The sort bars of the mall and of the function pages: 销量, 大小 and 重量 from the left, the first tap of a
    // button (its arrow turned down) sends 2, 4 or 6 and lists the most first, the next one 1, 3 or 5, the least
    // first. 0 and any other code keep the list's own order.
    static Sort barSort(long long code);
    // The search results' buttons: 重量 2 then 1, 大小 4 then 3, 销量 5 then 6; the first tap of each (its arrow
    // turned down) lists the most first.
    static Sort searchSort(long long code);

    // The shop's colours by their filter code (1 red … 9 other), as the detail names them.
    static std::string colourName(std::int64_t code);

    // A flash sale is the activity of its product while it runs, under these names.
    static constexpr std::int64_t kFlashSaleActivityId = 7;
    static constexpr const char* kFlashSaleName = "限时秒杀";
    static constexpr const char* kFlashSaleTag = "秒杀";

    // A size of a frame: its code, which is its id in every reply and request and the word the cart shows (小尺寸,
    // 中尺寸, 大尺寸), comes from its lens width (`sizeCode`), and its marking is how the frame itself and the product's
    // page write it (lens width, bridge and temple in mm). Both are empty for goods without sizes.
    struct Size {
        std::string size;    // "S", "M" or "L"
        std::string marking; // "50口18-145"
        std::int64_t frameWidth = 0;
        std::int64_t stock = 0; // at the shop's start
    };
    // The code of a frame's size by its lens width in mm: "S" up to 50, "M" from 51 to 54, "L" from 55.
    static std::string sizeCode(std::int64_t lensWidth);
    // A frame's measures as its marking writes them ("50口18-145"): lens width, bridge and temple, in mm.
    struct Marking {
        std::int64_t lensWidth = 0;
        std::int64_t bridge = 0;
        std::int64_t temple = 0;
        bool operator==(const Marking&) const = default;
    };
    // The measures of a marking written as "50口18-145", when they are a frame's (lens width 30 to 80, bridge 10 to
    // 30, temple 100 to 160 mm); nothing for any other text.
    static std::optional<Marking> readMarking(std::string_view marking);
    // The file of the size chart drawn from a marking's measures, below the shop's "/images/":
    // "size-chart-50-18-145.png".
    static std::string sizeChartName(const Marking& marking);
    struct Colour {
        std::int64_t id = 0;
        std::string name;
        std::string picture; // "{{base}}/images/" and its pictureName
        std::vector<Size> sizes;
    };
    // A price the product sells at instead of its regular one, under an activity's id, name and cart tag.
    struct Activity {
        std::int64_t id = 0;
        std::string name;
        std::string tag;
        std::int64_t priceFen = 0;
    };
    struct FlashSale {
        std::int64_t priceFen = 0;
        std::int64_t units = 0; // offered
        std::int64_t left = 0;  // left at the shop's start
        std::int64_t startsInMinutes = 0;
        std::int64_t perShopper = 0; // units one shopper may order while it runs
    };
    struct Product {
        std::int64_t id = 0;
        base::Json record; // the record as the fixture has it (the list fields and filter codes)
        std::string name;
        std::string picture; // its first colour's
        std::int64_t priceFen = 0;
        std::int64_t deliveryFeeFen = 0;
        bool accessory = false;
        bool sunglasses = false;
        bool takesLenses = false;
        std::vector<Colour> colours;
        std::optional<Activity> offer;
        std::optional<FlashSale> flashSale;

        std::string text(const char* key) const;
        std::int64_t integer(const char* key) const;
        std::int64_t openingStock() const;
        const Colour* colour(std::int64_t colourId) const;
        const Size* size(std::int64_t colourId, const std::string& size) const;
        // The measures of every size it comes in, each once, in the order its colours list them; none for goods
        // without sizes.
        std::vector<Marking> markings() const;
    };

    // Units in stock of one choice (colour id, size) of a product.
    using StockOf = std::function<std::int64_t(std::int64_t colourId, const std::string& size)>;

    // Below the fixtures folder.
    static constexpr const char* kProductsFile = "catalogue/products.json";
    static constexpr const char* kLensesFile = "glass_lenses/list_new/default.json";

    // An empty catalogue.
    DemoCatalogue() = default;
    // Reads the catalogue and the lens list below `fixtures`; nothing, with `error` naming the file, the record and
    // the field, when either is broken.
    static std::unique_ptr<DemoCatalogue> load(const std::filesystem::path& fixtures, std::string& error);

    // Every product in catalogue order ("{{base}}" still in its picture addresses).
    const std::vector<Product>& products() const { return products_; }
    const Product* product(std::int64_t productId) const;
    // The lens list, and one lens of it by id.
    const std::vector<base::Json>& lenses() const { return lenses_; }
    const base::Json* lens(std::int64_t lensId) const;
    // The lens a product's page opens with: the one its lens description names ("glass_lenss", a name of the lens
    // list), else one of the index it names ("1.60…"), else the first; none for a product that takes no lenses.
    const base::Json* defaultLens(const Product& product) const;

    // The products, glasses and accessories, whose name, material or lens (or kind: 太阳镜 and 墨镜 for sunglasses,
    // 光学镜架 and 近视眼镜 for frames, 配件 and 眼镜配件 for accessories) hold every term of `keyword`: each run of
    // Latin letters and digits is one term (letter case and full-width forms ignored), every other character a term
    // of its own; blanks and punctuation separate them. A keyword without terms finds every product.
    std::vector<const Product*> search(std::string_view keyword) const;

    // Orders `products` by `sort`, stably.
    static void sort(std::vector<const Product*>& products, Sort sort);

    // The product page's detail ("data" of "product/detail_new") with the stock of each choice as `stock` says, at
    // the regular price (the store adds the activity); nothing for an unknown id.
    std::optional<base::Json> detail(std::int64_t productId, const StockOf& stock) const;
    // Products of the same kind, the closest in regular price first.
    std::optional<base::Json> similar(std::int64_t productId) const;
    std::optional<base::Json> shareLink(std::int64_t productId) const;
    // The HTML detail page the detail's "detail_url" names ("/pages/product/<id>.html"), pictures and style sheet
    // addressed from the server's root; a frame's page shows the size chart of each size it comes in.
    std::optional<std::string> detailPage(std::int64_t productId) const;
    static std::string detailPagePath(std::int64_t productId);
    // The file of the picture of one colour of a product, below the shop's "/images/".
    static std::string pictureName(std::int64_t productId, std::int64_t colourId);

private:
    // Adds the record (described by `where` in a fault) unless it is broken; `colourOwners` holds the product of each
    // colour id read so far.
    void readRecord(const base::Json& record, std::string where, std::map<std::int64_t, std::int64_t>& colourOwners,
                    std::string& fault);
    void readLenses(const std::filesystem::path& file, std::string& fault);

    std::vector<Product> products_;
    std::map<std::int64_t, std::size_t> byId_;
    std::vector<base::Json> lenses_;
    std::size_t reviewCount_ = 0;
};
