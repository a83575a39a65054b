#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

// The popup that congratulates the member on the traffic a sign-in granted: it covers the key window, names the
// MB and where the wallet is, and closes by itself two seconds after it was built, running its dismiss block
// first. Touches on it are simply absorbed. Main thread only.
class KVRGetFlowView : public ui::View {
    struct Passkey {};

public:
    static constexpr double kShowSeconds = 2.0;

    // Each builds the popup once and starts its two seconds; the timer keeps the popup alive until it fires, so a
    // popup that is never shown still runs its dismiss block. `init` and `initWithFrame` grant 0 MB; the popup
    // covers the main screen whatever frame it is given.
    static std::shared_ptr<KVRGetFlowView> initWithFlow(long long flow);
    static std::shared_ptr<KVRGetFlowView> init();
    static std::shared_ptr<KVRGetFlowView> initWithFrame(const ui::Rect& frame);

    KVRGetFlowView(Passkey, long long flow, const ui::Rect& frame);
    std::string typeName() const override { return "KVRGetFlowView"; }

    long long flow() const { return flow_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

    const std::function<void()>& dismissBlock() const { return dismissBlock_; }
    void setDismissBlock(std::function<void()> block) { dismissBlock_ = std::move(block); }
    // Adds the popup to the application's key window.
    void show();
    // Runs the dismiss block (once), then leaves the window.
    void dismiss();

    // "恭喜您获得%ld兆流量".
    static std::string headline(long long flow);

private:
    static std::shared_ptr<KVRGetFlowView> make(long long flow, const ui::Rect& frame);
    void build();

    long long flow_ = 0;
    bool dismissed_ = false;
    std::shared_ptr<ui::View> contentView_;
    std::function<void()> dismissBlock_;
};
