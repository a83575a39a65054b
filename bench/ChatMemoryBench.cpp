// The chat screen's memory: a conversation of 20 and one of 1 000 stored messages (texts, cards, pictures with
// thumbnails of their own, voices) opened headless, paged in with the pull-down until every message is loaded, then
// scrolled from the top to the bottom a screen at a time, each step drawn as a frame. Each size runs in a process of
// its own, so their peaks stay apart. For both it prints the process's peak and resident memory (VmHWM, VmRSS) and
// the heap the open chat holds after the scroll (in use then, less in use before the chat opened), and the ratios of
// the 1 000-message chat to the 20-message one.
//
//   build/release/bench/chat_memory_bench                   # both sizes, each in a child process
//   build/release/bench/chat_memory_bench --messages 1000   # one size, in this process
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/chat/ChatViewController.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/MessageReadManager.h"
#include "app/chat/TTInstantMessage.h"
#include "platform/base/Bitmap.h"
#include "platform/base/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/AttachmentFiles.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/Mailbox.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

// main either measures one size in this process and prints it as a line of key=value pairs, or
// starts this program once per size and reads those lines back into numbers. measure does the
// work: it fills a message store on disk, signs the client in, opens the chat, pages and scrolls
// it, and samples memory. The keys that line writes tie the two processes together, since main
// looks the same names up again. The heap baseline is read after sign-in and before the chat
// exists, so the chat's figure leaves out the app and the client.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kAppKey = "bench#chat";
constexpr const char* kAccount = "kvr_bench_member";
constexpr const char* kService = "9";
// Stored before the manual clock's start, a minute apart.
constexpr std::int64_t kFirstTimestamp = 1'700'000'000'000;

// Takes the line that starts with the key and a colon and reads the number behind it: strtol skips
// the padding and stops at the unit, so "VmHWM:   5120 kB" gives 5120. Gives -1 when the file
// cannot be read or has no such line.
long statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

