#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// The keyword search of the older price-tier home family, presented modally: one list of the recent keywords
// (newest first) followed by the server's hot words, and a field. A chosen keyword is pushed as a
// HomeResultViewController onto the stack of `currentVC`; without one the screen only closes.
// Storyboard "Home", identifier "HomeSearchViewController".
class HomeSearchViewController : public ui::ViewController,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegateFlowLayout,
                                 public ui::TextFieldDelegate {
public:
    static constexpr const char* kStoryboardName = "Home";
    static constexpr const char* kIdentifier = "HomeSearchViewController";
    static constexpr const char* kHotWordsPath = "/home/search_words";
    static constexpr const char* kEmptyKeywordText = "请输入关键字";
    static constexpr const char* kFailureText = "出错了，稍后重试";
    static constexpr std::size_t kHistoryLimit = 5;
    static constexpr double kItemHeight = 44;

    std::string typeName() const override { return "HomeSearchViewController"; }

    void setCurrentVC(std::shared_ptr<ui::ViewController> currentVC) { currentVC_ = std::move(currentVC); }
    const std::shared_ptr<ui::ViewController>& currentVC() const { return currentVC_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void backButtonClicked();

    // The list shown: history newest first, then the hot words.
    const std::vector<std::string>& dataArray() const { return dataArray_; }
    // True from the hot-word request until its reply has been taken.
    bool isLoadingHotWords() const { return loadingHotWords_; }
    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<double> minimumLineSpacingForSection(ui::CollectionView&, int) override { return 0.0; }
    std::optional<double> minimumInteritemSpacingForSection(ui::CollectionView&, int) override { return 0.0; }
    std::optional<ui::Size> referenceSizeForFooter(ui::CollectionView&, int) override { return ui::Size{0, 0}; }
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    void p_getSearchWordsList();
    void p_mergeData(const std::vector<std::string>& hotWords);
    void p_chooseWord(const std::string& word);
    void p_gotoResultWithKeyword(const std::string& keyword);

    std::shared_ptr<ui::ViewController> currentVC_;
    std::vector<std::string> searchArray_;
    std::vector<std::string> dataArray_;
    std::uint64_t hotRequestTag_ = 0;
    bool loadingHotWords_ = false;

    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::TextField> textField_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::CollectionView> collectionView_;
};
