// Reply data that screens read themselves rather than through a record: the product detail object
// (KVRGlassDetailObj), the product page's views and cells, a review row (CommentDetailCell), the launch
// advertisement loader and a search result row, each built from arbitrary JSON: the whole value, and its "data"
// member as a reply envelope carries it. Whatever arrives shows something or nothing, never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRFilterResultInfo.h"
#include "app/api/records/KVRSearchResultInfo.h"
#include "app/launch/KVRADPageLoader.h"
#include "app/mall/HomeDropView.h"
#include "app/mall/HomeHeaderCell.h"
#include "app/mall/HomeListPaging.h"
#include "app/mall/HomeResultCell.h"
#include "app/mall/SearchResultCell.h"
#include "app/mall/SearchResultViewController.h"
#include "app/product/KVRDetailCommentView.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRGlassDetailObj.h"
#include "app/product/KVRMerchandizeDetailView.h"
#include "app/product/KVRMerchandiseListViewController.h"
#include "app/product/KVRMerchandizeSelectFrameView.h"
#include "app/product/KVRdetailHistoryView.h"
#include "app/product/KVRdetailSelectFrameView.h"
#include "app/product/KVRdetailSelectGlassView.h"
#include "app/product/MerchandiseListCell.h"
#include "app/product/detailCell.h"
#include "app/product/detailCommentView.h"
#include "app/product/glassLensCell.h"
#include "app/reviews/CommentDetailCell.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "tests/fuzz/FuzzApp.h"

namespace {

// The views live for the whole run, as a page's views live through many reloads.
struct Screens {
    // The member initialisers below run before this body, in the order they are declared. So the
    // clock already exists when it is installed here, and the views are already built when this
    // body sets up requests, logs and time.
    Screens() {
        fuzzing::keepRequestsLocal();
        fuzzing::quietLogs();
        base::Clock::setCurrent(clock);
    }

