#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/KVRPageTrackingViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"

// The keyword search screen, presented modally: hot words from the server, the user's recent keywords, and a
// field. A chosen keyword is pushed as a result list onto the stack of `currentVC` (the home screen), or, without
// one, posted as "kSearchKeyword" to the result lists already open. Storyboard "Filter", "SearchViewController".
class SearchViewController : public KVRPageTrackingViewController,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegateFlowLayout,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public ui::TextFieldDelegate {
public:
    static constexpr const char* kStoryboardName = "Filter";
    static constexpr const char* kIdentifier = "SearchViewController";
    static constexpr const char* kHotWordsPath = "/keyword/search_words";
    static constexpr const char* kSearchKeywordNotification = "kSearchKeyword";
    // The user-info key of "kSearchKeyword" holding the keyword (a std::string).
    static constexpr const char* kKeywordUserInfoKey = "keyword";
    static constexpr const char* kEmptyKeywordText = "请输入关键字";

    std::string typeName() const override { return "SearchViewController"; }

    // Makes the screen with `currentVC` set and presents it over `opener`, as the home screen does.
    static bool presentFrom(const std::shared_ptr<ui::ViewController>& opener);

    void setCurrentVC(std::shared_ptr<ui::ViewController> currentVC) { currentVC_ = std::move(currentVC); }
    const std::shared_ptr<ui::ViewController>& currentVC() const { return currentVC_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void refresh();
    void backButtonClicked();

    // True from the hot-word request until its reply (whatever it brings) has been taken.
    bool isLoadingHotWords() const { return loadingHotWords_; }
    const std::vector<std::string>& hotArray() const { return hotArray_; }
    const std::vector<std::string>& historyReadonlyArray() const { return historyReadonlyArray_; }
    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<ui::CollectionView>& hotCollectionView() const { return hotCollectionView_; }
    const std::shared_ptr<ui::TableView>& historyTableView() const { return historyTableView_; }

    // Grid of hot words.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    // Table of recent keywords.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // Field.
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    void p_getListFromHistory();
    void p_addToHistoryListWithText(const std::string& text);
    void p_chooseWord(const std::string& word);
    void p_gotoSearchResultViewControllerWithKeyword(const std::string& keyword);

    std::shared_ptr<ui::ViewController> currentVC_;
    std::vector<std::string> hotArray_;
    std::vector<std::string> historyArray_;
    std::vector<std::string> historyReadonlyArray_;
    // Only the latest hot-word request's reply is applied.
    std::uint64_t hotRequestTag_ = 0;
    bool loadingHotWords_ = false;

    std::shared_ptr<ui::TextField> textField_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::Label> hotTitleLabel_;
    std::shared_ptr<ui::Label> historyTitleLabel_;
    std::shared_ptr<ui::CollectionView> hotCollectionView_;
    std::shared_ptr<ui::TableView> historyTableView_;
};
