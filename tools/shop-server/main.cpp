// kelvora-shop-server: the demo shop on 127.0.0.1, checking every POST's signature the way the shop's API server
// does, so the app and scripts can run against it locally.
//
//   kelvora-shop-server --port 8080 --fixtures tests/fixtures/demo
//
// The cart, the address book, the orders and payments are kept for the run in a small store (DemoStore) seeded
// from the folder's replies, so what the app adds, saves, orders and pays shows up in later replies. Any other
// "<folder>/<path below /api>.json" answers a request for that path, with "{{base}}" in it replaced by the
// server's own address; GET "/images/<name>" serves the picture "<folder>/images/<name>"; anything else gets a
// 404 envelope. A paid order ships and is delivered by the shop's clock, after the delays of --shipping-delays.

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Bundle.h"
#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoAfterSales.h"
#include "tools/shop-server/DemoChat.h"
#include "tools/shop-server/DemoGeocoder.h"
#include "tools/shop-server/DemoPhotoUploads.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoShipping.h"
#include "tools/shop-server/DemoShop.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/StaticFolder.h"
#include "KelvoraVersion.h"

namespace {

struct Arguments {
    int port = 8080;
    std::string fixtures;
    std::string key = KELVORA_SIGNING_KEY_VALUE;
    std::string regions; // empty: the app's own region tree (its resources' address.json)
    bool verify = true;
    bool chat = false;
    DemoShipping::Delays shipping = DemoShipping::kDefaultDelays;
};

// Where the delays come from when the command line names none.
constexpr const char* kShippingDelaysVariable = "KELVORA_SHOP_SHIPPING_DELAYS";

void printUsage(std::ostream& out) {
    out << "usage: kelvora-shop-server --fixtures <folder> [--port <number>] [--key <signing key>] [--no-verify]\n"
           "                           [--regions <region tree json>] [--chat] [--shipping-delays <ship>,<deliver>]\n"
           "  --port 0 picks a free port; the base URL is printed once the server listens.\n"
           "  --regions names the regions of saved addresses (default: address.json of the app's resources).\n"
           "  --chat also starts a chat server (prosody on loopback) with the shop's chat accounts and its service\n"
           "         agent, and prints \"chat <host> <port> <domain>\" once it is up.\n"
           "  --shipping-delays: seconds from a payment until its order ships, and from shipping until its parcel is\n"
           "         delivered (default 600,3000; 0,0 moves a paid order on at once). Without the option, the\n"
           "         environment variable KELVORA_SHOP_SHIPPING_DELAYS gives them the same way.\n"
           "  --version prints the program's version.\n";
}

std::optional<int> parsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int port = std::stoi(text);
    if (port > 65535) return std::nullopt;
    return port;
}

// The delays `text` gives, as `source` (the option or the environment variable) takes them; nothing, after printing
// why, when there is no text or it is not two numbers of seconds.
std::optional<DemoShipping::Delays> readShippingDelays(const std::string& source,
                                                       const std::optional<std::string>& text) {
    auto read = text ? DemoShipping::readDelays(*text) : std::nullopt;
    if (!read) std::cerr << "kelvora-shop-server: " << source << " needs two numbers of seconds, as 600,3000\n";
    return read;
}

// Nothing (after printing why) when the command line is unusable.
std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    bool haveFixtures = false;
    if (const char* delays = std::getenv(kShippingDelaysVariable); delays && *delays) {
        const auto read = readShippingDelays(kShippingDelaysVariable, std::string(delays));
        if (!read) return std::nullopt;
        arguments.shipping = *read;
    }
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (option == "--help" || option == "-h") {
            printUsage(std::cout);
            std::exit(EXIT_SUCCESS);
        } else if (option == "--version") {
            std::cout << "kelvora-shop-server " << kelvoraVersion() << std::endl;
            std::exit(EXIT_SUCCESS);
        } else if (option == "--port") {
            auto text = value();
            auto port = text ? parsePort(*text) : std::nullopt;
            if (!port) {
                std::cerr << "kelvora-shop-server: --port needs a number from 0 to 65535\n";
                return std::nullopt;
            }
            arguments.port = *port;
        } else if (option == "--fixtures") {
            auto folder = value();
            if (!folder) {
                std::cerr << "kelvora-shop-server: --fixtures needs a folder\n";
                return std::nullopt;
            }
            arguments.fixtures = *folder;
            haveFixtures = true;
        } else if (option == "--key") {
            auto key = value();
            if (!key || key->size() != 32) {
                std::cerr << "kelvora-shop-server: --key needs the 32-character signing key\n";
                return std::nullopt;
            }
            arguments.key = *key;
        } else if (option == "--regions") {
            auto file = value();
            if (!file) {
                std::cerr << "kelvora-shop-server: --regions needs a file\n";
                return std::nullopt;
            }
            arguments.regions = *file;
        } else if (option == "--shipping-delays") {
            const auto read = readShippingDelays("--shipping-delays", value());
            if (!read) return std::nullopt;
            arguments.shipping = *read;
        } else if (option == "--chat") {
            arguments.chat = true;
        } else if (option == "--no-verify") {
            arguments.verify = false;
        } else {
            std::cerr << "kelvora-shop-server: unknown option " << option << "\n";
            printUsage(std::cerr);
            return std::nullopt;
        }
    }
    if (!haveFixtures) {
        std::cerr << "kelvora-shop-server: --fixtures is required\n";
        printUsage(std::cerr);
        return std::nullopt;
    }
    return arguments;
}

