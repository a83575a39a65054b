/*
 * Uploads and downloads files over HTTP with libcurl, on worker threads grouped into two lanes so
 * that uploads and downloads don't queue behind each other. A call to put or get wraps its
 * arguments in a job, a worker of the lane runs it in loop, and the completion is called on that
 * worker with nullopt for success or a text for failure. One mutex guards both lanes' queues and
 * counters. Destruction raises stopping_, which idle workers and running transfers both watch, and
 * then joins the workers.
 */
#include "platform/sdk/im/HttpFileTransfer.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/base/PrivateFiles.h"
#include "platform/sdk/im/NetworkThread.h"
#include "platform/sdk/im/XmppSettings.h"

namespace sdk::im {

namespace {

// Bounds the connecting phase only. No limit is set on a transfer's whole duration, so a large
// file may take as long as it needs while it stays above the low-speed mark below.
constexpr long kConnectTimeoutSeconds = 15;
// A transfer that moves fewer than kLowSpeedBytes a second for this long is given up.
constexpr long kLowSpeedSeconds = 30;
constexpr long kLowSpeedBytes = 16;

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Cuts the host out of a URL: "user@host:8443" after the scheme gives "host", and "[::1]:80" gives
// "::1". The path, query and fragment go first, so an '@' or ':' inside them can't be taken for
// part of the host. Without "://" the result is empty.
std::string hostOf(const std::string& url) {
    const auto start = url.find("://");
    if (start == std::string::npos) return {};
    std::string rest = url.substr(start + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') return rest.substr(1, rest.find(']') - 1);
    return rest.substr(0, rest.find(':'));
}

void commonOptions(CURL* easy, const std::string& url) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Transfers run on several threads, so libcurl must not use signals for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

// Without CURLOPT_FAILONERROR a 404 still ends in CURLE_OK, hence the separate look at the status.
// Redirects aren't followed, as libcurl does so only on request, so a 302 counts as a failure too.
std::optional<std::string> outcome(CURL* easy, CURLcode code) {
    if (code != CURLE_OK) return std::string("transfer failed: ") + curl_easy_strerror(code);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) return "the file service answered " + std::to_string(status);
    return std::nullopt;
}

// What the libcurl callbacks share with the worker that runs the transfer. The pointers are
// borrowed, and it lives on that worker's stack for as long as curl_easy_perform runs.
struct Download {
    std::FILE* file = nullptr;
    std::int64_t written = 0;
    std::int64_t maxBytes = 0;
    bool tooLarge = false;
    const HttpFileTransfer::Progress* progress = nullptr;
    const std::atomic<bool>* stopping = nullptr;
};

// Returning anything other than the byte count makes libcurl abort, which covers both the cap and
// a short fwrite. With maxBytes 100 and 90 written, a chunk of 10 still fits, while one of 16 is
// refused whole and written stays 90.
std::size_t writeChunk(char* data, std::size_t size, std::size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    const std::size_t bytes = size * count;
    if (download->written + static_cast<std::int64_t>(bytes) > download->maxBytes) {
        download->tooLarge = true;
        return 0;
    }
    download->written += static_cast<std::int64_t>(bytes);
    return std::fwrite(data, 1, bytes, download->file);
}

// Stands in for libcurl's default, which would print the reply body to standard output.
std::size_t discardReply(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// Runs regularly during a transfer, even when no data moves, which lets the destructor interrupt a
// stalled one. The total is 0 while the size is unknown, so no progress is reported then; 200 of
// 800 bytes gives 0.25.
int reportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* download = static_cast<Download*>(user);
    if (download->stopping && download->stopping->load()) return 1; // aborts the transfer
    if (total > 0 && download->progress && *download->progress) {
        (*download->progress)(static_cast<double>(now) / static_cast<double>(total));
    }
    return 0;
}

} // namespace

HttpFileTransfer::HttpFileTransfer() = default;

