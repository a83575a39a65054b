#include "platform/net/ImageLoader.h"

#include <algorithm>
#include <system_error>

#include "platform/base/AtomicFile.h"
#include "platform/base/CacheFolder.h"
#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Sandbox.h"

namespace net {

namespace {

using base::Bitmap;

// Posts `block` to the main run loop, where it runs only if the loader behind `alive` still exists.
void postIfAlive(std::weak_ptr<bool> alive, std::function<void()> block) {
    base::RunLoop::main().post([alive = std::move(alive), block = std::move(block)] {
        if (!alive.expired()) block();
    });
}

// A cache file need not survive a crash of the machine: written whole (readers never see half a file), not forced
// onto the disk.
void writeCacheFile(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::error_code error;
    base::PrivateFiles::makeFolders(folder, &error);
    base::AtomicFile::write(folder / name, bytes, &error, base::AtomicFile::Durability::InFileCache);
}

} // namespace

ImageLoader& ImageLoader::shared() {
    static ImageLoader loader({}, kDefaultMemoryLimitBytes);
    return loader;
}

ImageLoader::ImageLoader(std::filesystem::path cacheFolder, std::size_t memoryLimitBytes)
    : cacheFolder_(std::move(cacheFolder)), memoryLimitBytes_(memoryLimitBytes), client_("") {
    client_.setMaxDataReplyBytes(kMaxPictureBytes);
}

ImageLoader::~ImageLoader() {
    // First, so that nothing already on its way to the main run loop reaches this loader.
    alive_.reset();
}

std::filesystem::path ImageLoader::cacheFolder() const {
    return cacheFolder_.empty() ? base::sandbox::caches() / "ImageCache" : cacheFolder_;
}

std::string ImageLoader::cacheFileName(std::string_view url) {
    return base::crypto::hexUpper(base::crypto::md5(url));
}

void ImageLoader::load(const std::string& url, Completion completion) {
    start(nullptr, url, std::move(completion));
}

void ImageLoader::loadFor(const void* owner, const std::string& url, Completion completion) {
    start(owner, url, std::move(completion));
}

void ImageLoader::cancelFor(const void* owner) {
    forgetOwner(owner);
}

void ImageLoader::start(const void* owner, const std::string& url, Completion completion) {
    const std::uint64_t identifier = nextIdentifier_++;
    if (owner != nullptr) {
        forgetOwner(owner);
        owners_[owner] = OwnerLoad{identifier, url};
    }
    if (auto found = memory_.find(url); found != memory_.end()) {
        lru_.splice(lru_.begin(), lru_, found->second);
        onMain([this, waiter = Waiter{identifier, owner, std::move(completion)},
                bitmap = found->second->second]() mutable { finish(waiter, bitmap, std::nullopt); });
        return;
    }
    // The entry stays while its fetch runs, even when every waiter has gone, so that one URL is fetched once.
    auto [entry, firstLoad] = pending_.try_emplace(url);
    entry->second.push_back(Waiter{identifier, owner, std::move(completion)});
    if (firstLoad) fetchFromDisk(url);
}

void ImageLoader::fetchFromDisk(const std::string& url) {
    const auto file = cacheFolder() / cacheFileName(url);
    // Work ahead (see backgroundIdle): what waits for a picture waits for its view, which shows it as on its way.
    base::dispatch::backgroundAhead([this, alive = std::weak_ptr<bool>(alive_), file, url] {
        std::shared_ptr<const Bitmap> bitmap;
        if (auto bytes = base::AtomicFile::read(file, kMaxPictureBytes)) {
            if (auto decoded = Bitmap::decodeForDrawingLater(std::move(*bytes))) {
                bitmap = std::make_shared<const Bitmap>(std::move(*decoded));
            } else {
                // A damaged cache file is dropped and fetched again.
                base::PrivateFiles::remove(file);
            }
        }
        postIfAlive(alive, [this, url, bitmap] {
            if (bitmap) fetched(url, bitmap, std::nullopt);
            else fetchFromNetwork(url);
        });
    });
}

namespace {

bool running(const std::weak_ptr<HttpTask>& task) {
    const auto live = task.lock();
    return live && live->state() == HttpTask::State::Running;
}

} // namespace

std::size_t ImageLoader::downloadsInFlight() const {
    return static_cast<std::size_t>(std::count_if(downloads_.begin(), downloads_.end(), running));
}

void ImageLoader::download(const std::string& url, HttpClient::DataBlock onData,
                           HttpClient::FailureBlock onFailure) {
    waitingDownloads_.push_back({url, std::move(onData), std::move(onFailure)});
    startWaitingDownloads();
}

void ImageLoader::startWaitingDownloads() {
    std::erase_if(downloads_, [](const std::weak_ptr<HttpTask>& task) { return !running(task); });
    while (downloads_.size() < kMaxConcurrentDownloads && !waitingDownloads_.empty()) {
        auto next = std::move(waitingDownloads_.front());
        waitingDownloads_.pop_front();
        downloads_.push_back(startDownload(std::move(next)));
    }
}

std::shared_ptr<HttpTask> ImageLoader::startDownload(WaitingDownload download) {
    // Completions run on the main run loop, where the downloads are counted. A finished download no longer counts
    // when its block runs; the next one starts first, so the requests in flight never drop to none while pictures
    // still wait.
    return client_.getData(
        download.url,
        [this, alive = std::weak_ptr<bool>(alive_), onData = std::move(download.onData)](const HttpTask& task,
                                                                                        const std::string& bytes,
                                                                                        const std::string& type) {
            // A reply for a loader that is gone or was reset is dropped: its cache folder may be gone too.
            if (!alive.lock()) return;
            startWaitingDownloads();
            onData(task, bytes, type);
        },
        [this, alive = std::weak_ptr<bool>(alive_), onFailure = std::move(download.onFailure)](
            const HttpTask& task, const HttpError& error) {
            if (!alive.lock()) return;
            startWaitingDownloads();
            onFailure(task, error);
        },
        Credentials::None);
}

void ImageLoader::fetchFromNetwork(const std::string& url) {
    download(
        url,
        [this, url, folder = cacheFolder()](const HttpTask& task, const std::string& bytes, const std::string&) {
            // Checking the picture (a PNG is decoded when first drawn, a JPEG now) and the disk write stay off the
            // main run loop, as work ahead; the file is in place before completions run.
            base::dispatch::backgroundAhead([this, alive = std::weak_ptr<bool>(alive_), url, folder, bytes,
                                             status = task.statusCode()] {
                if (alive.expired()) return; // the loader, and maybe its folder, went meanwhile
                std::shared_ptr<const Bitmap> bitmap;
                if (auto decoded = Bitmap::decodeForDrawingLater(bytes)) {
                    bitmap = std::make_shared<const Bitmap>(std::move(*decoded));
                    writeCacheFile(folder, cacheFileName(url), bytes);
                }
                postIfAlive(alive, [this, url, bitmap, status] {
                    if (bitmap) {
                        fetched(url, bitmap, std::nullopt);
                    } else {
                        fetched(url, nullptr, HttpError{HttpError::Kind::Decoding, status, "not a PNG or JPEG"});
                    }
                });
            });
        },
        [this, url](const HttpTask&, const HttpError& error) { fetched(url, nullptr, error); });
}

void ImageLoader::loadFile(const std::string& url, FileCompletion completion) {
    const auto folder = cacheFolder();
    base::dispatch::background([this, alive = std::weak_ptr<bool>(alive_), folder, url,
                                completion = std::move(completion)]() mutable {
        auto cached = base::AtomicFile::read(folder / cacheFileName(url), kMaxPictureBytes);
        if (cached && !Bitmap::hasPictureHeader(*cached)) cached.reset();
        postIfAlive(alive, [this, folder, url, cached = std::move(cached), completion = std::move(completion)] {
            if (cached) {
                completion(cached, std::nullopt);
                return;
            }
            download(
                url,
                [alive = std::weak_ptr<bool>(alive_), folder, url, completion](const HttpTask& task,
                                                                              const std::string& bytes,
                                                                              const std::string&) {
                    base::dispatch::background([alive, folder, url, completion, bytes, status = task.statusCode()] {
                        if (alive.expired()) return;
                        const bool picture = Bitmap::hasPictureHeader(bytes);
                        if (picture) writeCacheFile(folder, cacheFileName(url), bytes);
                        postIfAlive(alive, [completion, bytes = picture ? std::optional(bytes) : std::nullopt,
                                            status] {
                            if (bytes) completion(bytes, std::nullopt);
                            else completion(std::nullopt,
                                            HttpError{HttpError::Kind::Decoding, status, "not a PNG or JPEG"});
                        });
                    });
                },
                [completion](const HttpTask&, const HttpError& error) { completion(std::nullopt, error); });
        });
    });
}

void ImageLoader::fetched(const std::string& url, std::shared_ptr<const base::Bitmap> bitmap,
                          std::optional<HttpError> error) {
    if (bitmap) remember(url, bitmap);
    // Taken out first: a completion may start new loads.
    auto node = pending_.extract(url);
    if (node.empty()) return;
    for (Waiter& waiter : node.mapped()) finish(waiter, bitmap, error);
}

void ImageLoader::finish(Waiter& waiter, const std::shared_ptr<const base::Bitmap>& bitmap,
                         const std::optional<HttpError>& error) {
    if (waiter.owner != nullptr) {
        auto current = owners_.find(waiter.owner);
        if (current == owners_.end() || current->second.identifier != waiter.identifier) return;
        owners_.erase(current);
    }
    if (waiter.completion) waiter.completion(bitmap, error);
}

void ImageLoader::forgetOwner(const void* owner) {
    auto current = owners_.find(owner);
    if (current == owners_.end()) return;
    if (auto entry = pending_.find(current->second.url); entry != pending_.end()) {
        std::erase_if(entry->second,
                      [&](const Waiter& waiter) { return waiter.identifier == current->second.identifier; });
    }
    owners_.erase(current);
}

void ImageLoader::remember(const std::string& url, std::shared_ptr<const base::Bitmap> bitmap) {
    if (auto found = memory_.find(url); found != memory_.end()) {
        memoryBytes_ -= found->second->second->byteCount();
        lru_.erase(found->second);
        memory_.erase(found);
    }
    const std::size_t bytes = bitmap->byteCount();
    if (bytes > memoryLimitBytes_) return;
    lru_.emplace_front(url, std::move(bitmap));
    memory_[url] = lru_.begin();
    memoryBytes_ += bytes;
    while (memoryBytes_ > memoryLimitBytes_) {
        auto& oldest = lru_.back();
        memoryBytes_ -= oldest.second->byteCount();
        memory_.erase(oldest.first);
        lru_.pop_back();
    }
}

std::shared_ptr<const base::Bitmap> ImageLoader::memoryCached(const std::string& url) const {
    auto found = memory_.find(url);
    return found == memory_.end() ? nullptr : found->second->second;
}

void ImageLoader::resetForTesting() {
    // A new token first: everything posted under the old one is dropped when it runs.
    alive_ = std::make_shared<bool>(true);
    auto downloads = std::move(downloads_);
    downloads_.clear();
    waitingDownloads_.clear();
    for (const auto& download : downloads) {
        if (auto task = download.lock()) task->cancel();
    }
    pending_.clear();
    owners_.clear();
    clearMemory();
    maxCacheAge_ = kDefaultMaxCacheAgeSeconds;
    maxCacheSize_ = kDefaultMaxCacheSizeBytes;
}

void ImageLoader::clearMemory() {
    lru_.clear();
    memory_.clear();
    memoryBytes_ = 0;
}

std::uintmax_t ImageLoader::diskCacheSize() const { return base::CacheFolder::size(cacheFolder()); }

void ImageLoader::clearDisk() {
    for (const auto& file : base::CacheFolder::files(cacheFolder())) base::PrivateFiles::remove(file.path);
}

void ImageLoader::cleanDisk(std::function<void()> completion) {
    const double now = base::Clock::current().now();
    base::dispatch::background([alive = std::weak_ptr<bool>(alive_), folder = cacheFolder(),
                                expiry = now - maxCacheAge_, limit = maxCacheSize_,
                                completion = std::move(completion)]() mutable {
        base::CacheFolder::trim(folder, expiry, limit);
        if (completion) postIfAlive(alive, std::move(completion));
    });
}

void ImageLoader::onMain(std::function<void()> block) {
    postIfAlive(alive_, std::move(block));
}

} // namespace net
