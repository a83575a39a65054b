#include "app/chat/EMCDDeviceManager.h"

#include "platform/base/Bundle.h"
#include "platform/media/SystemSound.h"

EMCDDeviceManager& EMCDDeviceManager::sharedInstance() {
    static EMCDDeviceManager manager;
    return manager;
}

void EMCDDeviceManager::playNewMessageSound() {
    const auto path = base::Bundle::main().pathForResource(kNewMessageSoundName, kNewMessageSoundType);
    if (!path) return;
    // A sound id per play, released once played, so nothing outlives the sound.
    const auto soundId = media::SystemSound::createSoundId(*path);
    if (!soundId) return;
    media::SystemSound::play(*soundId);
    media::SystemSound::disposeSoundId(*soundId);
}

void EMCDDeviceManager::playVibration() { media::SystemSound::vibrate(); }
