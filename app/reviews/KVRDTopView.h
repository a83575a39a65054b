#pragma once

#include <memory>
#include <string>

#include "app/kit/KVRCustomBtn.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The top bar the review, after-sales and waiting-for-receipt screens draw in place of the navigation bar: a
// full-width bar 44 points high with a back button at the left, a title centred on the screen (200 points wide),
// a history button at the right and a line along its bottom. It attaches no actions: the owner places it (at
// y = 20), sets the title, wires the back button and hides the history button, which no screen shows.
class KVRDTopView : public ui::View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kTitleWidth = 200;

    KVRDTopView();
    static std::shared_ptr<KVRDTopView> create();
    std::string typeName() const override { return "KVRDTopView"; }

    // Builds the bar; `init` runs it.
    void initUI();

    std::shared_ptr<ui::Button> backBtn;
    std::shared_ptr<ui::Label> tittleLable;
    std::shared_ptr<KVRCustomBtn> historyBtn;
};

// A bare view for empty lists that only shows and hides itself; no screen places one.
class KVRListNullView : public ui::View {
public:
    KVRListNullView() { initUI(); }
    static std::shared_ptr<KVRListNullView> create() { return std::make_shared<KVRListNullView>(); }
    std::string typeName() const override { return "KVRListNullView"; }

    void initUI() {}
    void shown() { setHidden(false); }
    void hidden() { setHidden(true); }
    bool isShow() const { return !isHidden(); }
};
