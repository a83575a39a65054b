#pragma once

#include <memory>

#include "platform/ui/View.h"

// A dimmed full-screen overlay with a white box in the middle that grows in and fades out. The box has no size of
// its own: a subclass or the caller gives it one before showing.
class KVRBaseAlertView : public ui::View {
public:
    static constexpr double kInSeconds = 0.35;
    static constexpr double kOutSeconds = 0.3;
    static constexpr double kScale = 1.2;

    explicit KVRBaseAlertView(const ui::Rect& frame = {});
    static std::shared_ptr<KVRBaseAlertView> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "KVRBaseAlertView"; }

    // The white box, made on first use.
    const std::shared_ptr<ui::View>& contentView();
    // Over the application's key window.
    void show();
    void showInView(const std::shared_ptr<ui::View>& view);
    void dismiss() { animatedOut(); }
    void animatedIn();
    // Removes the overlay once the fade-out has finished (not when it was interrupted).
    void animatedOut();

    std::shared_ptr<ui::View> contentsView;
};
