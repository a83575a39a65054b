#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/TableView.h"

class HomeItemBrandStoryCell;
class HomeItemSpikeCell;
class HomeItemThemeCell;
class KVRHomeItemFootView;
class KVRHomeItemHeadView;
class KVRHomeItmeList;

// Told when the feed is pulled up past its end (the home screen flips to the hot page).
class KVRHomeItmeListScrollDelegate {
public:
    virtual ~KVRHomeItmeListScrollDelegate() = default;
    virtual void itmeListDragingFromBottomToTop() = 0;
};

// Told about every scroll of the feed (the home screen tints its top bar).
class itmeListDidScrollDelegate {
public:
    virtual ~itmeListDidScrollDelegate() = default;
    virtual void itmeListDidScroll(KVRHomeItmeList& list) = 0;
};

// The home feed: a table with the header (carousel, activities, ticker, service strip), up to five rows built from
// the home reply in a fixed order (functions, flash sale, brand story, themes, advertisement) and the end-of-feed
// footer. It owns one cell per row kind for its whole life.
class KVRHomeItmeList : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    enum class StyleType { Function = 0, Spike = 1, BrandStory = 2, Theme = 3, AdFooter = 4 };
    struct RowEntry {
        StyleType styleType;
        base::Json data; // "dataArr" (an array) or "dataDict" (an object)
    };
    static constexpr const char* kFunctionTitle = "特色市场";
    static constexpr const char* kThemeTitle = "特别推荐";

    KVRHomeItmeList();
    static std::shared_ptr<KVRHomeItmeList> create();
    std::string typeName() const override { return "KVRHomeItmeList"; }

    // Rebuilds the rows from the reply: a row is added only when its key holds a value of the row's kind (an
    // array for functions, flash sale and themes; an object for the brand story and the advertisement).
    void loadData(const base::Json& reply);
    const std::vector<RowEntry>& styleArr() const { return styleArr_; }
    static double heightForStyle(StyleType type);

    void setDelegates(std::weak_ptr<KVRHomeItmeListScrollDelegate> delegate) { delegates_ = std::move(delegate); }
    void setDidScrollDelegate(std::weak_ptr<itmeListDidScrollDelegate> delegate) {
        didScrollDelegate_ = std::move(delegate);
    }

    const std::shared_ptr<KVRHomeItemHeadView>& header() const { return header_; }
    const std::shared_ptr<KVRHomeItemFootView>& footer() const { return footer_; }
    const std::shared_ptr<HomeItemThemeCell>& function() const { return function_; }
    const std::shared_ptr<HomeItemSpikeCell>& spiker() const { return spiker_; }
    const std::shared_ptr<HomeItemBrandStoryCell>& brandStory() const { return brandStory_; }
    const std::shared_ptr<HomeItemThemeCell>& theme() const { return theme_; }
    const std::shared_ptr<HomeItemBrandStoryCell>& Adfooter() const { return Adfooter_; }

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // Whether a drag ending now pulls the content's bottom up by more than H / 100.
    bool isPulledPastEnd();

private:
    void initUI();

    std::vector<RowEntry> styleArr_;
    std::weak_ptr<KVRHomeItmeListScrollDelegate> delegates_;
    std::weak_ptr<itmeListDidScrollDelegate> didScrollDelegate_;
    std::shared_ptr<KVRHomeItemHeadView> header_;
    std::shared_ptr<KVRHomeItemFootView> footer_;
    std::shared_ptr<HomeItemThemeCell> function_;
    std::shared_ptr<HomeItemSpikeCell> spiker_;
    std::shared_ptr<HomeItemBrandStoryCell> brandStory_;
    std::shared_ptr<HomeItemThemeCell> theme_;
    std::shared_ptr<HomeItemBrandStoryCell> Adfooter_;
};
