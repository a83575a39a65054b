#pragma once

#include <string>

// Screens the home feed opens by storyboard name take the values they are opened with through this, under the
// name of the setter that receives it ("setThemeId", "setTitleString", "setMainSpikeProId", "setActivityId",
// "setSignUp", "initWithFunctionID"). A screen that does not adopt it is opened without them. It lives in the kit
// so that screens of subsystems the home feed cannot include (the traffic wallet) can adopt it too.
class KVRHomeRouteTarget {
public:
    virtual ~KVRHomeRouteTarget() = default;
    virtual void setHomeRouteValue(const std::string& setter, const std::string& value) = 0;
};
