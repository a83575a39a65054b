#pragma once

class NewOrderCell;
class KVROrderItem;

// What an order card reports; every event is optional.
class NewOrderCellDelegate {
public:
    virtual ~NewOrderCellDelegate() = default;
    // The action button (its meaning follows the order's state).
    virtual void NewOrderCellCorrectAction(NewOrderCell&) {}
    // The "联系客服" button.
    virtual void NewOrderCellCallService(NewOrderCell&) {}
    // The picture: the order's first item.
    virtual void NewOrderCellMerchandiseDetailAction(NewOrderCell&, const KVROrderItem&) {}
};