std::size_t heapInUse() {
    ::malloc_trim(0);
    // uordblks covers blocks in use inside the heap; blocks that malloc maps on their own, as it
    // may for large bitmaps, are counted in hblkhd, so both are added.
    const auto info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A photo of its own for every picture message, as received pictures are: a gradient with a band where the index
// puts it.
std::shared_ptr<ui::Image> photo(int index) {
    auto bitmap = std::make_shared<base::Bitmap>(base::Bitmap::filled(640, 480, 0x000000FF));
    for (int y = 0; y < bitmap->height(); ++y) {
        for (int x = 0; x < bitmap->width(); ++x) {
            // The band is 40 pixels wide, repeats every 200 and moves with the index: for index 5
            // it covers x 15 to 54, 215 to 254, 415 to 454 and 615 to the edge. Indexes 200 apart
            // share the band's place but not the blue beside it: 5 gives 9, 205 gives 113.
            const bool band = (x + index * 37) % 200 < 40;
            const std::uint32_t red = static_cast<std::uint32_t>(x * 255 / 640);
            const std::uint32_t green = static_cast<std::uint32_t>(y * 255 / 480);
            const std::uint32_t blue = band ? 255u : static_cast<std::uint32_t>((index * 53) % 256);
            bitmap->setPixel(x, y, red << 24 | green << 16 | blue << 8 | 0xFF);
        }
    }
    return ui::Image::fromBitmap(std::move(bitmap));
}

const std::vector<std::string> kTexts = {
    "你好，请问这款镜框有现货吗？",
    "有的，亮黑色和玳瑁色都有现货，下单后 48 小时内发货。",
    "我的度数是左眼 -3.25，右眼 -3.50，散光 -0.75，可以配 1.60 的镜片吗？",
    "可以的。1.60 超薄防蓝光镜片适合这个度数，镜片会比 1.56 薄一些，戴起来也更轻。",
    "好的[):]",
    "请问验光单拍照上传就可以吗？还需要填写瞳距吗？如果不知道瞳距怎么办，可以到店里测量吗？",
};

// The conversation with the service account: texts both ways, a card every 20th message, a picture every 10th
// (from the other side, with its thumbnail fetched), a voice every 10th.
void fillStore(const fs::path& storeFile, const fs::path& attachments, int count) {
    std::optional<sdk::im::Error> migration;
    sdk::im::Error error;
    auto mailbox = sdk::im::Mailbox::open(storeFile, sdk::im::AttachmentFiles(attachments), {}, migration, error);
    if (!mailbox) {
        // Leaving with status 1 is how a child reports failure: runChild then returns no figures
        // and main stops.
        std::fprintf(stderr, "chat_memory_bench: cannot open the store: %s\n", error.description.c_str());
        std::exit(1);
    }
    // The mailbox was given an object of its own above; this one writes pictures into the same
    // directory.
    const sdk::im::AttachmentFiles files(attachments);
    const fs::path voice = attachments / "voice.amr";
    // One file serves all the voice messages, unlike the pictures. The temporary stream closes at
    // the end of this statement, so the file is complete before a message refers to it.
    std::ofstream(voice, std::ios::binary) << "#!AMR\n" << std::string(320, '\x3c');
    for (int i = 0; i < count; ++i) {
        sdk::im::Message message;
        message.messageId = "m" + std::to_string(i);
        const bool mine = i % 3 == 0;
        message.from = mine ? kAccount : kService;
        message.to = mine ? kService : kAccount;
        message.conversationChatter = kService;
        message.isOutgoing = mine;
        message.isRead = true;
        message.isReadAcked = true;
        message.deliveryState = sdk::im::DeliveryState::Delivered;
        message.timestamp = kFirstTimestamp + static_cast<std::int64_t>(i) * 60'000;
        // The three special cases cannot overlap, and both sizes hold the same mix: 20 messages
        // give 2 pictures, 2 voices, 1 card and 15 texts; 1 000 give 100, 100, 50 and 750.
        if (i % 10 == 5) {
            // Undoes the direction chosen above where it was outgoing: message 15 is a multiple of
            // 3 but has to come from the service.
            message.from = kService;
            message.to = kAccount;
            message.isOutgoing = false;
            auto body = files.writeImage(*photo(i), "image.jpg", {0.6});
            if (!body) {
                std::fprintf(stderr, "chat_memory_bench: cannot write a picture\n");
                std::exit(1);
            }
            body->image.remotePath = "https://chat.example.com/files/" + message.messageId + ".jpg";
            body->thumbnail.downloadStatus = sdk::im::AttachmentDownloadStatus::Succeeded;
            message.bodies.push_back(*body);
        } else if (i % 10 == 8) {
            sdk::im::VoiceBody body;
            body.audio.displayName = "audio";
            body.audio.localPath = voice.string();
            body.audio.remotePath = "https://chat.example.com/files/" + message.messageId + ".amr";
            body.audio.downloadStatus = sdk::im::AttachmentDownloadStatus::Succeeded;
            body.duration = 2 + i % 7;
            message.bodies.push_back(body);
            message.setExt({{"isPlayed", true}});
        } else if (i % 20 == 0) {
            message.bodies.push_back(sdk::im::TextBody{"客服图文混排消息"});
            message.setExt({{"msgtype",
                             {{"track",
                               {{"title", "Kelvora 客服"},
                                {"desc", "经典复古圆框光学镜架 " + std::to_string(i)},
                                {"price", "￥:128.0元"}}}}}});
        } else {
            message.bodies.push_back(sdk::im::TextBody{kTexts[static_cast<std::size_t>(i) % kTexts.size()]});
        }
        mailbox->add(std::move(message));
    }
}

class BareApp : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        window_ = ui::Window::create(ui::Screen::main().bounds());
        root = std::make_shared<ui::ViewController>();
        window_->setRootViewController(ui::NavigationController::create(root));
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }
    // Null until launch has finished; measure presents the chat from it.
    std::shared_ptr<ui::ViewController> root;

private:
    std::shared_ptr<ui::Window> window_;
};

// Sizes are in KiB. peakKb and residentKb cover the whole process, and are -1 if the status file
// lacks them; chatHeapKb is only the growth since the baseline.
struct Figures {
    int messages = 0;
    std::size_t rows = 0;
    std::size_t frames = 0;
    long peakKb = 0;
    long residentKb = 0;
    long chatHeapKb = 0;
};

