#include "app/rewards/KVRFlowDetailViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/Response.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/api/records/KVRFlowDetailModel.h"
#include "app/rewards/KVRFlowDetailHeaderTableViewCell.h"
#include "app/rewards/KVRFlowDetailTableViewCell.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"

void KVRFlowDetailViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setBackButton();
    view()->setBackgroundColor(ui::Color::white());
    flowDetailtableView = ui::TableView::create(view()->bounds());
    flowDetailtableView->setAccessibilityIdentifier("flowDetailtableView");
    flowDetailtableView->setRowHeight(KVRFlowDetailTableViewCell::kRowHeight);
    flowDetailtableView->registerCell(KVRFlowDetailTableViewCell::kReuseIdentifier, [](const std::string& identifier) {
        return KVRFlowDetailTableViewCell::create(identifier);
    });
    auto me = std::dynamic_pointer_cast<KVRFlowDetailViewController>(shared_from_this());
    flowDetailtableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    flowDetailtableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    view()->addSubview(flowDetailtableView);
    setTitle(kTitle);
    flowDetailtableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    std::weak_ptr<KVRFlowDetailViewController> weak = me;
    footer_ = ui::LoadMoreFooter::attach(*flowDetailtableView, [weak] {
        if (auto self = weak.lock()) self->loadMore();
    });
    footer_->setAccessibilityIdentifier("loadMoreFooter");
    footer_->setHidden(true);
    loadPage(1);
}

void KVRFlowDetailViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRFlowDetailViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    if (flowDetailtableView) flowDetailtableView->setFrame(view()->bounds());
}

void KVRFlowDetailViewController::loadMore() {
    if (!hasMore_ || loadingPage_ != 0) {
        if (loadingPage_ == 0 && footer_) footer_->endRefreshingWithNoMoreData();
        return;
    }
    loadPage(lastPage_ + 1);
}

void KVRFlowDetailViewController::loadPage(int page) {
    loadingPage_ = page;
    // The first page is the plain request; later pages name themselves.
    base::Json parameters = base::Json::object();
    if (page > 1) parameters["page_index"] = page;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const auto finished = [weak, page] {
        auto self = std::dynamic_pointer_cast<KVRFlowDetailViewController>(weak.lock());
        if (!self || self->loadingPage_ != page) return std::shared_ptr<KVRFlowDetailViewController>();
        self->loadingPage_ = 0;
        return self;
    };
    UIViewControllerHttp::requestPath(
        *this, kPath, parameters,
        [finished, page](const std::shared_ptr<Response>& response, const base::Json&) {
            auto self = finished();
            if (!self) return;
            if (!response->isSuccess()) {
                if (self->footer_) self->footer_->endRefreshing();
                return;
            }
            self->applyPage(page, response->data ? *response->data : base::Json(), response->hasMore);
        },
        [finished](const net::HttpTask*, const net::HttpError&) {
            auto self = finished();
            if (self && self->footer_) self->footer_->endRefreshing();
        });
}

void KVRFlowDetailViewController::applyPage(int page, const base::Json& data, bool hasMore) {
    if (!data.is_array()) {
        if (footer_) footer_->endRefreshing();
        showToast("加载失败，请稍后重试");
        return;
    }
    auto& rows = pages_[page];
    rows.clear();
    for (const auto& entry : data) {
        if (entry.is_object()) rows.push_back(KVRFlowDetailModel::flowDetailWithDictionary(entry));
    }
    lastPage_ = std::max(lastPage_, page);
    hasMore_ = hasMore;
    flowDetailArray.clear();
    for (const auto& [number, movements] : pages_) {
        flowDetailArray.insert(flowDetailArray.end(), movements.begin(), movements.end());
    }
    flowDetailtableView->reloadData();
    if (!footer_) return;
    footer_->setHidden(flowDetailArray.empty());
    if (hasMore_) {
        footer_->resetNoMoreData();
        footer_->endRefreshing();
    } else {
        footer_->endRefreshingWithNoMoreData();
    }
}

int KVRFlowDetailViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(flowDetailArray.size()); }

std::shared_ptr<ui::TableViewCell> KVRFlowDetailViewController::cellForRow(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRFlowDetailTableViewCell>(
        table.dequeueReusableCell(KVRFlowDetailTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::dynamic_pointer_cast<KVRFlowDetailTableViewCell>(
            ui::Nib::loadFirst(KVRFlowDetailTableViewCell::kNibName));
    }
    if (!cell) return nullptr;
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const int row = indexPath.row;
    if (row >= 0 && static_cast<std::size_t>(row) < flowDetailArray.size()) {
        cell->setFlowDetailModel(flowDetailArray[static_cast<std::size_t>(row)]);
    }
    return cell;
}

std::optional<double> KVRFlowDetailViewController::heightForHeader(ui::TableView&, int) {
    return KVRFlowDetailHeaderTableViewCell::kHeight;
}

std::shared_ptr<ui::View> KVRFlowDetailViewController::viewForHeader(ui::TableView& table, int) {
    auto header = table.dequeueReusableCell(KVRFlowDetailHeaderTableViewCell::kReuseIdentifier);
    if (!header)
        header = std::dynamic_pointer_cast<ui::TableViewCell>(
            ui::Nib::loadFirst(KVRFlowDetailHeaderTableViewCell::kNibName));
    if (!header) header = KVRFlowDetailHeaderTableViewCell::create();
    return header;
}
