/*
 * Turns the text of a UI script into a list of steps, one per line, and stops at the first line it
 * cannot accept. A file is read whole and handed to the text parser, which takes each line through
 * the same stages: a check of its bytes, a split into words, then a lookup of the first word in a
 * syntax table that fixes how many arguments may follow. Only after that count is checked are the
 * arguments converted. The stages share one message string, filled by whichever of them fails, and
 * it ends up in the result beside the line number.
 */
#include "platform/testing/ScriptParser.h"
#include "platform/base/Utf16Text.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace testing {

namespace {

using Kind = ScriptStep::Kind;

// Other control characters need no handling here, because a line that holds one is refused before
// it is split.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<double> parseNumber(const std::string& text) {
    // An empty word has no digits to read, and a leading plus sign is refused, so "+5" is not a
    // number.
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be consumed: "1.5" passes, "1.5s" stops at the "s" and is refused.
    // from_chars also accepts "inf" and "nan", which the finite check turns away, so callers can
    // compare the result with their limits.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Each reader gives nothing and says why in `problem` when its argument is wrong.
std::optional<double> readSeconds(const std::string& text, std::string& problem) {
    const auto seconds = parseNumber(text);
    // Both ends of the range are allowed, so "0" is a valid time.
    if (!seconds || *seconds < 0 || *seconds > ScriptParser::kMaxSeconds) {
        std::ostringstream why;
        why << "SECONDS must be a number from 0 to " << ScriptParser::kMaxSeconds << ", not " << inQuotes(text);
        problem = why.str();
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> readCoordinate(const std::string& text, const char* name, std::string& problem) {
    const auto value = parseNumber(text);
    constexpr double kLargest = 100000;
    // Zero and the largest value are both accepted. The name passed in, X or Y, tells the reader
    // of the message which of the two arguments was wrong.
    if (!value || *value < 0 || *value > kLargest) {
        problem = std::string(name) + " must be a number of screen points (0 or more), not " + inQuotes(text);
        return std::nullopt;
    }
    return value;
}

std::optional<int> readTabIndex(const std::string& text, std::string& problem) {
    constexpr int kLargest = 99;
    int value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a plain whole number passes: "2" gives 2, "2.0" stops at the point and is refused,
    // "100" is over the limit, and a number too big for int comes back as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > kLargest) {
        problem = "N must be a tab's index (0, 1, 2 …), not " + inQuotes(text);
        return std::nullopt;
    }
    return value;
}

// RFC 3986: a letter, then letters, digits, "+", "-" or "." up to the ":".
bool hasScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // The cast matters: the character functions are undefined for negative values, which bytes of
    // non-ASCII text can be where char is signed.
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// How a step is written. The limits count the arguments after the step's name, both ends included,
// and the usage text is quoted when the count is wrong.
struct StepSyntax {
    Kind kind;
    const char* usage;
    std::size_t fewest;
    std::size_t most;
};

// A new step needs a row here and a case in readStep. The row's counts are what allow that case to
// index its words without checking, so the two must agree.
const std::map<std::string, StepSyntax, std::less<>>& stepSyntaxes() {
    // Built on the first call and kept, so separate calls return the same map. readStep depends on
    // this when it compares an iterator from one call with the end from another.
    static const std::map<std::string, StepSyntax, std::less<>> syntaxes = {
        {"tap", {Kind::Tap, "tap TEXT", 1, 1}},
        {"tap-at", {Kind::TapAt, "tap-at X Y", 2, 2}},
        {"type", {Kind::Type, "type TEXT", 1, 1}},
        {"clear", {Kind::Clear, "clear", 0, 0}},
        {"return", {Kind::Return, "return", 0, 0}},
        {"swipe", {Kind::Swipe, "swipe left|right|up|down [TEXT]", 1, 2}},
        {"scroll-to", {Kind::ScrollTo, "scroll-to TEXT", 1, 1}},
        {"wait", {Kind::Wait, "wait TEXT [SECONDS]", 1, 2}},
        {"wait-gone", {Kind::WaitGone, "wait-gone TEXT [SECONDS]", 1, 2}},
        {"expect", {Kind::Expect, "expect TEXT", 1, 1}},
        {"expect-not", {Kind::ExpectNot, "expect-not TEXT", 1, 1}},
        {"sleep", {Kind::Sleep, "sleep SECONDS", 1, 1}},
        {"back", {Kind::Back, "back", 0, 0}},
        {"tab", {Kind::Tab, "tab N", 1, 1}},
        {"alert", {Kind::Alert, "alert TEXT", 1, 1}},
        {"open-url", {Kind::OpenUrl, "open-url URL [SOURCE]", 1, 2}},
        {"push", {Kind::Push, "push JSON", 1, 1}},
        {"partner", {Kind::Partner, "partner wechat|alipay ANSWER", 2, 2}},
        {"screenshot", {Kind::Screenshot, "screenshot PATH", 1, 1}},
        {"record", {Kind::Record, "record FILE [SECONDS]", 1, 2}},
        {"add-photo", {Kind::AddPhoto, "add-photo PATH", 1, 1}},
        {"dump", {Kind::Dump, "dump", 0, 0}},
        {"quit", {Kind::Quit, "quit", 0, 0}},
    };
    return syntaxes;
}

std::optional<std::string> readText(const std::string& text, const char* what, std::string& problem) {
    // An empty argument can arrive here because a pair of quotes with nothing between them still
    // counts as a word.
    if (text.empty()) {
        problem = std::string(what) + " is empty";
        return std::nullopt;
    }
    return text;
}

// Each app has its own set of answers: "ok" and "denied" are accepted for wechat but not for
// alipay. The app is stored before the answer is checked, so on failure the step is half filled
// and the caller must drop it.
bool readPartner(ScriptStep& step, const std::string& app, const std::string& answer, std::string& problem) {
    using Answer = ScriptStep::PartnerAnswer;
    static const std::map<std::string, Answer, std::less<>> weChatAnswers = {
        {"ok", Answer::Ok},         {"paid", Answer::Paid},     {"cancelled", Answer::Cancelled},
        {"failed", Answer::Failed}, {"denied", Answer::Denied}, {"not-installed", Answer::NotInstalled},
    };
    static const std::map<std::string, Answer, std::less<>> alipayAnswers = {
        {"paid", Answer::Paid},
        {"cancelled", Answer::Cancelled},
        {"failed", Answer::Failed},
        {"not-installed", Answer::NotInstalled},
    };
    const std::map<std::string, Answer, std::less<>>* answers = nullptr;
    if (app == "wechat") {
        step.partnerApp = ScriptStep::PartnerApp::WeChat;
        answers = &weChatAnswers;
    } else if (app == "alipay") {
        step.partnerApp = ScriptStep::PartnerApp::Alipay;
        answers = &alipayAnswers;
    } else {
        problem = "the partner app is wechat or alipay, not " + inQuotes(app);
        return false;
    }
    auto found = answers->find(answer);
    if (found == answers->end()) {
        std::string choices;
        // The choices come from the map itself, in its sorted order, so the message follows when
        // an answer is added. For alipay it lists "cancelled, failed, not-installed, paid".
        for (const auto& [name, _] : *answers) choices += (choices.empty() ? "" : ", ") + name;
        problem = app + " answers " + choices + ", not " + inQuotes(answer);
        return false;
    }
    step.partnerAnswer = found->second;
    return true;
}

// The step of a line's words; nothing (and `problem` set) when the step or an argument is wrong.
std::optional<ScriptStep> readStep(const std::vector<std::string>& words, int line, std::string source,
                                   std::string& problem) {
    // There must be at least one word; parse skips lines without any before calling.
    const std::string& name = words.front();
    auto syntax = stepSyntaxes().find(name);
    if (syntax == stepSyntaxes().end()) {
        problem = "unknown step " + inQuotes(name);
        return std::nullopt;
    }
    const StepSyntax& s = syntax->second;
    // The step's own name is not an argument: "wait Done 5" has three words and a count of 2,
    // which makes words[1] and words[2] valid.
    const std::size_t count = words.size() - 1;
    if (count < s.fewest || count > s.most) {
        problem = "wrong number of arguments (" + std::to_string(count) + "); usage: " + s.usage;
        return std::nullopt;
    }
    ScriptStep step;
    step.kind = s.kind;
    step.line = line;
    step.source = std::move(source);
    // Reads word i into the step's text, and on failure leaves the text alone and sets the
    // problem.
    auto text = [&](std::size_t i, const char* what) {
        auto read = readText(words[i], what, problem);
        if (read) step.text = *read;
        return read.has_value();
    };
    bool ok = true;
    switch (s.kind) {
    case Kind::Tap:
    case Kind::ScrollTo:
    case Kind::Expect:
    case Kind::ExpectNot:
    case Kind::Alert: ok = text(1, "TEXT"); break;
    case Kind::Type: ok = text(1, "the text to type"); break;
    case Kind::Wait:
    case Kind::WaitGone:
        ok = text(1, "TEXT");
        // The time is optional. When it is left out, step.seconds is not touched, so whoever runs
        // the step can tell that none was given.
        if (ok && count == 2) ok = (step.seconds = readSeconds(words[2], problem)).has_value();
        break;
    case Kind::Sleep: ok = (step.seconds = readSeconds(words[1], problem)).has_value(); break;
    case Kind::TapAt: {
        const auto x = readCoordinate(words[1], "X", problem);
        // Y is read only after X succeeded, so the message names the first wrong argument.
        const auto y = x ? readCoordinate(words[2], "Y", problem) : std::nullopt;
        ok = x && y;
        if (ok) step.point = {*x, *y};
        break;
    }
    case Kind::Swipe: {
        static const std::map<std::string, ScriptStep::Direction, std::less<>> directions = {
            {"left", ScriptStep::Direction::Left},
            {"right", ScriptStep::Direction::Right},
            {"up", ScriptStep::Direction::Up},
            {"down", ScriptStep::Direction::Down},
        };
        auto direction = directions.find(words[1]);
        if (direction == directions.end()) {
            problem = "the direction is left, right, up or down, not " + inQuotes(words[1]);
            return std::nullopt;
        }
        step.direction = direction->second;
        // The target is optional, but one that is given must not be empty: a failed read clears
        // both flags and the step is refused.
        if (count == 2) ok = step.hasTarget = text(2, "TEXT");
        break;
    }
    case Kind::Tab: {
        const auto index = readTabIndex(words[1], problem);
        ok = index.has_value();
        if (ok) step.index = *index;
        break;
    }
    case Kind::OpenUrl:
        ok = text(1, "URL");
        // The text is already stored at this point, so the check reads it from the step.
        if (ok && !hasScheme(step.text)) {
            problem = inQuotes(step.text) + " is not a URL (it has no scheme)";
            ok = false;
        }
        if (ok && count == 2) step.sourceApplication = words[2];
        break;
    case Kind::Push: {
        auto payload = base::parseJson(words[1]);
        if (!payload) {
            problem = "the push payload is not valid JSON";
            return std::nullopt;
        }
        // Valid JSON such as [1,2] or 5 still fails here, since the payload must be an object.
        if (!payload->is_object()) {
            problem = "a push payload is a JSON object ({…})";
            return std::nullopt;
        }
        // Copies of the step share this one parsed object, which is const and so cannot be altered
        // through any of them.
        step.payload = std::make_shared<const base::Json>(std::move(*payload));
        break;
    }
    case Kind::Partner: ok = readPartner(step, words[1], words[2], problem); break;
    case Kind::Screenshot:
    case Kind::AddPhoto: ok = text(1, "PATH"); break;
    case Kind::Record:
        ok = text(1, "FILE");
        if (ok && count == 2) ok = (step.seconds = readSeconds(words[2], problem)).has_value();
        break;
    case Kind::Clear:
    case Kind::Return:
    case Kind::Back:
    case Kind::Dump:
    case Kind::Quit: break;
    }
    // Whichever reader failed has already set the problem.
    if (!ok) return std::nullopt;
    return step;
}

// The line without its comment and outer blanks, as shown in messages.
std::string sourceOf(std::string_view line) {
    bool inQuotes = false;
    bool atWordStart = true;
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // quoted part. In tap "a \" # b" # c the first # is therefore kept and the second
            // starts the comment.
            if (c == '\\' && i + 1 < line.size()) ++i;
            else if (c == '"') inQuotes = false;
            continue;
        }
        if (c == '#' && atWordStart) {
            end = i;
            break;
        }
        if (c == '"') inQuotes = true;
        // A # begins a comment only at the start of the line or after a blank, so "tap a#b # note"
        // is shown as "tap a#b".
        atWordStart = isBlank(c);
    }
    std::string_view kept = line.substr(0, end);
    while (!kept.empty() && isBlank(kept.front())) kept.remove_prefix(1);
    while (!kept.empty() && isBlank(kept.back())) kept.remove_suffix(1);
    return std::string(kept);
}

