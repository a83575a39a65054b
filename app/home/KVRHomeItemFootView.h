#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/View.h"

class KVRCustomBtn;

// The feed's table footer: a "热卖商品" hint with an upward arrow on a thin line, marking the end of the feed where
// pulling further flips to the hot page. It takes the reply's "merchandise" and shows nothing of it.
class KVRHomeItemFootView : public ui::View {
public:
    static constexpr double kHeight = 35;
    static constexpr const char* kHintTitle = "热卖商品";

    KVRHomeItemFootView();
    static std::shared_ptr<KVRHomeItemFootView> create();
    std::string typeName() const override { return "KVRHomeItemFootView"; }

    void loadData(const base::Json* merchandise) { (void)merchandise; }
    const std::shared_ptr<KVRCustomBtn>& hintBtn() const { return hintBtn_; }

private:
    void initUI();

    std::shared_ptr<KVRCustomBtn> hintBtn_;
};
