#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/KVRShareMaster.h"
#include "app/api/KvrError.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

class KVRPendingPaymentListInfo;

namespace ui {
class CollectionView;
}

// The unpaid orders, one card each, with payment, a share for a reward and the way into the order detail.
// Storyboard "Cart3.0", identifier "PendingPaymentListViewController"; openers push it with the tab bar hidden.
// Reloaded on every appearance; the time left on each card is measured against the server's time of that reply.
class PendingPaymentListViewController : public KVRPageTrackingViewController,
                                         public ui::CollectionViewDataSource,
                                         public ui::CollectionViewDelegateFlowLayout,
                                         public KVRShareMasterDelegate,
                                         public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "PendingPaymentListViewController";
    static constexpr const char* kTitle = "待付款";
    static constexpr const char* kNetworkFailed = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailed = "加载失败，请稍后重试";
    static constexpr int kShareType = 99;

    std::string typeName() const override { return "PendingPaymentListViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void backButtonClicked();
    void loadList();
    // The card actions for the order at `index` (ignored outside the list).
    void payOrderAt(long long index);
    void shareOrderAt(long long index);
    void openDetailAt(long long index);

    // KVRShareMasterDelegate.
    void shareResult(bool succeeded) override;

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    std::shared_ptr<ui::CollectionView> collectionView;
    std::vector<std::shared_ptr<KVRPendingPaymentListInfo>> dataArray;
    std::string serverTime;
    std::optional<std::string> shareURL;
    std::shared_ptr<KVRShareMaster> shareMaster;
    std::shared_ptr<KVRPendingPaymentListInfo> sharedOrder;

private:
    std::shared_ptr<KVRPendingPaymentListInfo> orderAt(long long index) const;
    void showFailure(const std::optional<KvrError>& error);
    std::shared_ptr<ui::View> topBar_;
    std::uint64_t shareSerial_ = 0;
    TTHiddenNavigationBar hiddenBar_;
};
