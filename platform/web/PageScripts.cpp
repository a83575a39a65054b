#include "platform/web/PageScripts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include <unicode/utf8.h>

#include "platform/base/HexDigits.h"

namespace web {

namespace {

enum class TokenKind { Name, String, Punct, Other };

struct ScriptToken {
    TokenKind kind = TokenKind::Other;
    // As written (a string with its quotes).
    std::string_view text;
    // A string literal's value, when its escapes can be decoded; a name written with escapes, decoded.
    std::optional<std::string> value;
    // A line break (or a comment holding one) comes before it.
    bool afterLineBreak = false;
};

bool isName(const std::optional<ScriptToken>& token, std::string_view name) {
    return token && token->kind == TokenKind::Name && token->text == name;
}

// A name as the script means it (escapes decoded): keywords never hold escapes, names may.
std::string_view nameOf(const ScriptToken& token) { return token.value ? std::string_view(*token.value) : token.text; }

bool isPunct(const std::optional<ScriptToken>& token, std::string_view punct) {
    return token && token->kind == TokenKind::Punct && token->text == punct;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void appendUtf8(std::string& text, std::uint32_t code) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(code));
    text.append(bytes, static_cast<std::size_t>(length));
}

// The code unit or code point of a "\u" escape at `at` (just after the "u"): "XXXX" or "{X…}"; moves `at` past it.
std::optional<std::uint32_t> unicodeEscape(std::string_view text, std::size_t& at) {
    std::uint32_t code = 0;
    if (at < text.size() && text[at] == '{') {
        std::size_t digits = 0;
        for (++at; at < text.size() && text[at] != '}'; ++at, ++digits) {
            const int digit = base::hexDigitValue(text[at]);
            if (digit < 0 || digits >= 6) return std::nullopt;
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        if (at >= text.size() || digits == 0 || code > 0x10FFFF) return std::nullopt;
        ++at;
        return code;
    }
    for (int i = 0; i < 4; ++i, ++at) {
        const int digit = at < text.size() ? base::hexDigitValue(text[at]) : -1;
        if (digit < 0) return std::nullopt;
        code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return code;
}

// A line terminator at `at`: its length in bytes ("\r\n" counts as one), else 0.
std::size_t lineTerminatorAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\n') return 1;
    if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    // U+2028 and U+2029.
    if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") return 3;
    return 0;
}

// Other white space at `at` (ASCII blanks and the Unicode spaces scripts allow): its length in bytes, else 0.
std::size_t blankAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return 1;
    static constexpr std::array<std::string_view, 6> kSpaces = {"\xC2\xA0", "\xEF\xBB\xBF", "\xE1\x9A\x80",
                                                                "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (const auto space : kSpaces) {
        if (text.substr(at, space.size()) == space) return space.size();
    }
    // U+2000 to U+200A.
    if (text.substr(at, 2) == "\xE2\x80" && at + 2 < text.size() && static_cast<unsigned char>(text[at + 2]) >= 0x80 &&
        static_cast<unsigned char>(text[at + 2]) <= 0x8A) {
        return 3;
    }
    return 0;
}

// The value of a string literal's text between its quotes; nothing when an escape cannot be decoded into text (an
// octal escape, a lone surrogate).
std::optional<std::string> stringValue(std::string_view body) {
    std::string value;
    std::size_t at = 0;
    while (at < body.size()) {
        if (body[at] != '\\') {
            value += body[at++];
            continue;
        }
        ++at;
        if (at >= body.size()) return std::nullopt;
        if (const std::size_t line = lineTerminatorAt(body, at)) {
            at += line;
            continue;
        }
        const char c = body[at++];
        switch (c) {
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'v': value += '\v'; break;
        case '0':
            if (at < body.size() && base::isAsciiDigit(body[at])) return std::nullopt;
            value += '\0';
            break;
        case 'x': {
            const int high = at < body.size() ? base::hexDigitValue(body[at]) : -1;
            const int low = at + 1 < body.size() ? base::hexDigitValue(body[at + 1]) : -1;
            if (high < 0 || low < 0) return std::nullopt;
            appendUtf8(value, static_cast<std::uint32_t>(high * 16 + low));
            at += 2;
            break;
        }
        case 'u': {
            auto code = unicodeEscape(body, at);
            if (!code) return std::nullopt;
            if (*code >= 0xD800 && *code <= 0xDBFF) {
                // A surrogate pair is two escapes.
                if (body.substr(at, 2) != "\\u") return std::nullopt;
                at += 2;
                const auto low = unicodeEscape(body, at);
                if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            } else if (*code >= 0xDC00 && *code <= 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(value, *code);
            break;
        }
        default:
            if (base::isAsciiDigit(c)) return std::nullopt;
            // Any other character stands for itself.
            value += c;
        }
    }
    return value;
}

// Reads JavaScript source into tokens as far as telling names, string literals and brackets apart needs: white
// space, comments (the HTML-like ones scripts allow too), strings, template literals with their substitutions,
// regular expression literals and numbers are recognised, everything else is punctuation. Linear in the text.
class ScriptLexer {
public:
    explicit ScriptLexer(std::string_view source) : source_(source) {}

    // The next token; nothing at the end of the text, and nothing (with `broken()` set) where it cannot be read.
    std::optional<ScriptToken> next() {
        const std::size_t lineBreaksBefore = lineBreaks_;
        if (broken_ || !skipBlanks()) return std::nullopt;
        if (pos_ >= source_.size()) {
            // A template whose substitution is still open at the end never closed.
            if (std::find(braces_.begin(), braces_.end(), true) != braces_.end()) broken_ = true;
            return std::nullopt;
        }
        const std::size_t start = pos_;
        const char c = source_[pos_];
        std::optional<ScriptToken> token;
        if (isNameStart(c)) token = name();
        else if (base::isAsciiDigit(c) || (c == '.' && pos_ + 1 < source_.size() && base::isAsciiDigit(source_[pos_ + 1]))) token = number();
        else if (c == '\'' || c == '"') token = string(c);
        else if (c == '`') token = templateFrom(pos_ + 1, start);
        else if (c == '}' && !braces_.empty() && braces_.back()) {
            // The end of a template's substitution: the template goes on.
            braces_.pop_back();
            token = templateFrom(pos_ + 1, start);
        } else if (c == '/' && regexMayStart()) token = regex();
        else token = punct();
        if (!token) {
            broken_ = true;
            return std::nullopt;
        }
        lineStart_ = false;
        token->afterLineBreak = lineBreaks_ != lineBreaksBefore;
        previous_ = ScriptToken{token->kind, token->text, std::nullopt, false};
        return token;
    }

    bool broken() const { return broken_; }

private:
    static bool isNameStart(char c) {
        return isAsciiLetter(c) || c == '_' || c == '$' || c == '\\' || static_cast<unsigned char>(c) >= 0x80;
    }

    // Moves past white space and comments; false when a comment does not end.
    bool skipBlanks() {
        while (pos_ < source_.size()) {
            if (const std::size_t line = lineTerminatorAt(source_, pos_)) {
                pos_ += line;
                lineStart_ = true;
                ++lineBreaks_;
            } else if (const std::size_t blank = blankAt(source_, pos_)) {
                pos_ += blank;
            } else if (source_.substr(pos_, 2) == "//" || source_.substr(pos_, 4) == "<!--" ||
                       (lineStart_ && source_.substr(pos_, 3) == "-->")) {
                while (pos_ < source_.size() && !lineTerminatorAt(source_, pos_)) ++pos_;
            } else if (source_.substr(pos_, 2) == "/*") {
                const std::size_t end = source_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) {
                    broken_ = true;
                    return false;
                }
                const std::string_view comment = source_.substr(pos_, end - pos_);
                if (comment.find_first_of("\r\n") != std::string_view::npos ||
                    comment.find("\xE2\x80\xA8") != std::string_view::npos ||
                    comment.find("\xE2\x80\xA9") != std::string_view::npos) {
                    lineStart_ = true;
                    ++lineBreaks_;
                }
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<ScriptToken> name() {
        const std::size_t start = pos_;
        // The name with its escapes decoded, once it has one.
        std::optional<std::string> decoded;
        while (pos_ < source_.size()) {
            const char c = source_[pos_];
            if (c == '\\') {
                if (source_.substr(pos_, 2) != "\\u") return std::nullopt;
                if (!decoded) decoded = std::string(source_.substr(start, pos_ - start));
                pos_ += 2;
                const auto code = unicodeEscape(source_, pos_);
                if (!code || (*code >= 0xD800 && *code <= 0xDFFF)) return std::nullopt;
                appendUtf8(*decoded, *code);
                continue;
            }
            const bool part = static_cast<unsigned char>(c) >= 0x80
                                  ? !blankAt(source_, pos_) && !lineTerminatorAt(source_, pos_)
                                  : isAsciiLetter(c) || base::isAsciiDigit(c) || c == '_' || c == '$';
            if (!part) break;
            if (decoded) *decoded += c;
            ++pos_;
        }
        return ScriptToken{TokenKind::Name, source_.substr(start, pos_ - start), std::move(decoded), false};
    }

    std::optional<ScriptToken> number() {
        const std::size_t start = pos_;
        while (pos_ < source_.size()) {
            const char c = source_[pos_];
            const char before = source_[pos_ - (pos_ > start ? 1 : 0)];
            const bool exponentSign = (c == '+' || c == '-') && pos_ > start && (before == 'e' || before == 'E') &&
                                      !(source_.substr(start, 2) == "0x" || source_.substr(start, 2) == "0X");
            if (isAsciiLetter(c) || base::isAsciiDigit(c) || c == '_' || c == '.' || exponentSign) ++pos_;
            else break;
        }
        return ScriptToken{TokenKind::Other, source_.substr(start, pos_ - start), std::nullopt, false};
    }

    std::optional<ScriptToken> string(char quote) {
        const std::size_t start = pos_++;
        while (pos_ < source_.size() && source_[pos_] != quote) {
            if (source_[pos_] == '\\') {
                ++pos_;
                if (const std::size_t line = lineTerminatorAt(source_, pos_)) pos_ += line;
                else ++pos_;
            } else if (source_[pos_] == '\n' || source_[pos_] == '\r') {
                return std::nullopt;
            } else {
                ++pos_;
            }
        }
        if (pos_ >= source_.size()) return std::nullopt;
        ++pos_;
        const std::string_view text = source_.substr(start, pos_ - start);
        return ScriptToken{TokenKind::String, text, stringValue(text.substr(1, text.size() - 2)), false};
    }

    // A template's text from `from` up to its closing "`" or to a substitution's "${" (which then stays open).
    std::optional<ScriptToken> templateFrom(std::size_t from, std::size_t start) {
        pos_ = from;
        while (pos_ < source_.size()) {
            const char c = source_[pos_];
            if (c == '\\') {
                pos_ += 2;
            } else if (c == '`') {
                ++pos_;
                return ScriptToken{TokenKind::Other, source_.substr(start, pos_ - start), std::nullopt, false};
            } else if (source_.substr(pos_, 2) == "${") {
                pos_ += 2;
                braces_.push_back(true);
                return ScriptToken{TokenKind::Other, source_.substr(start, pos_ - start), std::nullopt, false};
            } else {
                ++pos_;
            }
        }
        return std::nullopt;
    }

    // Whether a "/" here starts a regular expression rather than a division: what comes before it decides.
    bool regexMayStart() const {
        if (!previous_) return true;
        switch (previous_->kind) {
        case TokenKind::Name: {
            static const std::set<std::string_view> kBeforeExpression = {
                "return", "typeof", "instanceof", "in",   "of",   "new",   "delete",
                "void",   "throw",  "case",       "do",   "else", "yield", "await"};
            return kBeforeExpression.count(previous_->text) > 0;
        }
        case TokenKind::String:
        case TokenKind::Other: return false;
        case TokenKind::Punct: return previous_->text != ")" && previous_->text != "]";
        }
        return true;
    }

    std::optional<ScriptToken> regex() {
        const std::size_t start = pos_++;
        bool inClass = false;
        while (true) {
            if (pos_ >= source_.size() || lineTerminatorAt(source_, pos_)) return std::nullopt;
            const char c = source_[pos_];
            if (c == '\\') {
                ++pos_;
                if (pos_ >= source_.size() || lineTerminatorAt(source_, pos_)) return std::nullopt;
            } else if (c == '[') {
                inClass = true;
            } else if (c == ']') {
                inClass = false;
            } else if (c == '/' && !inClass) {
                break;
            }
            ++pos_;
        }
        ++pos_;
        while (pos_ < source_.size() && (isAsciiLetter(source_[pos_]) || base::isAsciiDigit(source_[pos_]))) ++pos_;
        return ScriptToken{TokenKind::Other, source_.substr(start, pos_ - start), std::nullopt, false};
    }

    std::optional<ScriptToken> punct() {
        // Longest first.
        static constexpr std::array<std::string_view, 33> kLong = {
            ">>>=", "...", "===", "!==", "**=", "<<=", ">>=", ">>>", "&&=", "||=", "?\?=", "=>",
            "==",   "!=",  "<=",  ">=",  "&&",  "||",  "??",  "?.",  "++",  "--",  "+=",  "-=",
            "*=",   "/=",  "%=",  "&=",  "|=",  "^=",  "**",  "<<",  ">>"};
        std::size_t length = 1;
        const char first = source_[pos_];
        for (const auto punct : kLong) {
            if (punct[0] == first && source_.substr(pos_, punct.size()) == punct) {
                length = punct.size();
                break;
            }
        }
        const char c = source_[pos_];
        if (c == '{') braces_.push_back(false);
        else if (c == '}' && !braces_.empty()) braces_.pop_back();
        const std::string_view text = source_.substr(pos_, length);
        pos_ += length;
        return ScriptToken{TokenKind::Punct, text, std::nullopt, false};
    }

    std::string_view source_;
    std::size_t pos_ = 0;
    bool broken_ = false;
    // Nothing but blanks and comments since the last line break (where "-->" begins a comment).
    bool lineStart_ = true;
    std::size_t lineBreaks_ = 0;
    std::optional<ScriptToken> previous_;
    // Every open "{" and template substitution, innermost last: whether it is a substitution.
    std::vector<bool> braces_;
};

bool opens(const ScriptToken& token) {
    return token.kind == TokenKind::Punct && (token.text == "(" || token.text == "[" || token.text == "{");
}

bool closes(const ScriptToken& token) {
    return token.kind == TokenKind::Punct && (token.text == ")" || token.text == "]" || token.text == "}");
}

// Whether a "function" keyword with `previous` before it starts a statement, so that it declares a function rather
// than make one in an expression: at the start, after a statement's end, or after a line break that ends the
// statement before it (the previous token cannot go on into a function).
bool startsStatement(const std::optional<ScriptToken>& previous, const ScriptToken& keyword) {
    if (!previous || isPunct(previous, ";") || isPunct(previous, "}")) return true;
    if (!keyword.afterLineBreak) return false;
    switch (previous->kind) {
    case TokenKind::String:
    case TokenKind::Other: return true;
    case TokenKind::Punct:
        return previous->text == ")" || previous->text == "]" || previous->text == "++" || previous->text == "--";
    case TokenKind::Name: {
        static const std::set<std::string_view> kBeforeOperand = {"typeof", "instanceof", "in",   "of",   "new",
                                                                  "delete", "void",       "case", "yield", "await",
                                                                  "async",  "extends",    "export", "default"};
        return kBeforeOperand.count(previous->text) == 0;
    }
    }
    return false;
}

bool assigns(const ScriptToken& token) {
    static const std::set<std::string_view> kAssignments = {"=",   "+=",  "-=",  "*=",  "/=",   "%=",  "**=",
                                                             "<<=", ">>=", ">>>=", "&=", "|=",  "^=",  "&&=",
                                                             "||=", "?\?="};
    return token.kind == TokenKind::Punct && kAssignments.count(token.text) > 0;
}

// The address a function body navigates to when the whole body is one navigation to a literal address:
// `[window.|document.]location[.href] = "…"` or `[window.|document.]location.assign("…")` / `.replace("…")`.
std::optional<std::string> navigationIn(const std::vector<ScriptToken>& body) {
    std::size_t first = 0, end = body.size();
    while (first < end && isPunct(body[first], ";")) ++first;
    while (end > first && isPunct(body[end - 1], ";")) --end;
    const std::vector<ScriptToken> statement(body.begin() + static_cast<std::ptrdiff_t>(first),
                                             body.begin() + static_cast<std::ptrdiff_t>(end));
    std::size_t at = 0;
    const auto take = [&](TokenKind kind, std::string_view text) {
        if (at >= statement.size() || statement[at].kind != kind || statement[at].text != text) return false;
        ++at;
        return true;
    };
    if ((statement.size() > 1 && (isName(statement[0], "window") || isName(statement[0], "document")) &&
         isPunct(statement[1], "."))) {
        at = 2;
    }
    if (!take(TokenKind::Name, "location")) return std::nullopt;
    bool call = false;
    if (take(TokenKind::Punct, ".")) {
        if (take(TokenKind::Name, "assign") || take(TokenKind::Name, "replace")) {
            if (!take(TokenKind::Punct, "(")) return std::nullopt;
            call = true;
        } else if (!take(TokenKind::Name, "href") || !take(TokenKind::Punct, "=")) {
            return std::nullopt;
        }
    } else if (!take(TokenKind::Punct, "=")) {
        return std::nullopt;
    }
    if (at >= statement.size() || statement[at].kind != TokenKind::String || !statement[at].value) return std::nullopt;
    std::string address = *statement[at++].value;
    if (call && !take(TokenKind::Punct, ")")) return std::nullopt;
    if (at != statement.size()) return std::nullopt;
    return address;
}

struct Declaration {
    std::string name;
    // The address its body navigates to; nothing when it does anything else.
    std::optional<std::string> address;
};

constexpr std::size_t kLongestNavigation = PageScripts::kLongestNavigation;

// The global function declarations of one script, in order; nothing when the script cannot be read.
std::optional<std::vector<Declaration>> declarationsOf(std::string_view script) {
    enum class Step { Scan, Name, BeforeParameters, Parameters, BeforeBody, Body };
    ScriptLexer lexer(script);
    std::vector<Declaration> found;
    Step step = Step::Scan;
    Declaration current;
    // Plain: no async or generator function, and parameters that are names only.
    bool plain = true;
    std::vector<ScriptToken> body;
    std::optional<ScriptToken> previous;
    long depth = 0;
    while (auto token = lexer.next()) {
        // The brackets' depth around the token (a bracket counts as outside itself).
        if (closes(*token) && --depth < 0) return std::nullopt;
        const long level = depth;
        if (opens(*token)) ++depth;
        switch (step) {
        case Step::Scan:
            if (level == 0 && isName(token, "function") &&
                (startsStatement(previous, *token) || isName(previous, "async"))) {
                current = {};
                plain = !isName(previous, "async");
                step = Step::Name;
            }
            break;
        case Step::Name:
            if (isPunct(token, "*")) {
                plain = false;
            } else if (token->kind == TokenKind::Name) {
                current.name = std::string(nameOf(*token));
                step = Step::BeforeParameters;
            } else {
                step = Step::Scan;
            }
            break;
        case Step::BeforeParameters: step = isPunct(token, "(") ? Step::Parameters : Step::Scan; break;
        case Step::Parameters:
            if (level == 0 && isPunct(token, ")")) step = Step::BeforeBody;
            else if (token->kind != TokenKind::Name && !isPunct(token, ",")) plain = false;
            break;
        case Step::BeforeBody:
            body.clear();
            step = isPunct(token, "{") ? Step::Body : Step::Scan;
            break;
        case Step::Body:
            if (level == 0 && isPunct(token, "}")) {
                const bool navigates = plain && body.size() <= kLongestNavigation;
                found.push_back({std::move(current.name), navigates ? navigationIn(body) : std::nullopt});
                step = Step::Scan;
            } else if (body.size() <= kLongestNavigation) {
                body.push_back(*token);
            }
            break;
        }
        previous = std::move(token);
    }
    if (lexer.broken() || depth != 0 || step != Step::Scan) return std::nullopt;
    return found;
}

// Whether a script gives `name` a value another way than the declarations read: an assignment, or a var, let, const
// or class of that name.
bool reassigns(std::string_view script, std::string_view name) {
    ScriptLexer lexer(script);
    std::optional<ScriptToken> previous;
    while (auto token = lexer.next()) {
        if (previous && previous->kind == TokenKind::Name && assigns(*token) && nameOf(*previous) == name) return true;
        if (token->kind == TokenKind::Name && nameOf(*token) == name &&
            (isName(previous, "var") || isName(previous, "let") || isName(previous, "const") ||
             isName(previous, "class"))) {
            return true;
        }
        previous = std::move(token);
    }
    return false;
}

// Whether a script may declare or change `name`: it holds the name, or an escape that may spell it.
bool mayName(std::string_view script, std::string_view name) {
    return script.find(name) != std::string_view::npos || script.find("\\u") != std::string_view::npos;
}

// The name of the function `script` calls when the whole script is a call without arguments ("go();").
std::optional<std::string> calledName(std::string_view script) {
    ScriptLexer lexer(script);
    const auto name = lexer.next();
    if (!name || name->kind != TokenKind::Name || !isPunct(lexer.next(), "(") || !isPunct(lexer.next(), ")")) {
        return std::nullopt;
    }
    std::optional<ScriptToken> rest;
    while ((rest = lexer.next()) && isPunct(rest, ";")) {
    }
    if (rest || lexer.broken()) return std::nullopt;
    return std::string(nameOf(*name));
}

} // namespace

PageScripts PageScripts::of(std::vector<std::string> scripts) {
    PageScripts page;
    page.scripts_ = std::make_shared<const std::vector<std::string>>(std::move(scripts));
    return page;
}

std::optional<std::string> PageScripts::navigationOf(std::string_view script) const {
    if (!scripts_) return std::nullopt;
    const auto name = calledName(script);
    if (!name) return std::nullopt;
    // Only the scripts that may matter to the name are read, and only so much of them.
    std::vector<std::string_view> naming;
    std::size_t bytes = 0;
    for (const auto& text : *scripts_) {
        if (!mayName(text, *name)) continue;
        bytes += text.size();
        if (bytes > kMaxReadBytes) return std::nullopt;
        naming.push_back(text);
    }
    std::optional<std::string> address;
    std::vector<std::string_view> readable;
    for (const auto text : naming) {
        auto declarations = declarationsOf(text);
        // A script that cannot be read declares nothing, as one a browser cannot parse runs not at all.
        if (!declarations) continue;
        readable.push_back(text);
        for (auto& declaration : *declarations) {
            if (declaration.name == *name) address = std::move(declaration.address);
        }
    }
    if (!address) return std::nullopt;
    for (const auto text : readable) {
        if (reassigns(text, *name)) return std::nullopt;
    }
    return address;
}

} // namespace web