// What makes a line unreadable before it is split into words; empty when nothing does.
std::string lineProblem(std::string_view line) {
    // Once the encoding is known to be valid, the loop needs to look only for ASCII control
    // characters; bytes from 0x80 up belong to longer characters and pass.
    if (!base::isValidUtf8(line)) return "the line is not valid UTF-8";
    for (const char c : line) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        // Tab is allowed because it separates words. A carriage return inside the line is refused;
        // parse has already removed one at its end.
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return "the line holds a control character";
    }
    return {};
}

} // namespace

// Each turn of the outer loop reads one word, quoted or bare. A blank line or one with just a
// comment gives an empty list, which is a success; nothing is returned only when a quoted word is
// malformed, and then the error is set.
std::optional<std::vector<std::string>> ScriptParser::splitWords(std::string_view line, std::string& error) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        // The # is tested only where a word would begin, so "a#b" stays one word, and quotes allow
        // a word that starts with #.
        if (i >= line.size() || line[i] == '#') return words;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word += c;
                    continue;
                }
                // A backslash as the last character leaves the quote open, and that is what gets
                // reported.
                if (i >= line.size()) break;
                const char escaped = line[i++];
                if (escaped != '"' && escaped != '\\') {
                    error = std::string("unknown escape \\") + escaped + " in quotes (only \\\" and \\\\ are escapes)";
                    return std::nullopt;
                }
                word += escaped;
            }
            if (!closed) {
                error = "a quote is not closed";
                return std::nullopt;
            }
            // Text directly after a closing quote, as in "Log"in, is refused rather than joined to
            // the word or split off as another.
            if (i < line.size() && !isBlank(line[i])) {
                error = "a closing quote must be followed by a blank or the end of the line";
                return std::nullopt;
            }
        } else {
            // Quotes inside a word are its own characters, so JSON without blanks needs no quoting.
            while (i < line.size() && !isBlank(line[i])) word += line[i++];
        }
        // An empty quoted word is kept, so it counts as an argument and the step's reader can
        // report it.
        words.push_back(std::move(word));
    }
}

