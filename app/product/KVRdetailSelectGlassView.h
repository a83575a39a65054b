#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRSideSheetView.h"
#include "app/product/KVRdetailSelectGlassDelegate.h"
#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

// The side sheet in which the shopper picks a lens: one row per lens of the list the page gives (picture, name,
// price, fit range), a thickness sort toggle above the list and a how-to-choose link in the title bar; the page
// attaches its own actions to those two buttons. OK reports the lens shown as chosen.
class KVRdetailSelectGlassView : public KVRSideSheetView,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    static constexpr double kListHeaderHeight = 44;

    KVRdetailSelectGlassView();
    ~KVRdetailSelectGlassView() override;
    // Built and hidden.
    static std::shared_ptr<KVRdetailSelectGlassView> create();
    std::string typeName() const override { return "KVRdetailSelectGlassView"; }

    // Stores the lenses (a JSON array; anything else shows none) and reloads the list; the chosen id stays.
    void setGlassArr(const base::Json& lensArr);
    const base::Json& lensArr() const { return *lensArr_; }
    // The lens shown as chosen (compared with the decimal text of "glass_lens_id"); no reload.
    void setDefaultLensId(const std::optional<std::string>& lensId);
    const std::optional<std::string>& defaultLensId() const { return defaultLensId_; }
    // The sort toggle's normal title colour: red when thickness order is on.
    void setSortBtnStyle(bool selected);

    // Reports the entry of the current list whose id is the chosen one, then hides; with no such entry it only
    // hides.
    void enSureBtnPress() override;

    void setSelectGlassDelegate(std::weak_ptr<KVRdetailSelectGlassDelegate> delegate) {
        selectGlassDelegate_ = std::move(delegate);
    }
    std::shared_ptr<KVRdetailSelectGlassDelegate> selectGlassDelegate() const { return selectGlassDelegate_.lock(); }
    const std::shared_ptr<ui::Button>& sortBtn() const { return sortBtn_; }
    const std::shared_ptr<ui::Button>& selectGlassBtn() const { return selectGlassBtn_; }
    const std::shared_ptr<ui::TableView>& mainTableView() const { return mainTableView_; }

    // --- List data source and delegate.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void restoreCommittedChoice() override;

private:
    std::unique_ptr<base::Json> lensArr_;
    std::optional<std::string> defaultLensId_;
    // The lens the sheet last confirmed or was given by the page; Cancel returns to it.
    std::optional<std::string> committedLensId_;
    std::weak_ptr<KVRdetailSelectGlassDelegate> selectGlassDelegate_;
    std::shared_ptr<ui::Button> sortBtn_;
    std::shared_ptr<ui::Button> selectGlassBtn_;
    std::shared_ptr<ui::TableView> mainTableView_;
};
