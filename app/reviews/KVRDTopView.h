#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// A plain top bar: a full-width bar 44 points high with a back button at the left, a centred title, a history
// button at the right and a line along its bottom. The caller places it, sets the title and wires the back button.
class KVRDTopView : public ui::View {
public:
    static constexpr double kHeight = 44;
    KVRDTopView();
    static std::shared_ptr<KVRDTopView> create();
    std::string typeName() const override { return "KVRDTopView"; }

    std::shared_ptr<ui::Button> backBtn;
    std::shared_ptr<ui::Label> tittleLable;
    std::shared_ptr<ui::Button> historyBtn;
};
