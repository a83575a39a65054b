#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The two-tab bar under the top bar of the review centre and the after-sales centre: two half-width buttons whose
// titles the owner sets (with the lists' counts), a grey line along the bottom and a red mark under the selected
// tab. The owner wires the buttons and marks the left tab at the start.
class KVRWaitCommentTopBar : public ui::View {
public:
    static constexpr double kHeight = 40;

    KVRWaitCommentTopBar();
    static std::shared_ptr<KVRWaitCommentTopBar> create();
    std::string typeName() const override { return "KVRWaitCommentTopBar"; }

    void leftSelect();
    void rightSelect();
    bool isLeftSelected() const { return !leftLine->isHidden(); }
    // After a paging scroll came to rest at `offsetX`: exactly 0 marks the left tab, exactly one page width the
    // right one; anything in between changes nothing.
    void selectForPageOffset(double offsetX, double pageWidth);

    std::shared_ptr<ui::Button> leftBtn;
    std::shared_ptr<ui::Button> rightBtn;
    std::shared_ptr<ui::View> leftLine;
    std::shared_ptr<ui::View> rightLine;
};