HttpFileTransfer::~HttpFileTransfer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a worker which has just checked its wait condition can't
        // miss the wake-up that follows.
        stopping_ = true;
        // Jobs still queued are dropped without their completion being called. Those already
        // running abort through reportProgress and do call theirs, with a failure.
        uploads_.jobs.clear();
        downloads_.jobs.clear();
    }
    uploads_.wake.notify_all();
    downloads_.wake.notify_all();
    // No thread is made once stopping is set, so the lists stay as they are.
    for (Lane* lane : {&uploads_, &downloads_}) {
        // The mutex is free again here, since a worker has to take it once more to leave loop.
        for (auto& worker : lane->workers) worker.join();
    }
}

// The scheme is compared as written, in lower case. Plain http passes only for a host that
// isLoopbackHost accepts. runPut and runGet check this on the worker, so a refusal arrives through
// the completion like other failures.
bool HttpFileTransfer::isAllowedUrl(const std::string& url) {
    if (url.rfind("https://", 0) == 0) return !hostOf(url).empty();
    if (url.rfind("http://", 0) == 0) return XmppSettings::isLoopbackHost(hostOf(url));
    return false;
}

void HttpFileTransfer::put(std::string url, Headers headers, std::string path, std::string contentType,
                           Completion completion) {
    enqueue(uploads_, [this, url = std::move(url), headers = std::move(headers), path = std::move(path),
                       contentType = std::move(contentType), completion = std::move(completion)] {
        completion(runPut(url, headers, path, contentType));
    });
}

void HttpFileTransfer::get(std::string url, std::string destination, std::int64_t maxBytes, Progress progress,
                           Completion completion) {
    // A negative cap becomes 0, and one above kMaxDownloadBytes is lowered to it.
    maxBytes = std::clamp<std::int64_t>(maxBytes, 0, kMaxDownloadBytes);
    enqueue(downloads_, [this, url = std::move(url), destination = std::move(destination), maxBytes,
                         progress = std::move(progress), completion = std::move(completion)] {
        completion(runGet(url, destination, maxBytes, progress));
    });
}

void HttpFileTransfer::enqueue(Lane& lane, std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // After shutdown has begun a job is discarded and its completion isn't called.
    if (stopping_) return;
    lane.jobs.push_back(std::move(job));
    // Compares queued jobs with idle workers because a notified worker counts as idle until it
    // gets the mutex. With one idle worker, the first job only wakes it; a second arriving before
    // it has woken makes 2 > 1 and starts another thread, up to maxWorkers. At that limit the job
    // waits, and a busy worker finds it when it next checks the queue.
    if (lane.jobs.size() > lane.idle && lane.workers.size() < lane.maxWorkers) {
        lane.workers.emplace_back([this, &lane] { loop(lane); });
    } else {
        lane.wake.notify_one();
    }
}

void HttpFileTransfer::loop(Lane& lane) {
    // With CURLOPT_NOSIGNAL libcurl leaves SIGPIPE to the application, so each worker deals with
    // it before its first job.
    blockBrokenPipeSignalOnThisThread();
    std::unique_lock lock(mutex_);
    for (;;) {
        ++lane.idle;
        lane.wake.wait(lock, [&] { return stopping_ || !lane.jobs.empty(); });
        --lane.idle;
        if (lane.jobs.empty()) return; // stopping, nothing left
        auto job = std::move(lane.jobs.front());
        lane.jobs.pop_front();
        ++lane.running;
        // Jobs run unlocked, so the lane's other workers carry on and a completion may itself call
        // put or get.
        lock.unlock();
        job();
        // The job (and what it holds) goes before the next is taken.
        job = nullptr;
        lock.lock();
        --lane.running;
    }
}

// Counts a download until its completion has returned and the job has been destroyed, not just
// while bytes arrive.
std::size_t HttpFileTransfer::downloadsRunning() {
    std::lock_guard lock(mutex_);
    return downloads_.running;
}

