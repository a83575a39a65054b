#pragma once

#include <optional>
#include <string>

#include "app/kit/TTBaseViewController.h"

// The review list of one product. For now it shows its title only.
class KVRProCommentViewController : public TTBaseViewController {
public:
    static constexpr const char* kTitle = "商品评价";
    std::string typeName() const override { return "KVRProCommentViewController"; }
    void viewDidLoad() override;

    void setProId(std::optional<std::string> proId) { proId_ = std::move(proId); }
    const std::optional<std::string>& proId() const { return proId_; }

private:
    std::optional<std::string> proId_;
};
