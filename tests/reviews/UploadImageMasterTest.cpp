/*
 * Checks the photo upload helper against scripted replies of the loopback shop. A test queues the
 * replies, starts a batch or a single photo, lets requests and the manual clock move on, then
 * reads what the callback got: addresses or a message. A batch goes photo by photo, and each
 * success is followed by a pause on that clock, so waiting for the network alone does not finish
 * it. Failures end a batch with a message and no addresses.
 */
#include "tests/reviews/ReviewTestSupport.h"

#include <atomic>

#include "app/reviews/KVRUploadImageMaster.h"

namespace {

using reviewtest::photo;
using reviewtest::ReviewScreenTest;

class UploadImageMasterTest : public ReviewScreenTest {
protected:
    // Replies in turn with the given "data" objects (a null one fails the photo).
    void replyUploads(std::vector<base::Json> replies) {
        // The handler stays registered after this function returns, so it holds the queue and the
        // counter through shared pointers. The counter is atomic, which keeps it right if requests
        // are handled on a thread other than the test's.
        auto queue = std::make_shared<std::vector<base::Json>>(std::move(replies));
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        server().on("optometry/image/upload", [queue, next](const testing::RecordedRequest&) {
            const std::size_t at = (*next)++;
            // Requests beyond the queue get null data and so fail; an upload the test did not plan
            // for cannot pass as a success.
            const base::Json data = at < queue->size() ? (*queue)[at] : base::Json();
            return data.is_null() ? testing::ShopServer::envelope(nullptr, 0, "")
                                  : testing::ShopServer::envelope(data);
        });
    }
    static base::Json address(const std::string& url) { return {{"image_url", url}}; }

    struct Result {
        int calls = 0;
        std::optional<std::vector<std::string>> urls;
        std::optional<std::string> message;
    };
    // The callback writes into `result` by reference, so the Result must live until the batch has
    // reported. The tests ensure this by settling before it goes out of scope.
    KVRUploadImageMaster::BatchCallBack record(Result& result) {
        return [&result](auto urls, auto message) {
            ++result.calls;
            result.urls = std::move(urls);
            result.message = std::move(message);
        };
    }
};

TEST_F(UploadImageMasterTest, BatchesReportTheirOwnAddressesOnceEachPhotoIsThrough) {
    replyUploads({address("u1"), address("u2"), address("u3"), address("v1")});
    Result first;
    KVRUploadImageMaster::uploadImages(KVRUploadImageMaster::Images{photo(1), photo(2), photo(3)}, record(first));
    ASSERT_TRUE(uploadsSettled());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.urls, (std::vector<std::string>{"u1", "u2", "u3"}));
    EXPECT_FALSE(first.message);
    Result second;
    // Runs after a finished batch through the same shared helper: the result must hold v1 alone,
    // with none of the first batch's three addresses carried over.
    KVRUploadImageMaster::uploadImages(KVRUploadImageMaster::Images{photo(4)}, record(second));
    // settled() waits for the request but does not move the clock over the pause, so the callback
    // is still due. Advancing by kPauseSeconds releases it.
    ASSERT_TRUE(settled());
    EXPECT_EQ(second.calls, 0) << "each upload is reported a second after its reply";
    driver.advance(KVRUploadImageMaster::kPauseSeconds);
    EXPECT_EQ(second.urls, (std::vector<std::string>{"v1"}));
    EXPECT_EQ(KVRUploadImageMaster::shareMaster().urlArr, (std::vector<std::string>{"v1"}));

    Result missing;
    // No list at all is answered before uploadImages() returns, which is why nothing is awaited
    // here.
    KVRUploadImageMaster::uploadImages(std::nullopt, record(missing));
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.message, "图片资源不存在!");
}

TEST_F(UploadImageMasterTest, AFailedPhotoEndsTheBatch) {
    struct Case {
        const char* name;
        std::vector<base::Json> replies;
        std::size_t sent;
    };
    // `sent` is the number of uploads the shop should see. With a failure at the second photo it
    // is 2: the third is never sent, although a good reply waits for it. The address already
    // received for the first photo is not reported either.
    const Case cases[] = {
        {"refused second photo", {address("u1"), base::Json(), address("u3")}, 2},
        {"reply without an address", {address("u1"), base::Json::object(), address("u3")}, 2},
        {"address of the wrong kind", {base::Json{{"image_url", 5}}}, 1},
        // An empty address is no photo: a review would go out without it.
        {"empty address", {address("u1"), address(""), address("u3")}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the shop's record, so the count below belongs to this case alone.
        server().clearRequests();
        replyUploads(c.replies);
        Result result;
        KVRUploadImageMaster::uploadImages(KVRUploadImageMaster::Images{photo(1), photo(2), photo(3)}, record(result));
        ASSERT_TRUE(uploadsSettled());
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.urls);
        EXPECT_EQ(result.message, "网络请求失败，请稍后再试！");
        EXPECT_EQ(server().requestsTo("optometry/image/upload").size(), c.sent);
        // The batch's progress text must not stay on screen once the batch has failed.
        for (const auto& hud : driver.textHuds()) EXPECT_FALSE(hud->isVisible() && hud->text().starts_with("上传第"));
    }
    // A photo that gives no JPEG is missing before anything is sent.
    Result broken;
    // The callback comes before the call returns, with the same message as a missing list, so it
    // is checked without settling.
    KVRUploadImageMaster::shareMaster().uploadImageWithoutHud(nullptr, [&broken](auto url, auto message) {
        ++broken.calls;
        EXPECT_FALSE(url);
        broken.message = message;
    });
    EXPECT_EQ(broken.message, "图片资源不存在!");
}

TEST_F(UploadImageMasterTest, OnePhotoSaysItsProgressOnTheWindow) {
    replyUploads({address("one"), base::Json()});
    std::optional<std::string> url;
    KVRUploadImageMaster::uploadImage(photo(1), [&url](auto result, auto) { url = result; });
    // Shown as the upload starts; the reply may come back within a turn of the loop and replace it.
    EXPECT_TRUE(toastShown("上传中..."));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toastShown("上传成功"));
    // The success text is already on screen while the callback still waits for the pause; the
    // address arrives only after the clock moves.
    EXPECT_FALSE(url);
    driver.advance(KVRUploadImageMaster::kPauseSeconds);
    EXPECT_EQ(url, "one");

    std::optional<std::string> message;
    KVRUploadImageMaster::uploadImage(photo(2), [&message](auto, auto text) { message = text; });
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toastShown("上传失败"));
    EXPECT_EQ(message, "网络请求失败，请稍后再试！") << "a failure is reported at once";
}

} // namespace
