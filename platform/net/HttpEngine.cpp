#include "platform/net/HttpEngine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RedirectRule.h"

namespace net::detail {

namespace {

using Clock = std::chrono::steady_clock;

std::size_t writeReply(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* transfer = static_cast<HttpTransfer*>(userData);
    const std::size_t bytes = size * count;
    transfer->lastActivity = Clock::now();
    // A reply that does not announce its length is stopped here, at the first bytes past the cap; a short return
    // makes curl stop with CURLE_WRITE_ERROR.
    if (bytes > transfer->maxBodyBytes() - transfer->receivedBytes) {
        transfer->bodyTooLarge = true;
        return 0;
    }
    transfer->receivedBytes += bytes;
    if (transfer->reply == HttpTransfer::Reply::File) return std::fwrite(data, 1, bytes, transfer->file);
    transfer->body.append(data, bytes);
    return bytes;
}

std::size_t readHeader(char*, std::size_t size, std::size_t count, void* userData) {
    static_cast<HttpTransfer*>(userData)->lastActivity = Clock::now();
    return size * count;
}

// Counts upload and download progress as activity, so the idle time-out only fires when nothing moves.
int noteProgress(void* userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<HttpTransfer*>(userData);
    if (downloaded != transfer->lastDownloaded || uploaded != transfer->lastUploaded) {
        transfer->lastDownloaded = downloaded;
        transfer->lastUploaded = uploaded;
        transfer->lastActivity = Clock::now();
    }
    return 0;
}

HttpError transportError(std::string message) {
    return HttpError{HttpError::Kind::Transport, 0, std::move(message)};
}

// Every engine of the process, for stopAll. Never destroyed, like the main run loop: engines may go at exit.
std::mutex& enginesMutex() {
    static auto* const mutex = new std::mutex();
    return *mutex;
}
std::vector<std::weak_ptr<HttpEngine>>& engines() {
    static auto* const list = new std::vector<std::weak_ptr<HttpEngine>>();
    return *list;
}

} // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<HttpTask> task, Reply reply, double timeoutSeconds)
    : task(std::move(task)), reply(reply), timeoutSeconds(timeoutSeconds), maxDataBytes(HttpClient::kMaxDataReplyBytes),
      easy(curl_easy_init()), currentUrl(this->task->url()), method(this->task->method()) {}

std::size_t HttpTransfer::maxBodyBytes() const {
    return reply == Reply::Json || reply == Reply::Page ? HttpClient::kMaxJsonReplyBytes : maxDataBytes;
}

HttpTransfer::~HttpTransfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    // The mime structure must outlive the easy handle that sends it.
    if (mime != nullptr) curl_mime_free(mime);
    if (headers != nullptr) curl_slist_free_all(headers);
    if (file != nullptr) std::fclose(file);
    if (!temporaryFile.empty()) {
        base::PrivateFiles::remove(temporaryFile);
    }
}

void HttpEngine::ensureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<HttpEngine> HttpEngine::create() {
    std::shared_ptr<HttpEngine> engine(new HttpEngine());
    engine->worker_ = std::thread([raw = engine.get()] { raw->run(); });
    std::lock_guard lock(enginesMutex());
    std::erase_if(engines(), [](const std::weak_ptr<HttpEngine>& known) { return known.expired(); });
    engines().push_back(engine);
    return engine;
}

void HttpEngine::stopAll() {
    std::vector<std::shared_ptr<HttpEngine>> running;
    {
        std::lock_guard lock(enginesMutex());
        for (const auto& known : engines()) {
            if (auto engine = known.lock()) running.push_back(std::move(engine));
        }
    }
    for (const auto& engine : running) engine->stop();
}

HttpEngine::HttpEngine() {
    ensureCurlInitialised();
    multi_ = curl_multi_init();
    // Like the phone's URL loading: at most six connections to one host, further requests wait for a free one.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
}

HttpEngine::~HttpEngine() {
    stop();
    curl_multi_cleanup(multi_);
}

void HttpEngine::stop() {
    std::vector<std::unique_ptr<HttpTransfer>> queued;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queued.swap(queued_);
    }
    curl_multi_wakeup(multi_);
    if (worker_.joinable()) worker_.join();
    // Nothing will be delivered any more: let go of what the completion blocks hold.
    for (auto& transfer : queued) transfer->task->discard();
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi_, easy);
        transfer->task->discard();
    }
    active_.clear();
}

