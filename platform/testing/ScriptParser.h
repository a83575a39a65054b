#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/Script.h"

namespace testing {

struct ScriptParseResult;

// Reads UI scripts: one step per line, a step's name first, then its arguments separated by blanks.
//   - An argument holding blanks is written in double quotes; inside them \" stands for a quote and \\ for a
//     backslash (no other escapes). A word that does not start with a quote is taken as written, quotes and
//     backslashes included (so `push {"type":1}` needs no quoting).
//   - `#` at the start of a word starts a comment that runs to the end of the line (inside a word, as in a URL's
//     fragment, it is an ordinary character). Blank lines and comment lines are skipped.
//   - The file is UTF-8 (a leading byte-order mark and CR-LF line ends are accepted).
// Steps and their arguments (TEXT matches what is on screen exactly, blanks included):
//   tap TEXT · tap-at X Y · type TEXT · clear · return · swipe left|right|up|down [TEXT] · scroll-to TEXT ·
//   wait TEXT [SECONDS] · wait-gone TEXT [SECONDS] · expect TEXT · expect-not TEXT · sleep SECONDS · back ·
//   tab N · alert TEXT · open-url URL [SOURCE] · push JSON · partner wechat|alipay ANSWER · screenshot PATH ·
//   record FILE [SECONDS] · add-photo PATH · dump · quit
// WeChat answers ok, paid, cancelled, failed, denied or not-installed; Alipay paid, cancelled, failed or
// not-installed. Every problem is reported with its line; nothing of a script with a problem runs.
class ScriptParser {
public:
    // Longest script file read, so a wrong path (a device, a huge log) fails at once.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // Longest SECONDS a step may wait or sleep.
    static constexpr double kMaxSeconds = 3600;

    static ScriptParseResult parse(std::string_view text, std::string name = "script");
    static ScriptParseResult parseFile(const std::filesystem::path& path);

    // The words of one line after quoting and comments; nothing (and `error` set) when the quoting is broken.
    static std::optional<std::vector<std::string>> splitWords(std::string_view line, std::string& error);
};

struct ScriptParseResult {
    std::optional<Script> script; // nothing when the file could not be read or a line is wrong
    int errorLine = 0;            // the line of the problem; 0 when the file itself could not be read
    std::string error;            // what is wrong, for the user

    // "NAME:LINE: what is wrong" (or "NAME: what is wrong" without a line).
    std::string message(const std::string& name) const;
};

} // namespace testing
