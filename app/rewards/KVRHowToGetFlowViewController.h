#pragma once

#include <string>

#include "app/rewards/KVRRewardWebViewController.h"

// The page that explains how to earn more traffic (storyboard "MineSub", identifier "KVRHowToGetFlowViewController"),
// at the address the wallet's reply gave; the wallet sets `getFlowUrl` before pushing it.
class KVRHowToGetFlowViewController : public KVRRewardWebViewController {
public:
    static constexpr const char* kIdentifier = "KVRHowToGetFlowViewController";
    static constexpr const char* kTitle = "赚取更多流量";

    std::string typeName() const override { return "KVRHowToGetFlowViewController"; }
    void viewDidLoad() override;

    std::string getFlowUrl;
};
