// A chat attachment downloads into a temporary file of its own beside its destination: made by the download, under a
// name nobody can choose for it, so nothing planted at the name it once had (its destination and ".part") is written
// through or waited on.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/sdk/im/HttpFileTransfer.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/PlantedFiles.h"

namespace imfiletransfer {

namespace fs = std::filesystem;

TEST(ImFileTransferTest, ADownloadWritesNothingThroughWhatIsPlantedAtTemporaryNames) {
    testing::ShopServer server;
    ASSERT_TRUE(server.start());
    server.reply("files/voice", testing::ShopServer::raw("the voice message", "audio/amr"));
    for (const auto planted : testing::kEveryPlant) {
        SCOPED_TRACE(testing::describe(planted));
        testing::TemporaryHome home;
        testing::OutsideFolder outside;
        const fs::path folder = home.path() / "Library" / "IM" / "files";
        fs::create_directories(folder);
        const fs::path destination = folder / "voice.amr";
        fs::path predictable = destination;
        predictable += ".part";
        ASSERT_TRUE(outside.plant(predictable, planted));

        std::promise<std::optional<std::string>> finished;
        auto failure = finished.get_future();
        {
            const testing::FifoUnblocker unblocker({predictable});
            sdk::im::HttpFileTransfer transfer;
            transfer.get(server.baseUrl() + "/files/voice", destination, 1024, {},
                         [&finished](std::optional<std::string> reason) { finished.set_value(std::move(reason)); });
            ASSERT_EQ(failure.wait_for(std::chrono::seconds(60)), std::future_status::ready);
            EXPECT_FALSE(unblocker.hadToUnblock()) << "waited on the FIFO";
        }
        const auto reason = failure.get();
        EXPECT_FALSE(reason) << *reason;
        // Read without waiting, whatever stands there.
        EXPECT_EQ(base::AtomicFile::read(destination).value_or("<no file>"), "the voice message");
        EXPECT_TRUE(outside.untouched()) << "wrote through what was planted";
        EXPECT_EQ(testing::entriesStartingWith(folder, ""),
                  (std::vector<std::string>{"voice.amr", predictable.filename()}));
    }
}

} // namespace imfiletransfer
