#pragma once

#include <memory>
#include <string>

#include "app/kit/TTBaseViewController.h"
#include "app/reviews/addCommentDelegate.h"

class KVROrder;

// The review screen for an order's first item. For now it shows its title only; posting a review is to come.
class KVRAddCommentController : public TTBaseViewController {
public:
    static constexpr const char* kTitle = "评价晒单";
    std::string typeName() const override { return "KVRAddCommentController"; }
    void viewDidLoad() override;

    void setOrder(std::shared_ptr<KVROrder> order) { order_ = std::move(order); }
    const std::shared_ptr<KVROrder>& order() const { return order_; }
    void setDelegate(std::weak_ptr<addCommentDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<addCommentDelegate> delegate() const { return delegate_.lock(); }

private:
    std::shared_ptr<KVROrder> order_;
    std::weak_ptr<addCommentDelegate> delegate_;
};
