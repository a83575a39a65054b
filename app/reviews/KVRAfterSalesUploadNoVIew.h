#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

class IWTextView;
class KVRAfterMarketViewController;

// The return-waybill sheet of the after-sales centre: over a dark veil a card to pick the carrier of the returned
// parcel from a fixed list and type its waybill number, sent with the application's service number
// ("/afterSales/addLogistics_no"); after the shop's confirmation the centre reloads. The number is sent as typed, once
// it has 5 characters or more (typing stops at 20). The fields keep their entries between uses.
class KVRAfterSalesUploadNoVIew : public ui::ScrollView,
                                  public ui::TextViewDelegate,
                                  public ui::PickerViewDataSource,
                                  public ui::PickerViewDelegate {
public:
    static constexpr const char* kNoCarrierText = "请选择快递公司！";
    static constexpr const char* kBadNumberText = "物流单号输入格式不正确！";
    static constexpr const char* kTooLongText = "物流单号格式不正确！";
    static constexpr const char* kSucceededText = "售后服务申请成功！";
    static constexpr std::size_t kMinNumberLength = 5;
    static constexpr std::size_t kMaxNumberLength = 20;
    static constexpr double kCardHeight = 211;

    KVRAfterSalesUploadNoVIew();
    static std::shared_ptr<KVRAfterSalesUploadNoVIew> create();
    std::string typeName() const override { return "KVRAfterSalesUploadNoVIew"; }

    // The carriers in picker order: the names shown and the codes sent as "logistics_com".
    static const std::vector<std::string>& carrierNames();
    static const std::vector<std::string>& carrierCodes();

    // The centre the sheet reports to (not owned: it owns the sheet).
    void setCurrentVC(const std::shared_ptr<KVRAfterMarketViewController>& controller);
    // A copy of the application the next upload is for; nothing changes on screen.
    void reloadData(const base::Json& application);
    void UploadViewShow();
    void UploadViewHidden();
    // Whether the entries may be sent; says why not.
    bool judgeisEnableUploadTrackingNo();
    void uploadTrackingNo();
    void setdateView(IWTextView& textView, int tag);
    void creatKeyBoardWith(IWTextView& textView, int tag);
    void cancelBtnClick(int tag);
    void completeBtnClick(int tag);
    bool isUploading() const { return uploading_; }

    base::Json dict = base::Json::object();
    std::vector<std::string> dataArr;
    std::vector<std::string> IDArr;
    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<IWTextView> trackingName;
    std::shared_ptr<IWTextView> trackingNo;
    std::shared_ptr<ui::PickerView> pickerView;
    std::shared_ptr<ui::Button> cancelBtn;
    std::shared_ptr<ui::Button> sureBtn;

    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;
    bool shouldChangeText(ui::TextView& view, base::Utf16Range range, const std::string& replacement) override;
    void textViewDidChange(ui::TextView& view) override;
    int numberOfComponents(ui::PickerView& picker) override;
    int numberOfRows(ui::PickerView& picker, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView& picker, int row, int component) override;
    void didSelectRow(ui::PickerView& picker, int row, int component) override;

private:
    void build();
    // Puts the name of the picker's current row into the carrier field.
    void takePickerRow();
    void finishEditing();

    std::weak_ptr<KVRAfterMarketViewController> currentVC_;
    bool uploading_ = false;
};
