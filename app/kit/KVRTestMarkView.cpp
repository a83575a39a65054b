#include "app/kit/KVRTestMarkView.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/Bundle.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

// Seconds since 1970 of the file's last change, if it can be read.
std::optional<double> modificationTime(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

} // namespace

std::shared_ptr<KVRTestMarkView> KVRTestMarkView::shareMark() {
    static std::once_flag built;
    static std::shared_ptr<KVRTestMarkView> mark;
    std::call_once(built, [] {
        mark = std::make_shared<KVRTestMarkView>(ui::Rect(0, 0, ui::Screen::main().size().width, kHeight));
        mark->build();
    });
    return mark;
}

std::string KVRTestMarkView::markText() {
    const auto& bundle = base::Bundle::main();
    const auto time = modificationTime(bundle.resourcePath() / "Info.plist");
    const std::string buildTime = time ? base::formatDate(*time, "yyyyMMdd HH:mm") : "";
    return "测试版(V_" + bundle.shortVersionString() + ")  Build(" + bundle.bundleVersion() + ")  " + buildTime;
}

void KVRTestMarkView::build() {
    setBackgroundColor(ui::Color::red().withAlpha(0.6));
    auto label = ui::Label::create(bounds());
    label->setFont(ui::Font::systemFont(10));
    label->setTextColor(ui::Color::white());
    label->setNumberOfLines(0);
    label->setText(markText());
    addSubview(label);
    setWindowLevel(kLevelAlert);
    makeKeyAndVisible();
}
