#pragma once

#include <memory>
#include <string>

#include "app/reviews/AfterMarketAllProgressCell.h"
#include "app/reviews/KVREntryListView.h"

// Told about the buttons of an application's row, with the row's application.
class KVRAfterMarketRightViewDelegate {
public:
    virtual ~KVRAfterMarketRightViewDelegate() = default;
    // "联系客服"
    virtual void toService(const base::Json& application) = 0;
    // "查看进度"
    virtual void toProcess(const base::Json& application) = 0;
    // "上传物流单号"
    virtual void toUploadTrackingNo(const base::Json& application) = 0;
};

// The after-sales centre's second page: the applications filed ("进度查询").
class KVRAfterMarketRightView : public KVRCellListView<AfterMarketAllProgressCell> {
public:
    explicit KVRAfterMarketRightView(const ui::Rect& frame) : KVRCellListView(frame) {}
    static std::shared_ptr<KVRAfterMarketRightView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRAfterMarketRightView"; }

    std::weak_ptr<KVRAfterMarketRightViewDelegate> toDelegate;

protected:
    std::shared_ptr<ui::TableViewCell> makeCell() override;
};