// Meant for one call per process: VmHWM does not fall again, so a second call would still report
// the larger peak of the two.
Figures measure(int count) {
    testing::UiDriver::Options options;
    options.screenSize = {375, 667};
    options.screenScale = 2;
    testing::UiDriver driver(options);
    sdk::EventLog::shared().setWritesFile(false);

    auto& client = sdk::im::Client::shared();
    client.resetForTesting();
    client.registerSDKWithAppKey(kAppKey, "apns_pro");
    // The folder is the app key with an underscore for the '#', then the account; keep it in step
    // with kAppKey and kAccount.
    const fs::path account = driver.home().path() / "Library" / "IM" / "bench_chat" / kAccount;
    fs::create_directories(account);
    fillStore(account / "messages.sqlite", driver.home().path() / "Library" / "IM" / "bench_chat" / "files", count);

    auto app = std::dynamic_pointer_cast<BareApp>(driver.launch([] { return std::make_shared<BareApp>(); }));
    bool signedIn = false;
    // The callback writes to a local by reference, so the wait below must stay in the same scope.
    // A failed login leaves the flag false and ends in the exit.
    client.login(kAccount, "pw", [&](const auto& info, const auto&) { signedIn = info.has_value(); });
    driver.runUntil([&] { return signedIn; }, 10);
    if (!signedIn) {
        std::fprintf(stderr, "chat_memory_bench: the chat client did not sign in\n");
        std::exit(1);
    }
    driver.runUntilIdle();

    render::Renderer renderer;
    Figures figures;
    figures.messages = count;
    // Pending work is finished first, so that the picture shows its result. Callers drop the
    // returned picture at once, which keeps it out of the later heap reading.
    const auto frame = [&] {
        driver.runUntilIdle();
        auto picture = renderer.renderScreen(ui::Application::shared().windows(), ui::Screen::main().size(),
                                             ui::Screen::main().scale());
        ++figures.frames;
        return picture;
    };
    // Drawn before the baseline, so what the renderer keeps from its first frame is not charged to
    // the chat.
    frame();
    const std::size_t heapBefore = heapInUse();

    {
        auto chat = ChatViewController::initWithChatter(kService, false);
        app->root->presentViewController(ui::NavigationController::create(chat), false);
        const auto loaded = [&] { return chat->rows().messages().size(); };
        const auto total = static_cast<std::size_t>(count);
        // Waits for the first page, or for the whole conversation if that is shorter. Each turn
        // waits for the message queue before running the main loop, so work the queue has posted
        // there is done before the rows are counted.
        driver.runUntil([&] {
            chat->waitForMessageQueueForTesting();
            base::RunLoop::main().runUntilIdle();
            return loaded() >= std::min<std::size_t>(total, ChatViewController::kPageSize);
        });
        frame();
        // The pull-down at the top, page after page, until the first message is in.
        while (loaded() < total) {
            const std::size_t before = loaded();
            chat->tableView()->setContentOffset({0, 0}, false);
            chat->loadEarlierMessages();
            driver.runUntil([&] {
                chat->waitForMessageQueueForTesting();
                base::RunLoop::main().runUntilIdle();
                return loaded() > before;
            });
            // A page that brought nothing in ends the paging; otherwise this loop would not end.
            if (loaded() == before) break;
            frame();
        }
        // Top to bottom, a screen at a time.
        auto table = chat->tableView();
        const double page = table->bounds().height();
        for (double y = 0;; y += page) {
            // Worked out anew at each step, because the content height may change as rows come
            // into view. With a page of 600 and content of 1500 the offsets are 0, 600 and 900,
            // and the step at y = 1200 is the last. Content shorter than the screen gives 0 and a
            // single frame.
            const double bottom = std::max(0.0, table->contentSize().height - page);
            table->setContentOffset({0, std::min(y, bottom)}, false);
            frame();
            if (y >= bottom) break;
        }
        figures.rows = chat->rows().size();
        // Read while the chat is still open. heapInUse also trims the heap, so the resident size
        // below is taken after free memory went back to the system; the peak is not lowered by
        // that.
        figures.chatHeapKb = static_cast<long>((heapInUse() - heapBefore) / 1024);
        figures.peakKb = statusKilobytes("VmHWM");
        figures.residentKb = statusKilobytes("VmRSS");
        chat->back();
        driver.runUntilIdle();
    }
    client.resetForTesting();
    return figures;
}