void HttpEngine::submit(std::unique_ptr<HttpTransfer> transfer) {
    HttpTransfer* raw = transfer.get();
    curl_easy_setopt(raw->easy, CURLOPT_PRIVATE, raw);
    curl_easy_setopt(raw->easy, CURLOPT_ERRORBUFFER, raw->errorText);
    curl_easy_setopt(raw->easy, CURLOPT_WRITEFUNCTION, writeReply);
    curl_easy_setopt(raw->easy, CURLOPT_WRITEDATA, raw);
    curl_easy_setopt(raw->easy, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(raw->easy, CURLOPT_HEADERDATA, raw);
    curl_easy_setopt(raw->easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(raw->easy, CURLOPT_XFERINFOFUNCTION, noteProgress);
    curl_easy_setopt(raw->easy, CURLOPT_XFERINFODATA, raw);
    // A reply that announces a length over the cap fails at its headers, not after the cap's worth of bytes.
    curl_easy_setopt(raw->easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(raw->maxBodyBytes()));
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        // Stopped: the request is never sent and its blocks never run.
        transfer->task->discard();
        return;
    }
    queued_.push_back(std::move(transfer));
    lock.unlock();
    curl_multi_wakeup(multi_);
}

void HttpEngine::deliver(std::shared_ptr<HttpTask> task, HttpOutcome outcome) {
    base::RunLoop::main().post([alive = weak_from_this(), task = std::move(task),
                                outcome = std::make_shared<HttpOutcome>(std::move(outcome))] {
        if (alive.expired()) {
            task->discard();
            return;
        }
        task->complete(*outcome);
    });
}

void HttpEngine::cancel(std::shared_ptr<HttpTask> task) {
    HttpOutcome outcome;
    outcome.error = HttpError{HttpError::Kind::Cancelled, 0, "cancelled"};
    deliver(std::move(task), std::move(outcome));
    curl_multi_wakeup(multi_);
}

void HttpEngine::run() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        startQueued();
        dropCancelled();
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            HttpTransfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const CURLcode result = message->data.result;
            if (transfer == nullptr || (result == CURLE_OK && followRedirect(*transfer))) continue;
            finish(*transfer, result);
        }
        expireIdle();
        curl_multi_poll(multi_, nullptr, 0, pollTimeoutMilliseconds(), nullptr);
    }
}

void HttpEngine::startQueued() {
    std::vector<std::unique_ptr<HttpTransfer>> queued;
    {
        std::lock_guard lock(mutex_);
        queued.swap(queued_);
    }
    for (auto& transfer : queued) {
        // A task cancelled before it started already has its Cancelled outcome on the way.
        if (transfer->task->cancelRequested()) continue;
        transfer->lastActivity = Clock::now();
        CURL* easy = transfer->easy;
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            HttpOutcome outcome;
            outcome.error = transportError("could not start the request");
            deliver(transfer->task, std::move(outcome));
            continue;
        }
        active_.emplace(easy, std::move(transfer));
    }
}

void HttpEngine::dropCancelled() {
    std::vector<CURL*> cancelled;
    for (const auto& [easy, transfer] : active_) {
        if (transfer->task->cancelRequested()) cancelled.push_back(easy);
    }
    for (CURL* easy : cancelled) remove(easy);
}

void HttpEngine::expireIdle() {
    const auto now = Clock::now();
    std::vector<HttpTransfer*> expired;
    for (const auto& [easy, transfer] : active_) {
        if (now - transfer->lastActivity >= std::chrono::duration<double>(transfer->timeoutSeconds)) {
            expired.push_back(transfer.get());
        }
    }
    for (HttpTransfer* transfer : expired) finish(*transfer, CURLE_OPERATION_TIMEDOUT);
}

int HttpEngine::pollTimeoutMilliseconds() const {
    // Wake at least once a second, and in time for the nearest idle deadline; curl shortens it for its own timers.
    auto wait = std::chrono::duration<double>(1.0);
    const auto now = Clock::now();
    for (const auto& [easy, transfer] : active_) {
        const auto deadline = transfer->lastActivity + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(transfer->timeoutSeconds));
        wait = std::min<std::chrono::duration<double>>(wait, deadline - now);
    }
    return std::max(1, int(std::ceil(wait.count() * 1000)));
}

void HttpEngine::remove(CURL* easy) {
    auto found = active_.find(easy);
    if (found == active_.end()) return;
    curl_multi_remove_handle(multi_, easy);
    active_.erase(found);
}

bool HttpEngine::followRedirect(HttpTransfer& transfer) {
    // A web page's redirects go back to whoever shows the page.
    if (transfer.reply == HttpTransfer::Reply::Page) return false;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
    // Without an address to go to, a 3xx fails as the status it is.
    if (!RedirectRule::isRedirectStatus(status) || location == nullptr || *location == '\0') return false;
    const std::string to = location;
    const auto decision = RedirectRule::judge({transfer.currentUrl, to, status, transfer.method,
                                               transfer.carriesCredentials, transfer.redirectsFollowed});
    if (!decision.follow) {
        transfer.redirectRefusal = decision.refusal;
        return false;
    }
    curl_multi_remove_handle(multi_, transfer.easy);
    transfer.currentUrl = to;
    ++transfer.redirectsFollowed;
    curl_easy_setopt(transfer.easy, CURLOPT_URL, transfer.currentUrl.c_str());
    if (!decision.resendBody && transfer.method != "GET") curl_easy_setopt(transfer.easy, CURLOPT_HTTPGET, 1L);
    transfer.method = decision.method;
    // What the redirect's own answer carried is no part of the reply.
    transfer.body.clear();
    transfer.receivedBytes = 0;
    transfer.bodyTooLarge = false;
    if (transfer.file != nullptr) {
        std::fflush(transfer.file);
        if (::ftruncate(::fileno(transfer.file), 0) != 0) {
            transfer.redirectRefusal = "could not write the file: " + std::string(std::strerror(errno));
            return false;
        }
        std::rewind(transfer.file);
    }
    transfer.lastActivity = Clock::now();
    transfer.lastDownloaded = 0;
    transfer.lastUploaded = 0;
    if (curl_multi_add_handle(multi_, transfer.easy) != CURLM_OK) {
        transfer.redirectRefusal = "could not follow the redirect";
        return false;
    }
    return true;
}

