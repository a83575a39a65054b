#pragma once

// Builds every model record class from one JSON value and sends every archived one through a keyed archive in
// memory. Shared by the record tests and the record fuzz target, so that a new record class is covered by both.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRAdPage.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRArea.h"
#include "app/api/records/KVRBrand.h"
#include "app/api/records/KVRCart3Info.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRCartInfo.h"
#include "app/api/records/KVRCartItemInfo.h"
#include "app/api/records/KVRCartItemsInfo.h"
#include "app/api/records/KVRCheck.h"
#include "app/api/records/KVRCity.h"
#include "app/api/records/KVRCreateOrderNew.h"
#include "app/api/records/KVRDistrict.h"
#include "app/api/records/KVRExpressContentInfo.h"
#include "app/api/records/KVRExpressInfo.h"
#include "app/api/records/KVRFilterResultInfo.h"
#include "app/api/records/KVRFlowDetailModel.h"
#include "app/api/records/KVRFlowExtract.h"
#include "app/api/records/KVRFlowTable.h"
#include "app/api/records/KVRGlassSelectedInfo.h"
#include "app/api/records/KVRHomeInfo.h"
#include "app/api/records/KVRImage.h"
#include "app/api/records/KVRInvitationCodeFlow.h"
#include "app/api/records/KVRInvitationCodeGetFlow.h"
#include "app/api/records/KVRLogisticMessage.h"
#include "app/api/records/KVRMineOrderBadgeInfo.h"
#include "app/api/records/KVRMyWallet.h"
#include "app/api/records/KVRNewUserEnjoy.h"
#include "app/api/records/KVRNewUserEnjoyProduct.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/records/KVROrder.h"
#include "app/api/records/KVROrderDetailInfo.h"
#include "app/api/records/KVROrderDetailProductInfo.h"
#include "app/api/records/KVROrderItem.h"
#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/api/records/KVRPendingPaymentListInfo.h"
#include "app/api/records/KVRPhoneOperator.h"
#include "app/api/records/KVRProduct.h"
#include "app/api/records/KVRPromotionCode.h"
#include "app/api/records/KVRProvince.h"
#include "app/api/records/KVRSearchResultInfo.h"
#include "app/api/records/KVRShare.h"
#include "app/api/records/KVRShareItem.h"
#include "app/api/records/KVRThemeMoreInfo.h"
#include "app/api/records/KVRTipInfo.h"
#include "app/api/records/KVRUser.h"
#include "app/api/records/KVRWeChatPayInfo.h"
#include "app/api/records/KVRWeChatPayResult.h"
#include "app/api/records/KVRflowFunction.h"
#include "platform/base/Coder.h"

namespace records_testing {

// Archives `record` in memory and reads it back; the copy is returned so callers can inspect it.
template <class T>
std::shared_ptr<T> archiveRoundTrip(const T& record) {
    return base::Coder::unarchive<T>(base::Coder::archivedData(record));
}

// Builds every record class from `value`; archived classes also go through an archive and back, alone and as
// a one-element list. Returns how many records were built.
inline int buildEveryRecord(const base::Json& value) {
    int built = 0;
    auto archive = [&built](const auto& record) {
        ++built;
        if (!record) return;
        archiveRoundTrip(*record);
        using Record = typename std::decay_t<decltype(record)>::element_type;
        base::Coder::unarchiveList<Record>(base::Coder::archivedListData(std::vector{record}));
    };
    auto build = [&built](const auto& record) { built += record ? 1 : 0; };

    archive(KVRUser::userWithDict(value));
    build(KVRAdPage::adPageWithDict(value));
    archive(KVROptometry::optometryWithDictionary(value));
    archive(KVRProduct::productWithDictionary(value));
    build(KVRNewUserEnjoyProduct::productWithDict(value));
    build(KVRNewUserEnjoy::enjoyWithDict(value));
    build(KVRMyWallet::myWalletWithDictionary(value));
    build(KVRCheck::checkWithDictionary(value));
    build(KVRflowFunction::flowFunctionWithDictionary(value));
    build(KVRFlowTable::flowTableWithDictionary(value));
    build(KVRFlowDetailModel::flowDetailWithDictionary(value));
    build(KVRPhoneOperator::phoneOperatorWithDictionary(value));
    build(KVRFlowExtract::flowExtractWithDictionary(value));
    build(KVRInvitationCodeFlow::invitationCodeFlowWithDictionary(value));
    build(KVRInvitationCodeGetFlow::invitationCodeGetFlowWithDictionary(value));
    archive(KVROrderItem::orderItemWithDict(value));
    archive(KVROrder::orderWithDict(value));
    build(KVROrderDetailInfo::orderDetailInfoWithDictionary(value));
    build(KVROrderDetailProductInfo::orderDetailProductInfoWithDictionary(value));
    build(KVRPendingPaymentListInfo::pendingPaymentListInfoWithDictionary(value));
    build(KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(value));
    build(KVRExpressInfo::expressInfoWithDictionary(value));
    build(KVRExpressContentInfo::expressContentInfoWithDictionary(value));
    build(KVRCart3Info::CartInfo3WithDictionary(value));
    build(KVRCart3ItemInfo::cart3ItemInfoWithDictionary(value));
    build(KVRCart3ItemInfo::cart3ItemInfoWithStringDictionary(value));
    build(KVRCreateOrderNew::createOrderNewWithDictionary(value));
    build(KVRGlassSelectedInfo::glassSelectedInfoWithDictionary(value));
    build(KVRCartInfo::CartInfoWithDictionary(value));
    build(KVRCartInfo::CartInfoWithArray(value));
    build(KVRCartItemsInfo::CartItemsInfoWithDictionary(value));
    build(KVRCartItemInfo::CartItemInfoWithDictionary(value));
    build(KVRTipInfo::TipInfoWithDictionary(value));
    archive(KVRAddress::addressWithDict(value));
    build(KVRArea::areaWithDict(value));
    build(KVRProvince::provinceWithDict(value));
    build(KVRCity::cityWithDict(value));
    build(KVRDistrict::districtWithDict(value));
    archive(KVRShare::shareWithDict(value));
    archive(KVRShareItem::shareItemWithDict(value));
    archive(KVRImage::imageWithDict(value));
    build(KVRWeChatPayInfo::weChatPayInfoWithDict(value));
    build(KVRWeChatPayResult::weChatPayResultWithDict(value));
    build(KVRPromotionCode::codeWithDict(value));
    build(KVRLogisticMessage::logisticMessageWithDict(value));
    build(KVRHomeInfo::homeInfoWithDictionary(value));
    build(KVRSearchResultInfo::searchResultInfoWithDictionary(value));
    build(KVRFilterResultInfo::filterResultInfoWithDictionary(value));
    build(KVRThemeMoreInfo::themeMoreInfoWithDictionary(value));
    build(KVRPDHMoreInfo::pdhMoreInfoWithDictionary(value));
    build(KVRBrand::brandWithDict(value));
    return built;
}

} // namespace records_testing
