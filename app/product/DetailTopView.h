#pragma once

#include <memory>
#include <string>

#include "app/product/KVRMessageBtn.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Top bar of the product pages (which hide the navigation bar): back at the left, the tabs "商品", "详情" and
// "评价" in the middle with a red underline under the current one, the cart and the "more" button at the right.
// The page attaches its own actions to every button and says which tab is current; the "more" picture tells
// whether chat messages are unread.
class DetailTopView : public ui::View {
public:
    static constexpr double kHeight = 44;

    DetailTopView();
    // W × 44, white; no tab current yet.
    static std::shared_ptr<DetailTopView> create();
    std::string typeName() const override { return "DetailTopView"; }

    void setProductBtnSelect();
    void setDetailBtnSelect();
    void setCommentBtnSelect();

    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }
    const std::shared_ptr<ui::Button>& productBtn() const { return productBtn_; }
    const std::shared_ptr<ui::Button>& detailBtn() const { return detailBtn_; }
    const std::shared_ptr<ui::Button>& commentBtn() const { return commentBtn_; }
    const std::shared_ptr<ui::View>& productLine() const { return productLine_; }
    const std::shared_ptr<ui::View>& detailLine() const { return detailLine_; }
    const std::shared_ptr<ui::View>& commentLine() const { return commentLine_; }
    const std::shared_ptr<ui::Button>& cartBtn() const { return cartBtn_; }
    const std::shared_ptr<ui::Label>& cartNum() const { return cartNum_; }
    const std::shared_ptr<KVRMessageBtn>& moreBtn() const { return moreBtn_; }

private:
    void selectTab(int index);

    std::shared_ptr<ui::Button> backBtn_;
    std::shared_ptr<ui::Button> productBtn_;
    std::shared_ptr<ui::Button> detailBtn_;
    std::shared_ptr<ui::Button> commentBtn_;
    std::shared_ptr<ui::View> productLine_;
    std::shared_ptr<ui::View> detailLine_;
    std::shared_ptr<ui::View> commentLine_;
    std::shared_ptr<ui::Button> cartBtn_;
    std::shared_ptr<ui::Label> cartNum_;
    std::shared_ptr<KVRMessageBtn> moreBtn_;
};