// Steps gather in a local script that is moved into the result only at the end. A wrong line
// therefore yields its number and message without the steps before it.
ScriptParseResult ScriptParser::parse(std::string_view text, std::string name) {
    ScriptParseResult result;
    Script script;
    script.name = std::move(name);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first word, and that step would be unknown.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    int lineNumber = 0;
    std::size_t start = 0;
    // A final line break does not start another line, and a last line without one is still read:
    // "a\nbc" gives "a", then "bc" with start at 5, past the size of 4.
    while (start < text.size()) {
        // Blank and comment lines are counted too, so the number matches what an editor shows.
        ++lineNumber;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Accepts files with CRLF line ends, whose carriage return would otherwise be refused as a
        // control character.
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::string problem = lineProblem(line);
        std::optional<std::vector<std::string>> words;
        // A failure at any stage leaves the later optionals empty, so the single check on the step
        // below catches them all.
        if (problem.empty()) words = splitWords(line, problem);
        if (words && words->empty()) continue;
        std::optional<ScriptStep> step;
        if (words) step = readStep(*words, lineNumber, sourceOf(line), problem);
        if (!step) {
            result.errorLine = lineNumber;
            result.error = problem;
            return result;
        }
        script.steps.push_back(std::move(*step));
    }
    result.script = std::move(script);
    return result;
}

