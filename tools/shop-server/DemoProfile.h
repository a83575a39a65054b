#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

class DemoMember;
class DemoShopper;
class DemoStore;

// The demo shop's profile side for one run: "user/update" changes the signed-in member's nickname, gender, birthday
// or avatar (kept for the run, so "user/detail" shows them); "image/upload" keeps the uploaded picture and serves it
// at "/uploads/<n>.jpg"; "share/list" pages through the member's shares (the fixture "share/list.json", its moments
// as old at every start as when it was recorded) after "last_id". Both of the member's routes go through the owner
// check (DemoOwnerCheck): the guest has no profile to change and has shared nothing.
class DemoProfile {
public:
    static constexpr const char* kUploadsPath = "/uploads/";
    // Uploads kept at most, and their bytes together; older ones are no longer served.
    static constexpr std::size_t kMaxUploads = 16;
    static constexpr std::size_t kMaxUploadBytes = 32 * 1024 * 1024;

    DemoProfile(testing::ShopServer& server, DemoStore& store, std::shared_ptr<DemoMember> member);
    void install();
    // Keeps the request's picture and answers with the address it is served back at.
    testing::ShopServer::Reply upload(const testing::RecordedRequest& request);

private:
    testing::ShopServer::Reply answer(const base::Json& data, int code = 1, const std::string& message = "",
                                      bool hasMore = false) const;
    testing::ShopServer::Reply update(const testing::RecordedRequest& request);
    testing::ShopServer::Reply shares(const testing::RecordedRequest& request, const DemoShopper& shopper) const;

    testing::ShopServer& server_;
    DemoStore& store_;
    std::shared_ptr<DemoMember> member_;
    std::mutex mutex_;
    std::size_t uploads_ = 0;
    // The kept uploads' paths and sizes, oldest first.
    std::deque<std::pair<std::string, std::size_t>> kept_;
    std::size_t keptBytes_ = 0;
};
