#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class KVRCustomBtn;

// The frame shared by the product page's choice sheets: a dimmed full-screen backdrop, a 45-point strip at the
// left that closes the sheet on a tap or a rightward swipe, a white panel with a title bar and a bottom bar with
// Cancel and OK. Closing the sheet in any way but OK drops the choices made in it (`restoreCommittedChoice`), so
// a later OK never reports a choice the user cancelled.
class KVRSideSheetView : public ui::View {
public:
    static constexpr double kStripWidth = 45;
    static constexpr double kTitleBarTop = 20;
    static constexpr double kTitleBarHeight = 44;
    static constexpr double kBottomBarHeight = 49;

    ~KVRSideSheetView() override;

    // Shows the sheet; no animation.
    void shown();
    // Closes the sheet without reporting, dropping the choices made since it was last confirmed.
    void Hidden();
    // The OK action: reports the choice, keeps it and closes the sheet.
    virtual void enSureBtnPress() = 0;

    const std::shared_ptr<ui::View>& leftStrip() const { return leftStrip_; }
    const std::shared_ptr<ui::View>& panel() const { return panel_; }
    const std::shared_ptr<ui::View>& titleBar() const { return titleBar_; }
    const std::shared_ptr<ui::View>& bottomBar() const { return bottomBar_; }
    const std::shared_ptr<KVRCustomBtn>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<KVRCustomBtn>& doneBtn() const { return doneBtn_; }

protected:
    // The Cancel caption's colour and the Cancel border's colour differ between the sheets.
    KVRSideSheetView(const ui::Color& cancelTitleColor, const ui::Color& cancelBorderColor);
    // Connects the buttons and the strip's gestures; `create` of each sheet runs it once the sheet is shared.
    void wireActions();
    // Puts back the choices the sheet last confirmed (or was given by the page).
    virtual void restoreCommittedChoice() {}
    // The frame sheets' title: a 15-point caption on a white ground, centred on a thin grey line of `lineWidth`.
    void addTitleOnLine(const std::string& text, double lineWidth, const ui::Color& textColor);
    // Hides without touching the choices (after OK).
    void hideSheet() { setHidden(true); }

private:
    std::shared_ptr<ui::View> leftStrip_;
    std::shared_ptr<ui::View> panel_;
    std::shared_ptr<ui::View> titleBar_;
    std::shared_ptr<ui::View> bottomBar_;
    std::shared_ptr<KVRCustomBtn> cancelBtn_;
    std::shared_ptr<KVRCustomBtn> doneBtn_;
};
