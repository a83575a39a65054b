#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Bitmap.h"
#include "platform/net/DownloadLimits.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpError.h"

namespace net {

// URL → picture, from a bounded in-memory cache, then a disk cache (one file per URL holding the bytes as they
// were downloaded), then the network. A PNG comes whole (every chunk checked) but not decoded: its pixels are made
// when first drawn or asked for (base::Bitmap::decodeForDrawingLater), so pictures never shown cost no pixels.
// Loads of the same URL share one fetch. Pictures carry no credentials: their redirects may go to any http(s) origin
// (never from https to http). A picture larger than kMaxPictureBytes fails, and at most
// kMaxConcurrentDownloads pictures download at once (the others wait their turn), so a page of pictures that never
// end costs a bounded amount of memory. Main run loop only; completions always run later on the main run loop,
// never inside the call.
class ImageLoader {
public:
    // The picture, or nothing and why.
    using Completion = std::function<void(std::shared_ptr<const base::Bitmap>, std::optional<HttpError>)>;

    static constexpr std::size_t kDefaultMemoryLimitBytes = 64u * 1024 * 1024;
    // A larger reply fails with a Transport error, and a larger disk cache file is not read (DownloadLimits).
    static constexpr std::size_t kMaxPictureBytes = DownloadLimits::kPictureBytes;
    static constexpr std::size_t kMaxConcurrentDownloads = 4;

    // The app's loader: disk cache in the sandbox's Caches/ImageCache.
    static ImageLoader& shared();

    // `cacheFolder` holds the disk cache (created when needed); an empty path means Caches/ImageCache of the
    // current sandbox home. `memoryLimitBytes` bounds the decoded pixels kept in memory.
    ImageLoader(std::filesystem::path cacheFolder, std::size_t memoryLimitBytes);
    // Pending completions are dropped.
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    void load(const std::string& url, Completion completion);
    // One pending load per owner (a view, a cell): a newer load for the same owner replaces the older one, whose
    // completion is then never called.
    void loadFor(const void* owner, const std::string& url, Completion completion);
    // Forgets the owner's pending load; its completion is never called.
    void cancelFor(const void* owner);

    // The picture's file as it was downloaded (PNG or JPEG with a readable header), from the disk cache or else the
    // network, which fills the disk cache; nothing is decoded. For a caller that only keeps the file for later:
    // it costs neither the decoding nor the pixel memory. The completion runs later on the main run loop.
    using FileCompletion = std::function<void(std::optional<std::string>, std::optional<HttpError>)>;
    void loadFile(const std::string& url, FileCompletion completion);

    // The picture if it is in memory now (for showing it without a flicker).
    std::shared_ptr<const base::Bitmap> memoryCached(const std::string& url) const;

    // Pictures on their way (read from disk, downloaded or decoded), whether or not anyone still waits for them:
    // until it is 0, views may still change their pictures.
    std::size_t pendingLoadCount() const { return pending_.size(); }
    // Of the requests in flight (net::HttpTask::inFlightCount()), the picture downloads this loader started.
    std::size_t downloadsInFlight() const;
    // Picture downloads waiting for one of those to end.
    std::size_t downloadsWaiting() const { return waitingDownloads_.size(); }

    std::size_t memoryCacheBytes() const { return memoryBytes_; }
    void clearMemory();

    // For tests, whose homes end while this process-wide loader lives on: cancels its downloads and forgets every
    // load, waiter and picture, and what was already on its way (a reply, a disk read or write's completion) is
    // dropped, so nothing of an ended test is written into its home's cache folder or reaches its views.
    void resetForTesting();

    // --- The disk cache (base::CacheFolder). Only plain files directly in the cache folder count as the cache:
    // links and folders found there are neither counted nor removed, and a cache folder that is itself a link is
    // left alone, so no operation ever reaches a file outside the folder.
    static constexpr double kDefaultMaxCacheAgeSeconds = 7 * 24 * 60 * 60;
    static constexpr std::uintmax_t kDefaultMaxCacheSizeBytes = 100u * 1024 * 1024;

    // Bytes of the files in the disk cache.
    std::uintmax_t diskCacheSize() const;
    void clearDisk();
    // Files older than this (by their last write, against base::Clock) are dropped by cleanDisk.
    double maxCacheAge() const { return maxCacheAge_; }
    void setMaxCacheAge(double seconds) { maxCacheAge_ = seconds; }
    // cleanDisk trims the cache to this many bytes; 0 means no limit.
    std::uintmax_t maxCacheSize() const { return maxCacheSize_; }
    void setMaxCacheSize(std::uintmax_t bytes) { maxCacheSize_ = bytes; }
    // Off the main run loop: removes the files older than the maximum age, then, while the rest is larger than
    // the size limit, the least recently written files. `completion` runs afterwards on the main run loop (if
    // this loader still exists then).
    void cleanDisk(std::function<void()> completion = {});

    std::filesystem::path cacheFolder() const;
    // The disk cache's file name for a URL: the upper-case hex MD5 of the URL text.
    static std::string cacheFileName(std::string_view url);

private:
    struct Waiter {
        std::uint64_t identifier;
        const void* owner;
        Completion completion;
    };
    struct OwnerLoad {
        std::uint64_t identifier;
        std::string url;
    };
    using LruList = std::list<std::pair<std::string, std::shared_ptr<const base::Bitmap>>>;

    void start(const void* owner, const std::string& url, Completion completion);
    void fetchFromDisk(const std::string& url);
    void fetchFromNetwork(const std::string& url);
    struct WaitingDownload {
        std::string url;
        HttpClient::DataBlock onData;
        HttpClient::FailureBlock onFailure;
    };

    // A download through client_; it waits in waitingDownloads_ while kMaxConcurrentDownloads others run.
    void download(const std::string& url, HttpClient::DataBlock onData, HttpClient::FailureBlock onFailure);
    // Starts waiting downloads while fewer than the bound run.
    void startWaitingDownloads();
    std::shared_ptr<HttpTask> startDownload(WaitingDownload download);
    void fetched(const std::string& url, std::shared_ptr<const base::Bitmap> bitmap, std::optional<HttpError> error);
    void finish(Waiter& waiter, const std::shared_ptr<const base::Bitmap>& bitmap,
                const std::optional<HttpError>& error);
    void forgetOwner(const void* owner);
    void remember(const std::string& url, std::shared_ptr<const base::Bitmap> bitmap);
    // Runs `block` on the main run loop if this loader still exists then.
    void onMain(std::function<void()> block);

    std::filesystem::path cacheFolder_;
    std::size_t memoryLimitBytes_;
    std::size_t memoryBytes_ = 0;
    LruList lru_;
    std::unordered_map<std::string, LruList::iterator> memory_;
    std::unordered_map<std::string, std::vector<Waiter>> pending_;
    std::unordered_map<const void*, OwnerLoad> owners_;
    std::uint64_t nextIdentifier_ = 1;
    // Downloads started and not ended: a task counts until its completion runs, or until it goes without one.
    std::vector<std::weak_ptr<HttpTask>> downloads_;
    std::deque<WaitingDownload> waitingDownloads_;
    double maxCacheAge_ = kDefaultMaxCacheAgeSeconds;
    std::uintmax_t maxCacheSize_ = kDefaultMaxCacheSizeBytes;
    HttpClient client_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace net