// Lets the shop open as many files as it may: every connection waiting for its request holds a descriptor, and the
// server lets as many wait as its open files leave room for, while the usual soft limit is far below the hard one.
void raiseOpenFileLimit() {
    rlimit openFiles{};
    if (getrlimit(RLIMIT_NOFILE, &openFiles) != 0 || openFiles.rlim_cur >= openFiles.rlim_max) return;
    openFiles.rlim_cur = openFiles.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &openFiles) != 0) {
        std::cerr << "kelvora-shop-server: cannot raise the limit of open files\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    // A run takes photos of up to 10 MiB, read on several threads. Blocks that large come straight from the system
    // and go straight back once freed: by default glibc raises this threshold after the first one is freed, so later
    // bodies came from the threads' arenas, which keep what they free, and every run of uploads left the shop larger.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    auto arguments = parseArguments(argc, argv);
    if (!arguments) return 2;
    raiseOpenFileLimit();

    if (arguments->regions.empty()) {
        const auto regions = base::Bundle::main().pathForResource("address", "json");
        if (!regions) {
            std::cerr << "kelvora-shop-server: no region tree: the app's resources are not at "
                      << base::Bundle::main().resourcePath().string() << " (or give --regions)\n";
            return 1;
        }
        arguments->regions = regions->string();
    }

    std::error_code error;
    auto fixtures = std::filesystem::absolute(arguments->fixtures, error);
    if (error || !std::filesystem::is_directory(fixtures, error)) {
        std::cerr << "kelvora-shop-server: no such folder: " << arguments->fixtures << "\n";
        return 2;
    }

    // Block the stop signals before any thread starts, so every thread inherits the mask and only sigwait
    // below receives them.
    // A shell starts background jobs with SIGINT ignored, and an ignored signal never reaches sigwait.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DemoStore store;
    std::string storeError;
    if (!store.open(fixtures, arguments->regions, storeError)) {
        std::cerr << "kelvora-shop-server: " << storeError << "\n";
        return 1;
    }
    store.setShippingDelays(arguments->shipping);

    testing::ShopServer::Options options;
    options.fixtureRoot = fixtures.string();
    options.signingKey = arguments->key;
    options.port = arguments->port;
    // A run may last for days: requests are logged as they come, never kept.
    options.keptRequests = 0;
    testing::ShopServer server(options);
    server.setVerifySignatures(arguments->verify);
    DemoShop shop(server, store);
    shop.install();
    // The reviews, the after-sales service and the photo uploads they show, beside the shop's own routes.
    installDemoPhotoUploads(server, shop.profile());
    DemoReviews reviews(server, store, fixtures, shop.wallet());
    reviews.install();
    DemoAfterSales afterSales(server, store, fixtures);
    afterSales.install();
    // The map service that names the app's positions, at the server's root.
    DemoGeocoder::install(server);
    StaticFolder pictures("/images/", fixtures / "images");
    server.setFallback([&pictures](const testing::RecordedRequest& request) {
        return pictures.reply(request).value_or(testing::ShopServer::notFound());
    });

    std::mutex logMutex;
    server.setRequestObserver([&logMutex](const testing::RecordedRequest& request) {
        std::string verdict = request.signature ? testing::toString(*request.signature) : "not checked";
        std::lock_guard lock(logMutex);
        std::cout << request.method << " " << request.fullPath << "  signature " << verdict << std::endl;
    });

    if (!server.start()) {
        std::cerr << "kelvora-shop-server: cannot listen on 127.0.0.1:" << arguments->port << "\n";
        return 1;
    }
    std::cout << server.baseUrl() << std::endl;
    std::optional<DemoChat> chat;
    if (arguments->chat) {
        std::string chatError;
        chat.emplace(fixtures);
        // The greeting card's picture, drawn by kelvora-image-gen in the shape of the card's picture frame.
        if (chat->start(server.rootUrl() + "/images/chat_card.png", chatError)) {
            const auto where = chat->settings();
            std::cout << "chat " << where.host << " " << where.port << " " << where.domain << std::endl;
        } else {
            chat.reset();
            std::cerr << "kelvora-shop-server: " << chatError << std::endl;
            std::cout << "chat unavailable" << std::endl;
        }
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    std::cout << "stopping (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    server.stop();
    return 0;
}