// The messages set here have no subject, because message() puts the name in front, as in "a.txt:
// is a folder, not a script". No line number is set, since the trouble lies with the file as a
// whole.
ScriptParseResult ScriptParser::parseFile(const std::filesystem::path& path) {
    ScriptParseResult result;
    std::error_code error;
    // Checked first because some platforms let a folder be opened like a file. With the error code
    // argument a missing path does not throw; it gives false and is reported by the open below.
    if (std::filesystem::is_directory(path, error)) {
        result.error = "is a folder, not a script";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "cannot be read (missing or not permitted)";
        return result;
    }
    std::string text;
    char buffer[16384];
    // The last, partly filled read fails as a stream operation but still delivers bytes, hence the
    // gcount test. A file of 20000 bytes comes as 16384, then 3616, then nothing.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Testing after each block stops a huge file early, with at most one buffer held beyond
        // the limit. A file of exactly the limit passes.
        if (text.size() > kMaxFileBytes) {
            result.error = "is larger than " + std::to_string(kMaxFileBytes) + " bytes; not a script";
            return result;
        }
    }
    // Reaching the end also sets the stream's fail state, so bad() is what tells a real read error
    // from a normal finish.
    if (in.bad()) {
        result.error = "could not be read to the end";
        return result;
    }
    return parse(text, path.string());
}

std::string ScriptParseResult::message(const std::string& name) const {
    // Lines are numbered from 1, so a positive number means a particular line was wrong, giving
    // for example "a.txt:3: a quote is not closed".
    if (errorLine > 0) return name + ":" + std::to_string(errorLine) + ": " + error;
    return name + ": " + error;
}

} // namespace testing
