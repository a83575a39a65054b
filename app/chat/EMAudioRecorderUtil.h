#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/AudioRecorder.h"
#include "platform/ui/Error.h"

// The chat's voice recorder: one platform recorder at a time, 8000 Hz 16-bit mono linear PCM with level metering,
// stopped off the main thread. Its class operations work on one shared instance, which is the platform recorder's
// delegate. Main-thread use (the stop itself runs on a background queue; its end is reported on the main run loop).
class EMAudioRecorderUtil : public media::AudioRecorderDelegate,
                            public std::enable_shared_from_this<EMAudioRecorderUtil> {
public:
    using StartCompletion = std::function<void(const std::optional<ui::Error>& error)>;
    // The recorded file's path, or nothing when the recording could not be written.
    using StopCompletion = std::function<void(const std::optional<std::string>& recordPath)>;

    static constexpr int kSampleRate = 8000;

    static bool isRecording();
    // Records into `path` with its extension replaced by "wav"; `completion` hears error 1035 when the platform
    // recorder cannot be made, else nothing once recording runs.
    static void asyncStartRecordingWithPreparePath(const std::string& path, StartCompletion completion);
    // Stops on a background queue; `completion` hears the file once the recorder reports its end. Nothing happens
    // (and nobody is called) when nothing records.
    static void asyncStopRecordingWithCompletion(StopCompletion completion);
    // Stops and forgets the recording without telling anyone; the file stays.
    static void cancelCurrentRecording();
    static std::shared_ptr<media::AudioRecorder> recorder();
    // When the running recording started (base::Clock seconds).
    static double startDate();

    void audioRecorderDidFinishRecording(media::AudioRecorder& recorder, bool successfully) override;

private:
    static EMAudioRecorderUtil& shared();

    std::shared_ptr<media::AudioRecorder> recorder_;
    double startDate_ = 0;
    StopCompletion recordFinish_;
};
