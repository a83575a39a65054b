#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sdk::im {

// Uploads (HTTP PUT of a file to the address a HTTP File Upload slot gives) and downloads (GET into a file) of
// chat attachments, on threads of their own: uploads one after the other (in the order asked), downloads at most
// kMaxConcurrentDownloads at once (the others wait their turn), so a file that takes long holds up neither the
// uploads nor every other download, and files that never end cost a bounded amount. Only http and https; plain http
// only to this machine; TLS peer and host verification always on. A download larger than the cap it was given fails
// without being read further; it is written to a temporary file beside its destination and renamed into place once
// complete, so a failed one leaves nothing behind.
class HttpFileTransfer {
public:
    // No attachment is larger; a download asks for its kind's cap (net::DownloadLimits), at most this one.
    static constexpr std::int64_t kMaxDownloadBytes = 64 * 1024 * 1024;
    static constexpr std::size_t kMaxConcurrentDownloads = 4;

    using Headers = std::vector<std::pair<std::string, std::string>>;
    // The failure's reason, or nothing on success.
    using Completion = std::function<void(std::optional<std::string> failure)>;
    using Progress = std::function<void(double fraction)>;

    HttpFileTransfer();
    ~HttpFileTransfer();
    HttpFileTransfer(const HttpFileTransfer&) = delete;
    HttpFileTransfer& operator=(const HttpFileTransfer&) = delete;

    void put(std::string url, Headers headers, std::string path, std::string contentType, Completion completion);
    // `maxBytes` (at most kMaxDownloadBytes) bounds the file.
    void get(std::string url, std::string destination, std::int64_t maxBytes, Progress progress,
             Completion completion);

    // Whether an address may be used: http(s), and plain http only to this machine.
    static bool isAllowedUrl(const std::string& url);

    // Downloads under way, and downloads waiting for one of those to end.
    std::size_t downloadsRunning();
    std::size_t downloadsWaiting();

private:
    // Transfers waiting, and the threads that run them: made when work waits and none is idle, up to a bound.
    struct Lane {
        explicit Lane(std::size_t maxWorkers) : maxWorkers(maxWorkers) {}
        const std::size_t maxWorkers;
        std::deque<std::function<void()>> jobs;
        std::vector<std::thread> workers;
        std::size_t idle = 0;
        std::size_t running = 0;
        std::condition_variable wake;
    };

    void enqueue(Lane& lane, std::function<void()> job);
    void loop(Lane& lane);
    std::optional<std::string> runPut(const std::string& url, const Headers& headers, const std::string& path,
                                      const std::string& contentType);
    std::optional<std::string> runGet(const std::string& url, const std::string& destination, std::int64_t maxBytes,
                                      const Progress& progress);

    std::mutex mutex_;
    Lane uploads_{1};
    Lane downloads_{kMaxConcurrentDownloads};
    // Set when the owner goes away: queued transfers are dropped, running ones are cut short.
    std::atomic<bool> stopping_{false};
};

} // namespace sdk::im
