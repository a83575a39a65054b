#pragma once

// Device services of the chat: the new-message sound and the vibration.
class EMCDDeviceManager {
public:
    // The app's new-message sound among the resources.
    static constexpr const char* kNewMessageSoundName = "in";
    static constexpr const char* kNewMessageSoundType = "caf";

    static EMCDDeviceManager& sharedInstance();

    // Plays the new-message sound once as a system sound; nothing when the resource is missing.
    void playNewMessageSound();
    // Plays the vibration system sound once.
    void playVibration();

private:
    EMCDDeviceManager() = default;
};
