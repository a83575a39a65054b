#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

// The popup that congratulates the member on the traffic a sign-in granted: it covers the key window, names the
// MB and where the wallet is, and closes by itself two seconds after it was built, running its dismiss block
// first. Main thread only.
class KVRGetFlowView : public ui::View {
public:
    static constexpr double kShowSeconds = 2.0;

    // Builds the popup and starts its two seconds; the timer keeps it alive until it fires.
    static std::shared_ptr<KVRGetFlowView> initWithFlow(long long flow);
    // Builds the popup only; initWithFlow is the way to make one.
    explicit KVRGetFlowView(long long flow);
    std::string typeName() const override { return "KVRGetFlowView"; }

    long long flow() const { return flow_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

    void setDismissBlock(std::function<void()> block) { dismissBlock_ = std::move(block); }
    // Adds the popup to the application's key window.
    void show();
    // Runs the dismiss block (once), then leaves the window.
    void dismiss();

    // "恭喜您获得%ld兆流量".
    static std::string headline(long long flow);

private:
    void build();

    long long flow_ = 0;
    bool dismissed_ = false;
    std::shared_ptr<ui::View> contentView_;
    std::function<void()> dismissBlock_;
};