void HttpEngine::finish(HttpTransfer& transfer, CURLcode result) {
    HttpOutcome outcome = outcomeOf(transfer, result);
    std::shared_ptr<HttpTask> task = transfer.task;
    remove(transfer.easy);
    deliver(std::move(task), std::move(outcome));
}

HttpOutcome HttpEngine::outcomeOf(HttpTransfer& transfer, CURLcode result) {
    HttpOutcome outcome;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &outcome.status);
    outcome.finalUrl = transfer.currentUrl;
    if (!transfer.redirectRefusal.empty()) {
        outcome.error = HttpError{HttpError::Kind::Transport, outcome.status, transfer.redirectRefusal};
        return outcome;
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        outcome.error = HttpError{HttpError::Kind::TimedOut, 0, "the request timed out"};
        return outcome;
    }
    if (result != CURLE_OK) {
        const bool tooLarge = transfer.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED;
        std::string message = tooLarge ? "the reply is larger than " +
                                                          std::to_string(transfer.maxBodyBytes()) + " bytes"
                              : transfer.errorText[0] != '\0' ? std::string(transfer.errorText)
                                                              : std::string(curl_easy_strerror(result));
        outcome.error = transportError(std::move(message));
        return outcome;
    }
    if (transfer.reply == HttpTransfer::Reply::Page && outcome.status >= 300 && outcome.status <= 399) {
        char* location = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
        if (location != nullptr && *location != '\0') {
            outcome.redirectLocation = location;
            return outcome;
        }
    }
    if (outcome.status < 200 || outcome.status > 299) {
        outcome.error = HttpError{HttpError::Kind::HttpStatus, outcome.status,
                                  "the server answered with status " + std::to_string(outcome.status)};
        return outcome;
    }
    switch (transfer.reply) {
    case HttpTransfer::Reply::Json: {
        // A reply without a body (or only blanks) is an answer that carries nothing, as the phone's HTTP client
        // has it: the success block gets null, and the reply's reader decides what nothing means.
        if (transfer.body.find_first_not_of(" \t\r\n") == std::string::npos) {
            outcome.json = std::make_shared<base::Json>();
            break;
        }
        // parseJson bounds depth, values and keys itself, stopping where a bound is passed, so whoever receives a
        // reply on the main thread can walk it without checking again. The depth is checked on the bytes first only
        // so that the failure says why.
        if (!base::jsonNestingWithinLimit(transfer.body)) {
            outcome.error = HttpError{HttpError::Kind::Decoding, outcome.status, "the reply is nested too deeply"};
            break;
        }
        auto json = base::parseJson(transfer.body);
        if (!json) {
            outcome.error = HttpError{HttpError::Kind::Decoding, outcome.status,
                                      "the reply is not JSON or holds more values than a reply may"};
        } else {
            outcome.json = std::make_shared<base::Json>(std::move(*json));
        }
        break;
    }
    case HttpTransfer::Reply::Data:
    case HttpTransfer::Reply::Page: {
        const char* contentType = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &contentType);
        if (contentType != nullptr) outcome.contentType = contentType;
        outcome.data = std::move(transfer.body);
        break;
    }
    case HttpTransfer::Reply::File: {
        const bool written = std::fflush(transfer.file) == 0 && std::ferror(transfer.file) == 0;
        const bool closed = std::fclose(transfer.file) == 0;
        transfer.file = nullptr;
        if (!written || !closed) {
            outcome.error = transportError(std::string("could not write the file: ") + std::strerror(errno));
            break;
        }
        const std::filesystem::path& destination = transfer.destinationFile;
        std::error_code error;
        // Replaces an earlier file of the same name in one step.
        base::PrivateFiles::rename(transfer.temporaryFile, destination, &error);
        if (error) {
            outcome.error = transportError("could not save " + destination.string() + ": " + error.message());
            break;
        }
        transfer.temporaryFile.clear();
        outcome.file = destination;
        break;
    }
    }
    return outcome;
}

} // namespace net::detail
