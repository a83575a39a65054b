#pragma once

// Told by a share master whether its share was handed to WeChat (true) or cancelled / impossible (false).
class KVRShareMasterDelegate {
public:
    virtual ~KVRShareMasterDelegate() = default;
    virtual void shareResult(bool result) = 0;
};
