/*
 * Records WAV files through one shared instance that holds the current recorder, its start time
 * and the pending stop completion. Stopping is asynchronous: the completion is stored, the
 * recorder is stopped in the background, and the delegate callback clears the state and reports
 * the path. Until that callback isRecording() stays true; cancelling clears the state at once
 * instead.
 */
#include "app/chat/EMAudioRecorderUtil.h"

#include <filesystem>

#include "app/chat/EMDeviceErrors.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"

EMAudioRecorderUtil& EMAudioRecorderUtil::shared() {
    static const std::shared_ptr<EMAudioRecorderUtil> instance(new EMAudioRecorderUtil());
    return *instance;
}

bool EMAudioRecorderUtil::isRecording() {
    return shared().recorder_ != nullptr;
}

std::shared_ptr<media::AudioRecorder> EMAudioRecorderUtil::recorder() {
    return shared().recorder_;
}

double EMAudioRecorderUtil::startDate() {
    return shared().startDate_;
}

void EMAudioRecorderUtil::asyncStartRecordingWithPreparePath(const std::string& path, StartCompletion completion) {
    auto& self = shared();
    const std::filesystem::path wav = std::filesystem::path(path).replace_extension("wav");
    media::AudioRecordSettings settings;
    settings.linearPcm = true;
    settings.sampleRate = kSampleRate;
    settings.bitsPerSample = 16;
    settings.channels = 1;
    std::optional<ui::Error> platformError;
    auto recorder = media::AudioRecorder::create(wav, settings, &platformError);
    if (!recorder) {
        // Dropped before the completion runs, so isRecording() is false when the failure is heard.
        self.recorder_.reset();
        if (completion) completion(EMDeviceErrors::make(EMDeviceErrors::kInitRecorderFail, "error.initRecorderFail"));
        return;
    }
    self.recorder_ = recorder;
    self.startDate_ = base::Clock::current().now();
    recorder->setMeteringEnabled(true);
    recorder->setDelegate(self.weak_from_this());
    recorder->prepareToRecord();
    recorder->record();
    if (completion) completion(std::nullopt);
}

void EMAudioRecorderUtil::asyncStopRecordingWithCompletion(StopCompletion completion) {
    auto& self = shared();
    if (!self.recorder_) return;
    // Stored before the stop is queued, so the finish callback finds it. A second call before the
    // end would replace it; EMCDDeviceManager keeps such calls away with its stopping_ flag.
    self.recordFinish_ = std::move(completion);
    // Writing the file may take a moment: off the main thread.
    base::dispatch::background([recorder = self.recorder_] { recorder->stop(); });
}

void EMAudioRecorderUtil::cancelCurrentRecording() {
    auto& self = shared();
    if (self.recorder_) {
        // The delegate is detached before stop(), so the end of a cancelled recording is not
        // reported to this object.
        self.recorder_->setDelegate({});
        if (self.recorder_->isRecording()) self.recorder_->stop();
    }
    self.recorder_.reset();
    self.recordFinish_ = nullptr;
}

void EMAudioRecorderUtil::audioRecorderDidFinishRecording(media::AudioRecorder& recorder, bool successfully) {
    if (recorder_.get() != &recorder) return; // a recording cancelled meanwhile
    auto finish = std::move(recordFinish_);
    // Copied while the recorder is still held, since the reset below may destroy the object that
    // the parameter refers to.
    const std::string path = recorder.url().string();
    // The recorder is gone before anyone hears of it, so the completion may start the next recording.
    recorder_.reset();
    recordFinish_ = nullptr;
    if (finish) finish(successfully ? std::optional<std::string>(path) : std::nullopt);
}
