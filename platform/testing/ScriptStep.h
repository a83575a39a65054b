#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/Geometry.h"

namespace testing {

// One step of a UI script (see ScriptParser for the language): what to do, with its arguments already checked
// and converted, and where it was written.
struct ScriptStep {
    enum class Kind {
        Tap,        // tap TEXT
        TapAt,      // tap-at X Y
        Type,       // type TEXT
        Clear,      // clear
        Return,     // return
        Swipe,      // swipe left|right|up|down [TEXT]
        ScrollTo,   // scroll-to TEXT
        Wait,       // wait TEXT [SECONDS]
        WaitGone,   // wait-gone TEXT [SECONDS]
        Expect,     // expect TEXT
        ExpectNot,  // expect-not TEXT
        Sleep,      // sleep SECONDS
        Back,       // back
        Tab,        // tab N
        Alert,      // alert TEXT
        OpenUrl,    // open-url URL [SOURCE]
        Push,       // push JSON
        Partner,    // partner wechat|alipay ANSWER
        Screenshot, // screenshot PATH
        Record,     // record FILE [SECONDS]
        AddPhoto,   // add-photo PATH
        Dump,       // dump
        Quit,       // quit
    };
    enum class Direction { Left, Right, Up, Down };
    enum class PartnerApp { WeChat, Alipay };
    // How the simulated partner app answers: a payment (`Paid`, and for WeChat also a sign-in's `Ok`), a user
    // who backs out, a failure, a refused sign-in, or no partner app on the device at all.
    enum class PartnerAnswer { Ok, Paid, Cancelled, Failed, Denied, NotInstalled };

    Kind kind = Kind::Quit;
    int line = 0;       // 1-based line of the script
    std::string source; // the step as written, without its comment

    // tap, type, scroll-to, wait, wait-gone, expect, expect-not, alert: the text; swipe: the optional target text;
    // open-url: the URL; screenshot, add-photo: the path; record: the WAV file.
    std::string text;
    // open-url: the source application (empty when not given).
    std::string sourceApplication;
    // swipe: whether a target text was given.
    bool hasTarget = false;
    Direction direction = Direction::Left;
    // tap-at: the point in screen points.
    ui::Point point;
    // wait, wait-gone, sleep, record: seconds (wait and wait-gone use their default when not given, record the
    // file's length).
    std::optional<double> seconds;
    // tab: the tab's index.
    int index = 0;
    // push: the payload (a JSON object).
    std::shared_ptr<const base::Json> payload;
    PartnerApp partnerApp = PartnerApp::WeChat;
    PartnerAnswer partnerAnswer = PartnerAnswer::Ok;
};

} // namespace testing