std::string line(const Figures& f) {
    std::ostringstream out;
    out << "messages=" << f.messages << " rows=" << f.rows << " frames=" << f.frames << " peak_kb=" << f.peakKb
        << " resident_kb=" << f.residentKb << " chat_heap_kb=" << f.chatHeapKb;
    return out.str();
}

// Splits at whitespace, then at the first '=': "peak_kb=5120" becomes peak_kb with 5120. Words
// without '=' are passed over.
std::map<std::string, long> parse(const std::string& text) {
    std::map<std::string, long> values;
    std::istringstream in(text);
    for (std::string pair; in >> pair;) {
        const auto eq = pair.find('=');
        if (eq != std::string::npos) values[pair.substr(0, eq)] = std::strtol(pair.c_str() + eq + 1, nullptr, 10);
    }
    return values;
}

// Runs this program for one size and reads the figures it prints.
std::map<std::string, long> runChild(const char* self, int count) {
    // mkstemp writes the chosen name into this array, so it cannot be a string literal.
    char output[] = "/tmp/chat-memory-XXXXXX";
    const int fd = ::mkstemp(output);
    if (fd < 0) return {};
    ::close(fd);
    const std::string messages = std::to_string(count);
    std::vector<char*> argv = {const_cast<char*>(self), const_cast<char*>("--messages"),
                               const_cast<char*>(messages.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to the file; the child's error messages still reach the terminal.
    // mkstemp has already created the file, so no O_CREAT is needed.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_TRUNC, 0644);
    pid_t pid = 0;
    std::map<std::string, long> values;
    if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        // A child that failed or was killed leaves the map empty, which main takes as a failed
        // run.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) values = parse(text.str());
    }
    posix_spawn_file_actions_destroy(&actions);
    ::unlink(output);
    return values;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--messages") {
        // atoi gives 0 for text that is no number, so "abc" ends in the usage message just as -5
        // does.
        const int count = std::atoi(argv[2]);
        if (count <= 0) {
            std::fprintf(stderr, "usage: %s [--messages N]\n", argv[0]);
            return 2;
        }
        std::printf("%s\n", line(measure(count)).c_str());
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--messages N]\n", argv[0]);
        return 2;
    }
    // The link is followed in the new process while it still runs this program, so it finds the
    // same binary whatever argv[0] says. runChild waits for its child, so the sizes run one after
    // the other.
    const auto small = runChild("/proc/self/exe", 20);
    const auto large = runChild("/proc/self/exe", 1000);
    if (small.empty() || large.empty()) {
        std::fprintf(stderr, "chat_memory_bench: a measuring run failed\n");
        return 1;
    }
    std::printf("%-10s %8s %8s %14s %14s %16s\n", "messages", "rows", "frames", "peak (KiB)", "resident (KiB)",
                "chat heap (KiB)");
    for (const auto* figures : {&small, &large}) {
        std::printf("%-10ld %8ld %8ld %14ld %14ld %16ld\n", figures->at("messages"), figures->at("rows"),
                    figures->at("frames"), figures->at("peak_kb"), figures->at("resident_kb"),
                    figures->at("chat_heap_kb"));
    }
    const auto ratio = [&](const char* key) {
        // A small figure of zero or -1 gives a ratio of 0 instead of a meaningless division; 30720
        // against 10240 gives 3.00.
        return small.at(key) > 0 ? static_cast<double>(large.at(key)) / static_cast<double>(small.at(key)) : 0.0;
    };
    std::printf("1 000 / 20: peak %.2f×, resident %.2f×, chat heap %.2f×\n", ratio("peak_kb"), ratio("resident_kb"),
                ratio("chat_heap_kb"));
    return 0;
}