std::size_t HttpFileTransfer::downloadsWaiting() {
    std::lock_guard lock(mutex_);
    return downloads_.jobs.size();
}

std::optional<std::string> HttpFileTransfer::runPut(const std::string& url, const Headers& headers,
                                                    const std::string& path, const std::string& contentType) {
    if (!isAllowedUrl(url)) return "the upload address is not allowed";
    // The size is read from the opened descriptor rather than the path, so it belongs to the very
    // file that is sent. Once fdopen succeeds, the stream owns the descriptor; until then each
    // failure path closes it by hand.
    const int fd = base::PrivateFiles::openForReading(path);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0) ::close(fd);
        return "cannot read the file to upload";
    }
    File file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return "cannot read the file to upload";
    }
    const auto size = status.st_size;
    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) return "no transfer handle";
    commonOptions(easy.get(), url);
    HeaderList list(nullptr, &curl_slist_free_all);
    // Appending to a non-empty list returns the same head, so the old pointer is released before
    // reset; otherwise reset would free the list it is about to hold.
    const auto addHeader = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown) {
            (void)list.release();
            list.reset(grown);
        }
    };
    addHeader("Content-Type: " + contentType);
    // The body goes at once: waiting for "100 Continue", which upload services need not send, costs a second a file.
    addHeader("Expect:");
    for (const auto& [name, value] : headers) {
        // The only headers a slot may ask for (XEP-0363), with no line breaks smuggled in.
        if (name != "Authorization" && name != "Cookie" && name != "Expires") continue;
        if (value.find_first_of("\r\n") != std::string::npos) continue;
        addHeader(name + ": " + value);
    }
    // libcurl doesn't copy the header list, so it must outlive the perform call.
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discardReply);
    // No read function is set, so libcurl's default one reads from this stream with fread.
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, file.get());
    curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // Only the stop flag matters for an upload; it has no progress callback and no file to write.
    Download watch{nullptr, 0, 0, false, nullptr, &stopping_};
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    return outcome(easy.get(), curl_easy_perform(easy.get()));
}

std::optional<std::string> HttpFileTransfer::runGet(const std::string& url, const std::string& destination,
                                                    std::int64_t maxBytes, const Progress& progress) {
    if (!isAllowedUrl(url)) return "the download address is not allowed";
    std::error_code fileError;
    base::PrivateFiles::makeFolders(std::filesystem::path(destination).parent_path(), &fileError);
    std::filesystem::path partial;
    // The data goes to a temporary file that is renamed at the end, so a broken transfer never
    // leaves a partial file under the destination's name.
    File file(base::PrivateFiles::createTemporaryStream(destination, partial));
    if (!file) return "cannot write the downloaded file";
    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) return "no transfer handle";
    commonOptions(easy.get(), url);
    Download download{file.get(), 0, maxBytes, false, &progress, &stopping_};
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &writeChunk);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    // A file that says its size is refused before it comes; one that does not is cut off at the cap (writeChunk).
    curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    const CURLcode code = curl_easy_perform(easy.get());
    auto failure = outcome(easy.get(), code);
    // When writeChunk refuses a chunk, libcurl reports just a write error, so the text is replaced
    // with the real reason.
    if (download.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        failure = "the file is larger than " + std::to_string(maxBytes) + " bytes";
    }
    // Buffered bytes may fail to reach the disk only now, for instance when it is full. Flushing
    // first brings that to light, as the result of the closing fclose isn't seen.
    const bool flushed = std::fflush(file.get()) == 0;
    file.reset();
    if (!failure && !flushed) failure = "cannot write the downloaded file";
    if (!failure) {
        if (!base::PrivateFiles::rename(partial, destination)) failure = "cannot write the downloaded file";
    }
    // Also discards the body of an error reply, which was written to the temporary file like any
    // other data.
    if (failure) base::PrivateFiles::remove(partial);
    return failure;
}

} // namespace sdk::im
