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
// chat attachments, one after the other on a thread of their own. Only http and https; plain http only to this
// machine; TLS peer and host verification always on. A download is written to a temporary file beside its
// destination and renamed into place once complete, so a failed one leaves nothing behind.
class HttpFileTransfer {
public:
    static constexpr std::int64_t kMaxDownloadBytes = 64 * 1024 * 1024;

    using Headers = std::vector<std::pair<std::string, std::string>>;
    // The failure's reason, or nothing on success.
    using Completion = std::function<void(std::optional<std::string> failure)>;
    using Progress = std::function<void(double fraction)>;

    HttpFileTransfer();
    ~HttpFileTransfer();
    HttpFileTransfer(const HttpFileTransfer&) = delete;
    HttpFileTransfer& operator=(const HttpFileTransfer&) = delete;

    void put(std::string url, Headers headers, std::string path, std::string contentType, Completion completion);
    void get(std::string url, std::string destination, Progress progress, Completion completion);

    // Whether an address may be used: http(s), and plain http only to this machine.
    static bool isAllowedUrl(const std::string& url);

private:
    void loop();
    std::optional<std::string> runPut(const std::string& url, const Headers& headers, const std::string& path,
                                      const std::string& contentType);
    std::optional<std::string> runGet(const std::string& url, const std::string& destination, const Progress& progress);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    // Set when the owner goes away: queued transfers are dropped, a running one is cut short.
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

} // namespace sdk::im
