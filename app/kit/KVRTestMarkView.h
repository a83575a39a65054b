#pragma once

#include <memory>
#include <string>

#include "platform/ui/Window.h"

class KVRTestMarkView;

// A thin red strip across the top of the screen, in a window of its own above alerts, marking a test build with
// its version, build number and build time.
class KVRTestMarkView : public ui::Window {
public:
    static constexpr double kHeight = 20;

    explicit KVRTestMarkView(const ui::Rect& frame) : ui::Window(frame) {}
    std::string typeName() const override { return "KVRTestMarkView"; }

    // The one mark, built (and made key and visible) on the first call.
    static std::shared_ptr<KVRTestMarkView> shareMark();
    // "测试版(V_<short version>)  Build(<build number>)  <build time>", the build time being the modification time
    // of the bundle's Info.plist as "yyyyMMdd HH:mm" ("" when it cannot be read).
    static std::string markText();

    void show() { setHidden(false); }
    void dismiss() { setHidden(true); }
    bool isShow() const { return !isHidden(); }

private:
    void build();
};
