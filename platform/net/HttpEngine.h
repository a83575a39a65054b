#pragma once

// Internal to the HTTP client: the worker thread that drives libcurl, and what travels between it and the main
// run loop. Only the client's own sources include this header.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "platform/base/Json.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpTask.h"

namespace net::detail {

// What a finished request hands to the main run loop: an error, or the reply in the form the caller asked for.
struct HttpOutcome {
    std::optional<HttpError> error;
    long status = 0;
    std::shared_ptr<const base::Json> json;
    std::string data;
    std::string contentType;
    std::filesystem::path file;
    // A web page's 3xx answer: where it points (absolute), for the caller to judge.
    std::string redirectLocation;
    // The address of the server that answered last (after the redirects followed).
    std::string finalUrl;
};

// One request's libcurl state. Made and configured on the calling thread, then owned by the worker.
struct HttpTransfer {
    // Page: a web page, kept in memory under the JSON replies' cap; redirects are handed back, not followed.
    enum class Reply { Json, Data, File, Page };

    HttpTransfer(std::shared_ptr<HttpTask> task, Reply reply, double timeoutSeconds);
    // The most a reply may hold: the JSON replies' cap for JSON and pages, `maxDataBytes` for data and files.
    std::size_t maxBodyBytes() const;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    // Frees the curl objects; an unfinished download's temporary file is closed and removed.
    ~HttpTransfer();

    std::shared_ptr<HttpTask> task;
    Reply reply;
    double timeoutSeconds;
    std::size_t maxDataBytes = 0;
    // Whether the request carries credentials, which keeps its redirects within its origin (RedirectRule).
    bool carriesCredentials = true;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    // Filled while the transfer runs, on the worker.
    // The address and method of the request under way: the task's until a redirect is followed.
    std::string currentUrl;
    std::string method;
    int redirectsFollowed = 0;
    // Why a redirect was not followed (RedirectRule's refusal); the request then fails with it.
    std::string redirectRefusal;
    std::string body;
    // Bytes of the reply's body so far (kept in `body`, or written to `file`).
    std::size_t receivedBytes = 0;
    bool bodyTooLarge = false;
    std::FILE* file = nullptr;
    std::filesystem::path destinationFile;
    std::filesystem::path temporaryFile;
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;
};

// Runs a curl multi handle on one worker thread. Requests are queued from any thread; outcomes are posted to the
// main run loop, and dropped there once the engine is gone.
class HttpEngine : public std::enable_shared_from_this<HttpEngine> {
public:
    static std::shared_ptr<HttpEngine> create();
    static void ensureCurlInitialised();
    // Stops the worker and frees every transfer; no outcome is delivered after this.
    ~HttpEngine();

    // Stops and joins the worker, then drops every transfer without delivering an outcome; later submissions are
    // dropped too. Main run loop only; any number of times.
    void stop();
    // `stop` for every engine of the process.
    static void stopAll();

    // Sets up the transfer's callbacks and hands it to the worker (or drops it once the engine is stopped).
    void submit(std::unique_ptr<HttpTransfer> transfer);
    // Delivers `outcome` to the task's completion on the main run loop, unless the engine is gone by then.
    void deliver(std::shared_ptr<HttpTask> task, HttpOutcome outcome);
    // Delivers a Cancelled failure and tells the worker to drop the transfer.
    void cancel(std::shared_ptr<HttpTask> task);
    // Makes the worker look at its transfers now (one whose task asks to be cancelled is dropped).
    void wake() { curl_multi_wakeup(multi_); }

private:
    HttpEngine();
    void run();
    void startQueued();
    void dropCancelled();
    void expireIdle();
    int pollTimeoutMilliseconds() const;
    void finish(HttpTransfer& transfer, CURLcode result);
    // A finished hop that answered with a redirect: judged, and when followed sent again to its new address (true).
    // A refused one keeps its refusal for outcomeOf.
    bool followRedirect(HttpTransfer& transfer);
    HttpOutcome outcomeOf(HttpTransfer& transfer, CURLcode result);
    void remove(CURL* easy);

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<HttpTransfer>> queued_;
    bool stopping_ = false;
    // Worker thread only.
    std::map<CURL*, std::unique_ptr<HttpTransfer>> active_;
    std::thread worker_;
};

} // namespace net::detail