    // Declared first so that the sandbox home exists before any view below is created; moving it
    // down would let views be built without it. It is a reference to the run's one static home,
    // not a home owned here.
    testing::TemporaryHome& home = fuzzing::runHome();
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<KVRDetailView> detail = KVRDetailView::create();
    std::shared_ptr<KVRMerchandizeDetailView> accessory = KVRMerchandizeDetailView::create();
    std::shared_ptr<KVRDetailCommentView> comments = KVRDetailCommentView::create();
    std::shared_ptr<detailCommentView> commentFooter = detailCommentView::create();
    std::shared_ptr<KVRdetailSelectFrameView> frames = KVRdetailSelectFrameView::create();
    std::shared_ptr<KVRdetailSelectGlassView> lenses = KVRdetailSelectGlassView::create();
    std::shared_ptr<KVRMerchandizeSelectFrameView> colours = KVRMerchandizeSelectFrameView::create();
    std::shared_ptr<KVRdetailHistoryView> history = KVRdetailHistoryView::create();
    std::shared_ptr<MerchandiseListCell> goodsCell =
        MerchandiseListCell::create(ui::TableViewCellStyle::Default, "goods");
    std::shared_ptr<CommentDetailCell> reviewCell = CommentDetailCell::create(ui::TableViewCellStyle::Default, "review");
    std::shared_ptr<SearchResultCell> searchCell = std::make_shared<SearchResultCell>();
    std::shared_ptr<HomeResultCell> legacyResultCell = std::make_shared<HomeResultCell>();
    std::shared_ptr<HomeHeaderCell> legacyHomeCell = std::make_shared<HomeHeaderCell>();
};

// Marking the view first asks for a layout pass even when the reload before it left the view
// unmarked; layoutIfNeeded alone could then do nothing.
void layOut(const std::shared_ptr<ui::View>& view) {
    view->setNeedsLayout();
    view->layoutIfNeeded();
}

// Runs up to twice per input on the same long-lived views, so each reload also replaces whatever
// the previous value left in them. Each view is laid out after its reloads, because some of the
// data may only be read during layout.
void readAll(Screens& screens, const base::Json& value) {
    const auto object = KVRGlassDetailObj::initWithDict(value);
    (void)object->getDictFromDetailObj();
    (void)object->whetherCanMatchTheOpticalLenses();
    (void)KVRGlassDetailObj::canMatchOpticalLenses(value);
    (void)KVRDetailView::whetherCanMatchTheOpticalLenses(value);
    (void)detailCell::tagsFromGuarantee(value);
    (void)glassLensCell::fitRangeText(value);
    (void)MerchandiseListCell::priceText(value);
    (void)MerchandiseListCell::salesMonthText(value);
    (void)KVRMerchandiseListViewController::productIdText(value);

    // Three reloads of one view, from the raw JSON, from the record read out of it and as comment
    // data, share a single layout, which therefore sees their combined result.
    screens.detail->detailViewReloadData(value);
    screens.detail->detailViewReloadData(*object);
    screens.detail->detailViewReloadCommentData(value);
    layOut(screens.detail);
    screens.accessory->detailViewReloadData(value);
    layOut(screens.accessory);
    screens.comments->detailCommentReloadData(value);
    layOut(screens.comments);
    screens.commentFooter->Comment(value, value);
    layOut(screens.commentFooter);
    screens.frames->setColorArr(value);
    layOut(screens.frames);
    screens.lenses->setGlassArr(value);
    layOut(screens.lenses);
    screens.colours->setColorArr(value);
    layOut(screens.colours);
    screens.history->reloadData(value);
    layOut(screens.history);
    screens.goodsCell->loadDataWithDict(value);
    layOut(screens.goodsCell);

    screens.reviewCell->loadDataWith(value);
    layOut(screens.reviewCell);
    (void)CommentDetailCell::CommentDetailCellHeightWithDict(value);
    (void)CommentDetailCell::photoUrls(value);

    // A search result row, and every row of a list.
    auto searchRow = [&screens](const base::Json& row) {
        (void)SearchResultViewController::productIdOfRow(row);
        (void)SearchResultCell::priceText(row);
        // A default-constructed Json is null. Being static, it is made once and can be passed by
        // reference for every row without a price.
        static const base::Json kNothing;
        // A row can be of any JSON type, so the key is looked up only in an object. For the row 5,
        // price stays a null pointer and the cell gets kNothing.
        const auto* price = row.is_object() ? base::objectForKeyNotNull(row, "product_price") : nullptr;
        screens.searchCell->setCellWithSearchInfo(*KVRSearchResultInfo::searchResultInfoWithDictionary(row),
                                                  price ? *price : kNothing);
        screens.searchCell->setCellWithFilterInfo(*KVRFilterResultInfo::filterResultInfoWithDictionary(row), row);
        layOut(screens.searchCell);
    };
    // The whole value counts as a row even when it is a list: [a, b] gives three calls, for the
    // list, for a and for b.
    searchRow(value);
    if (value.is_array()) {
        for (const auto& row : value) searchRow(row);
    }

    // A page of the older price-tier lists: its counts, its products and their tiles, and filter codes.
    HomeListPaging paging;
    // The paging object is new in each call, so counts from an earlier value cannot affect this
    // one.
    paging.applyReply(value);
    for (const auto& product : HomeListPaging::productsOf(value)) {
        // Both cells are reused for every product, so each product is set over the one before, as
        // when a list recycles its cells.
        screens.legacyResultCell->setCellWithDict(product);
        layOut(screens.legacyResultCell);
        screens.legacyHomeCell->setCellWithDict(product);
        layOut(screens.legacyHomeCell);
    }
    for (const char* key : HomeDropView::groupKeys()) (void)HomeDropView::codeOf(value, key);

    // The advertisement reply: its picture is asked for (and fails on this machine), and "no picture" is kept.
    KVRADPageLoader::pictureForReply(value, nullptr, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and never deleted, so the views keep their state between inputs and
    // no destructor runs for them at exit.
    static Screens* screens = new Screens();
    const auto value = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    readAll(*screens, *value);
    // An envelope is read twice, whole and then by its member: {"data": [a, b]} gives one pass
    // over the object and one over the list, whose rows are then read one by one. The pointer
    // refers into value, which outlives the call.
    if (value->is_object()) {
        if (const auto* member = base::objectForKeyNotNull(*value, "data")) readAll(*screens, *member);
    }
    // Time moves before the loop runs, so that work which has just come due is handled within this
    // input and does not spill into the next.
    screens->clock->advance(1);
    base::RunLoop::main().runUntilIdle();
    return 0;
}
