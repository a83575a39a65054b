#include "platform/net/HttpTask.h"

#include "platform/net/HttpEngine.h"

#include <utility>

#include "platform/base/RunLoop.h"
#include "platform/base/ValueReading.h"

namespace net {

namespace {
std::atomic<std::size_t> tasksInFlight{0};
} // namespace

HttpTask::HttpTask(std::uint64_t identifier, std::string method, std::string url,
                   std::weak_ptr<detail::HttpEngine> engine, Completion completion)
    : identifier_(identifier), method_(std::move(method)), url_(std::move(url)), finalUrl_(url_),
      engine_(std::move(engine)), completion_(std::move(completion)) {
    ++tasksInFlight;
}

// A task dropped without an outcome (its run loop was reset, say) stops counting when it goes.
HttpTask::~HttpTask() {
    markFinished();
    disarmDeadline();
}

std::size_t HttpTask::inFlightCount() { return tasksInFlight.load(); }

void HttpTask::markFinished() {
    if (finished_) return;
    finished_ = true;
    --tasksInFlight;
}

void HttpTask::discard() {
    markFinished();
    disarmDeadline();
    completion_ = nullptr;
}

void HttpTask::armDeadline(double seconds) {
    disarmDeadline();
    deadlineTimer_ = base::RunLoop::main().postDelayed(seconds, [weak = weak_from_this(), seconds] {
        if (auto task = weak.lock()) task->expire(seconds);
    });
}

void HttpTask::disarmDeadline() {
    // The run loop's cancel is thread-safe, and a task may go on whichever thread let go of it last.
    if (deadlineTimer_ != 0) base::RunLoop::main().cancel(std::exchange(deadlineTimer_, 0));
}

void HttpTask::expire(double seconds) {
    deadlineTimer_ = 0; // this very timer
    if (finished_) return;
    // The worker drops the transfer; whatever it may still deliver finds the task finished.
    cancelRequested_ = true;
    if (auto engine = engine_.lock()) engine->wake();
    detail::HttpOutcome outcome;
    outcome.error = HttpError{HttpError::Kind::Transport, 0,
                              "the request took longer than " + base::numberText(seconds) + " s"};
    complete(outcome);
}

void HttpTask::cancel() {
    if (state_.load() != State::Running || cancelRequested_.exchange(true)) return;
    // Once the client is gone nothing is delivered any more, a Cancelled failure included.
    if (auto engine = engine_.lock()) engine->cancel(shared_from_this());
}

void HttpTask::complete(detail::HttpOutcome& outcome) {
    if (finished_) return;
    markFinished();
    disarmDeadline();
    statusCode_ = outcome.status;
    if (!outcome.finalUrl.empty()) finalUrl_ = outcome.finalUrl;
    if (!outcome.error) state_ = State::Succeeded;
    else state_ = outcome.error->kind == HttpError::Kind::Cancelled ? State::Cancelled : State::Failed;
    // Moved out first: the block may drop the last reference to whatever owns this task.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(*this, outcome);
}

} // namespace net
