#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <utility>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"
#include "tools/shop-server/StaticFolder.h"

class DemoMembers;
class DemoShopper;
class DemoStore;

// The demo shop's profile side for one run: "user/update" changes the signed-in member's nickname (never to a name
// the shop uses for itself, DemoShopNames), gender, birthday or avatar (a picture of the member's own, `ownsPicture`),
// kept for the run, so "user/detail" shows them; "image/upload" (and the photo uploads, see
// DemoPhotoUploads) keeps the uploaded picture for the shopper whose token sent it and serves it to anyone at
// "/uploads/<name>.jpg", a name nobody can guess from another's (demoSecretName), as the picture it claims to be by
// its first bytes (JPEG or PNG) decoded and encoded again, upright, as shops keep photos: whatever else the file held
// (another format after the picture's end, metadata) is not kept, and a file that does not decode as that picture is
// refused; "share/list" pages through the
// shopper's shares (the demo number's member's are the fixture "share/list.json", its moments as old at every start
// as when it was recorded; every other shopper has shared nothing yet) after "last_id". Every route goes through the
// owner check (DemoOwnerCheck): a guest has no profile to change and uploads nothing, nor does a request that names
// no shopper. `holds` tells which pictures the shop keeps for a shopper (a review shows no other).
//
// Each shopper keeps at most kMaxUploads uploads of kMaxUploadBytes together: a newer one makes room by dropping that
// shopper's oldest, never the one their profile shows as its avatar, and one shopper's uploads never push out
// another's; a picture that does not fit even so is refused (kPictureTooLargeText), nothing dropped for it. All the
// shoppers' uploads together are bounded by kMaxShopUploadBytes: an upload that would pass it is refused
// (kStoreFullText), and nothing kept is dropped for it.
class DemoProfile {
public:
    static constexpr const char* kUploadsPath = "/uploads/";
    // Uploads one shopper keeps at most, and their bytes together; their older ones are no longer served.
    static constexpr std::size_t kMaxUploads = 16;
    static constexpr std::size_t kMaxUploadBytes = 32 * 1024 * 1024;
    // What the shop keeps of every shopper's uploads together.
    static constexpr std::size_t kMaxShopUploadBytes = 128 * 1024 * 1024;
    static constexpr const char* kStoreFullText = "图片空间已满，请稍后再试";
    // A picture larger than what the shopper's uploads may take, beside the avatar.
    static constexpr const char* kPictureTooLargeText = "图片过大，请换一张";
    static constexpr const char* kNotAPictureText = "图片格式不正确";
    // Uploads decoded at once: each may take the decoder's whole bound of pixels (base::Bitmap).
    static constexpr std::ptrdiff_t kDecodedAtOnce = 2;
    // A nickname the shop uses for itself (DemoShopNames).
    static constexpr const char* kShopsNameText = "该昵称为本店专用，请换一个";

    DemoProfile(testing::ShopServer& server, DemoStore& store, std::shared_ptr<DemoMembers> members);
    void install();
    // Installs `path` as a route that keeps the request's picture for its shopper (DemoOwnerCheck) with `upload`.
    void installUploads(const std::string& path);
    // Keeps the request's picture for the shopper and answers with the address it is served back at.
    testing::ShopServer::Reply upload(const testing::RecordedRequest& request, const DemoShopper& shopper);
    // What `upload` does with the picture once made clean (`picture`: a JPEG, else a PNG, as the shop encoded it):
    // keeps it for the shopper within the bounds above and answers with its address.
    testing::ShopServer::Reply keep(const DemoShopper& shopper, const std::string& picture, bool jpeg);
    // Whether the picture at `path` (from the server's root, kUploadsPath and its name) is one the shop keeps among
    // user `userId`'s uploads.
    bool holds(std::int64_t userId, const std::string& path);
    // Whether `url` is a picture of user `userId`'s own, as a client sends it back: an upload the shop keeps for them
    // or one of the shop's own pictures ("/images/…"), at this server's address. Never another shopper's upload, an
    // address elsewhere or any other scheme.
    bool ownsPicture(std::int64_t userId, const std::string& url);
    // The path from the server's root (kUploadsPath and a name) of an upload's address `url` on the server at `root`;
    // nothing for any other address.
    static std::optional<std::string> uploadPath(const std::string& url, const std::string& root);

private:
    testing::ShopServer::Reply answer(const base::Json& data, int code = 1, const std::string& message = "",
                                      bool hasMore = false) const;
    testing::ShopServer::Reply update(const testing::RecordedRequest& request, const DemoShopper& shopper);
    testing::ShopServer::Reply shares(const testing::RecordedRequest& request, const DemoShopper& shopper) const;

    struct Upload {
        std::string path;
        std::size_t bytes = 0;
    };

    testing::ShopServer& server_;
    DemoStore& store_;
    std::shared_ptr<DemoMembers> members_;
    // The shop's own pictures, which a shopper may show too.
    StaticFolder pictures_;
    std::counting_semaphore<kDecodedAtOnce> decoding_{kDecodedAtOnce};
    std::mutex mutex_;
    // Each shopper's kept uploads, oldest first, by user id.
    std::map<std::int64_t, std::deque<Upload>> kept_;
    std::size_t keptBytes_ = 0;
};
