/*
 * Turns the home reply into an ordered list of typed rows and serves the table from it. loadData()
 * fills styleArr_ and then reloads; the row count, heights and cells are all read from that array
 * by row index, so they agree with each other. The list is its own data source and delegate, which
 * is how scroll events reach it; it passes them on to two delegates held weakly.
 */
#include "app/home/KVRHomeItmeList.h"

#include "app/home/HomeItemBrandStoryCell.h"
#include "app/home/HomeItemSpikeCell.h"
#include "app/home/HomeItemThemeCell.h"
#include "app/home/HomeItemTittleView.h"
#include "app/home/HomeReplyValues.h"
#include "app/home/KVRHomeItemFootView.h"
#include "app/home/KVRHomeItemHeadView.h"
#include "platform/ui/Screen.h"

KVRHomeItmeList::KVRHomeItmeList()
    : ui::TableView({0, 0, ui::Screen::main().size().width, ui::Screen::main().size().height - 49},
                    ui::TableViewStyle::Plain) {}

std::shared_ptr<KVRHomeItmeList> KVRHomeItmeList::create() {
    auto list = std::make_shared<KVRHomeItmeList>();
    list->initUI();
    return list;
}

void KVRHomeItmeList::initUI() {
    // shared_from_this() needs an owning shared_ptr, so this runs from create() and cannot move
    // into the constructor.
    auto self = shared_from_this();
    setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
    setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
    setShowsVerticalScrollIndicator(false);
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setShowsHorizontalScrollIndicator(false);
    setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    setAccessibilityIdentifier("itemListView");
    header_ = KVRHomeItemHeadView::create();
    setTableHeaderView(header_);
    footer_ = KVRHomeItemFootView::create();
    setTableFooterView(footer_);
    // The cells are made once here and handed out again on later reloads instead of being
    // dequeued. That works because a kind occurs at most once in styleArr_; two rows of one kind
    // would share a single cell.
    brandStory_ = HomeItemBrandStoryCell::create();
    brandStory_->setAccessibilityIdentifier("brandStory");
    Adfooter_ = HomeItemBrandStoryCell::create();
    Adfooter_->setAccessibilityIdentifier("Adfooter");
    spiker_ = HomeItemSpikeCell::create();
    spiker_->setAccessibilityIdentifier("spiker");
    theme_ = HomeItemThemeCell::create();
    theme_->setAccessibilityIdentifier("theme");
    function_ = HomeItemThemeCell::create();
    function_->setAccessibilityIdentifier("function");
    theme_->tittleView()->setTittle(kThemeTitle);
    function_->tittleView()->setTittle(kFunctionTitle);
}

double KVRHomeItmeList::heightForStyle(StyleType type) {
    switch (type) {
    case StyleType::Function:
    case StyleType::Theme: return HomeItemThemeCell::rowHeight();
    case StyleType::Spike: return HomeItemSpikeCell::kRowHeight;
    case StyleType::BrandStory:
    case StyleType::AdFooter: return HomeItemBrandStoryCell::rowHeight();
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // about a kind left out.
    return 0;
}

void KVRHomeItmeList::loadData(const base::Json& reply) {
    header_->loadData(reply);
    footer_->loadData(homereply::member(&reply, "merchandise"));
    styleArr_.clear();
    // The order of this table is the order of the rows on screen. Only the JSON type is checked,
    // not the content: with "spike": [] and "theme": {} the empty array still makes a row, while
    // the object is skipped because an array is required.
    const struct {
        const char* key;
        StyleType type;
        bool isArray;
    } kinds[] = {{"function", StyleType::Function, true},
                 {"spike", StyleType::Spike, true},
                 {"brand_story", StyleType::BrandStory, false},
                 {"theme", StyleType::Theme, true},
                 {"ad_footer", StyleType::AdFooter, false}};
    for (const auto& kind : kinds) {
        const auto* value = homereply::member(&reply, kind.key);
        if (!value || (kind.isArray ? !value->is_array() : !value->is_object())) continue;
        // The value is copied, so the rows do not depend on the caller's reply staying alive.
        styleArr_.push_back({kind.type, *value});
    }
    // Comes last because the table must see the finished array.
    reloadData();
}

int KVRHomeItmeList::numberOfRows(ui::TableView&, int) { return static_cast<int>(styleArr_.size()); }

std::shared_ptr<ui::TableViewCell> KVRHomeItmeList::cellForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= styleArr_.size()) return nullptr;
    // The cell is refilled whenever the table asks for it. The data handed over lives in styleArr_
    // and is gone once the next loadData() clears the array.
    const auto& entry = styleArr_[static_cast<std::size_t>(indexPath.row)];
    switch (entry.styleType) {
    case StyleType::Function: function_->loadData(&entry.data); return function_;
    case StyleType::Spike: spiker_->loadData(&entry.data); return spiker_;
    case StyleType::BrandStory: brandStory_->loadData(entry.data); return brandStory_;
    case StyleType::Theme: theme_->loadData(&entry.data); return theme_;
    case StyleType::AdFooter: Adfooter_->loadData(entry.data); return Adfooter_;
    }
    return nullptr;
}

std::optional<double> KVRHomeItmeList::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= styleArr_.size()) return 0.0;
    return heightForStyle(styleArr_[static_cast<std::size_t>(indexPath.row)].styleType);
}

void KVRHomeItmeList::scrollViewDidScroll(ui::ScrollView&) {
    if (auto delegate = didScrollDelegate_.lock()) delegate->itmeListDidScroll(*this);
}

bool KVRHomeItmeList::isPulledPastEnd() {
    const double y = contentOffset().y;
    const double h = frame().size.height;
    const double c = contentSize().height;
    const double H = ui::Screen::main().size().height;
    // y + h is the visible bottom edge in content coordinates. With H = 568, h = 519 and c = 1000
    // the offset must exceed 486.68, so 487 counts as pulled past the end and 486 does not.
    return y + h - H / 100 > c;
}

void KVRHomeItmeList::scrollViewDidEndDragging(ui::ScrollView&, bool) {
    if (!isPulledPastEnd()) return;
    if (auto delegate = delegates_.lock()) delegate->itmeListDragingFromBottomToTop();
}
