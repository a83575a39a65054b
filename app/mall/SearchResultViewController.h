/*
 * Declares a screen that feeds and lays out its own result grid: it is the collection view's data
 * source and flow-layout delegate as well as the controller. A caller first stores the type with a
 * keyword or a filter object, and the setters do no more than store. Requests are built from that
 * state plus the sort code and page, and their replies come back through one private method with
 * the tag of the request they answer. Rows are kept as raw JSON, not as typed models.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

// The result list of a keyword search (type 0, with three sort buttons) or of a filter search (type 1).
// Storyboard "Filter", identifier "SearchResultViewController". A keyword chosen on the search screen it opens
// comes back through "kSearchKeyword" and turns the list into a keyword list.
class SearchResultViewController : public KVRPageTrackingViewController,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kStoryboardName = "Filter";
    static constexpr const char* kIdentifier = "SearchResultViewController";
    static constexpr const char* kKeywordPath = "/keyword/search_words_result";
    static constexpr const char* kFilterPath = "/filter/product_list";
    // The two names differ in more than their endings: one has a hyphen after the underscore, the
    // other a space. Neither can be derived from the other, so keep both exactly as spelled.
    static constexpr const char* kArrowDownImage = "mall_-arrowhead_selected_up";
    static constexpr const char* kArrowUpImage = "mall_ arrowhead_unselected";
    static constexpr double kRowHeight = 121;

    std::string typeName() const override { return "SearchResultViewController"; }

    void setType(unsigned type) { type_ = type; }
    unsigned type() const { return type_; }
    // An absent keyword and an empty one are different values here. SearchViewController calls
    // this after its own dismissal and before this screen is pushed, so the keyword is already
    // stored when the push begins.
    void setKeyword(std::optional<std::string> keyword) { keyword_ = std::move(keyword); }
    const std::optional<std::string>& keyword() const { return keyword_; }
    void setFilterDict(base::Json filterDict) { filterDict_ = std::move(filterDict); }
    const base::Json& filterDict() const { return filterDict_; }
    unsigned long long sortType() const { return sortType_; }
    const base::Json& dataArray() const { return dataArray_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void refresh();
    void weightButtonClicked();
    void sizeButtonClicked();
    void salesButtonClicked();
    void searchButtonClicked();
    void backButtonClicked();

    // The view members start as null pointers, so a caller that asks before the views are built
    // must be ready for null. The returned references point at members and must not outlive the
    // controller.
    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<ui::Button>& weightgButton() const { return weightgButton_; }
    const std::shared_ptr<ui::Button>& sizeButton() const { return sizeButton_; }
    const std::shared_ptr<ui::Button>& salesButton() const { return salesButton_; }
    const std::shared_ptr<ui::ImageView>& weightImageView() const { return weightImageView_; }
    const std::shared_ptr<ui::ImageView>& sizeImageView() const { return sizeImageView_; }
    const std::shared_ptr<ui::ImageView>& salesImageView() const { return salesImageView_; }

    // The product id of a row: an integer or a text of digits, as text; nothing otherwise.
    static std::optional<std::string> productIdOfRow(const base::Json& row);

    // Grid.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void p_refreshSearch();
    void p_refreshFilter();
    // The tag is passed along with the data so that it can be compared with requestTag_. With
    // requests 1 and 2 both sent, a late reply to 1 must not replace the rows of 2.
    void p_applyReply(std::uint64_t tag, const std::shared_ptr<const base::Json>& data);
    // Takes two codes per button so that the three sort buttons can share one routine, with the
    // button's selected state deciding between them.
    void p_sortTapped(const std::shared_ptr<ui::Button>& button, unsigned long long codeWhenUnselected,
                      unsigned long long codeWhenSelected);
    void p_changeArrowWithButton(const std::shared_ptr<ui::Button>& button);
    void p_changeActionViewRotationDown(const std::shared_ptr<ui::ImageView>& view);
    void p_changeActionViewRotationUp(const std::shared_ptr<ui::ImageView>& view);
    // Buttons and arrows are separate members with no stored link, so this lookup is what pairs
    // them.
    std::shared_ptr<ui::ImageView> p_arrowOf(const std::shared_ptr<ui::Button>& button) const;
    void p_keywordPosted(const std::string& keyword);
    void p_showKeyword();

    unsigned type_ = 0;
    std::optional<std::string> keyword_;
    base::Json filterDict_ = base::Json::object();
    // Starts as an empty array, not as JSON null, so code that reads it before the first reply
    // finds a list without rows.
    base::Json dataArray_ = base::Json::array();
    unsigned long long sortType_ = 0;
    // Kept as text, not as a number, so advancing it needs a conversion.
    std::string pageIndex_ = "0";
    // Tags each request; a reply to an older one is ignored.
    std::uint64_t requestTag_ = 0;
    // A member, not a local, so the token lives as long as the controller.
    base::ObserverToken keywordObserver_;

    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::TextField> textField_;
    std::shared_ptr<ui::Button> searchButton_;
    std::shared_ptr<ui::View> sortBar_;
    std::shared_ptr<ui::Button> weightgButton_;
    std::shared_ptr<ui::Button> sizeButton_;
    std::shared_ptr<ui::Button> salesButton_;
    std::shared_ptr<ui::ImageView> weightImageView_;
    std::shared_ptr<ui::ImageView> sizeImageView_;
    std::shared_ptr<ui::ImageView> salesImageView_;
    std::shared_ptr<ui::CollectionView> collectionView_;
    TTHiddenNavigationBar hiddenBar_;
};
