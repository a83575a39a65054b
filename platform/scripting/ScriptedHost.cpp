#include "platform/scripting/ScriptedHost.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "platform/base/LogLine.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/SystemUrlHandlers.h"
#include "platform/render/Host.h"
#include "platform/testing/ScreenDriver.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/ScriptRunner.h"

namespace scripting {

namespace {

// The runner's view of the desktop host: real time, the host's notion of settled, its renderer.
class HostEnvironment : public testing::ScriptRunner::Environment {
public:
    explicit HostEnvironment(render::Host& host) : host_(host) {}

    double now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    bool isSettled() override { return host_.isSettledNow(); }
    bool writeScreenshot(const std::filesystem::path& path) override { return host_.writeScreenshot(path); }

private:
    render::Host& host_;
};

} // namespace

int ScriptedHost::main(int argc, char** argv, const ui::Application::DelegateFactory& delegateFactory,
                       std::function<bool()> hasPendingWork) {
    auto parsed = render::HostOptions::parse(argc, argv);
    if (!parsed.options) return render::Host::refuseCommandLine(parsed.error);
    const render::HostOptions& options = *parsed.options;
    if (options.help) {
        std::cout << render::Host::help();
        return 0;
    }
    std::optional<testing::Script> script;
    if (options.scriptPath) {
        auto read = testing::ScriptParser::parseFile(*options.scriptPath);
        if (!read.script) {
            // The script reader's answer to the person who ran it, no log of the app: their file and line, whole.
            std::cerr << "kelvora: script " << read.message(options.scriptPath->string()) << "\n";
            return render::Host::kUsageErrorCode;
        }
        script = std::move(read.script);
    }

    // In a window the app hears the computer's microphone and plays on its speaker; headless runs keep the
    // simulated devices, so a run sounds the same everywhere.
    if (!options.headless) media::AudioDevices::openSystemDevices();
    // The phone's own part in what the app hands to the system: a number's call prompt, and a web page in the
    // computer's browser while there is a window (the log says what would have opened otherwise).
    media::SystemUrlHandlers::registerVisible(render::Host::openInBrowser);

    render::Host host(options);
    host.setPendingWorkProbe(std::move(hasPendingWork));
    if (!script) return host.run(delegateFactory);

    HostEnvironment environment(host);
    testing::ScreenDriver driver;
    testing::ScriptRunner::Options runnerOptions;
    runnerOptions.startSettleSeconds = options.settleTimeoutSeconds;
    testing::ScriptRunner runner(std::move(*script), environment, driver, std::cout, runnerOptions);
    const auto carryOutSteps = [&runner]() -> std::optional<int> {
        switch (runner.poll()) {
        case testing::ScriptRunner::State::Running: return std::nullopt;
        case testing::ScriptRunner::State::Passed: return 0;
        case testing::ScriptRunner::State::Failed: break;
        }
        // No log of the app: the script runner's answer to the person who ran the script, saying where (their file
        // and line), what and why, with the texts on screen as its `dump` step and screenshots show them. Put through
        // the log rule it would say none of these.
        std::cerr << "kelvora: script " << runner.failureReport() << std::flush;
        return 1;
    };
    // Between its looks the host sleeps: a script that sleeps or waits for a text until its time runs out wakes the
    // app only for what happens in it.
    host.setTurnHandler(carryOutSteps, [&runner]() -> std::optional<double> { return runner.secondsToNextLook(); });
    const int code = host.run(delegateFactory);
    if (runner.state() == testing::ScriptRunner::State::Running) {
        std::cerr << base::LogLine("kelvora: the app ended before its script did").str() << "\n";
        return code == 0 ? 1 : code;
    }
    return code;
}

} // namespace scripting
