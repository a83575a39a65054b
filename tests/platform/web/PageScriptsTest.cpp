// What the engine reads of a page's own scripts: which calls are calls of a page function whose whole body navigates
// to a literal address, and that address. Everything else, the unreadable included, is no navigation.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/web/PageScripts.h"

namespace {

struct ScriptCase {
    const char* name;
    std::vector<std::string> scripts;
    const char* call;
    // The address the call navigates to; nullptr for none.
    const char* address;
};

void expectCases(const std::vector<ScriptCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = web::PageScripts::of(c.scripts);
        const auto address = page.navigationOf(c.call);
        if (c.address) EXPECT_EQ(address, std::optional<std::string>(c.address));
        else EXPECT_EQ(address, std::nullopt) << *address;
    }
}

TEST(PageScriptsTest, AFunctionWhoseWholeBodyNavigatesToALiteralAddressNavigatesThere) {
    expectCases({
        {"location.href", {"function loginSucess() { location.href = 'booking.html'; }"}, "loginSucess();",
         "booking.html"},
        {"window.location.href", {"function go() {\n  window.location.href = \"https://m.kelvora.example/a?b=1\"\n}"},
         "go()", "https://m.kelvora.example/a?b=1"},
        {"document.location.href", {"function go(){document.location.href='/next'}"}, "go();", "/next"},
        {"location itself", {"function go() { location = 'next.html'; }"}, "go();", "next.html"},
        {"window.location itself", {"function go() { window.location = 'next.html' }"}, "go();", "next.html"},
        {"location.assign", {"function go() { location.assign('next.html'); }"}, "go();", "next.html"},
        {"location.replace", {"function go() { window.location.replace(\"next.html\"); }"}, "go();", "next.html"},
        {"escapes decoded", {R"(function go() { location.href = 'https:\/\/m.kelvora.example\/\u9884\u7ea6?q=\x41'; })"},
         "go();", "https://m.kelvora.example/预约?q=A"},
        {"a surrogate pair", {R"(function go() { location.href = '\uD83D\uDC53.html'; })"}, "go();", "👓.html"},
        {"comments and blank lines", {"/* the page's answer */\nfunction go() // after sign-in\n{\n  // on\n  "
                                      "location.href = 'next.html'; /* done */\n}"},
         " go ( ) ;; ", "next.html"},
        {"named parameters", {"function go(next, then) { location.href = 'next.html'; }"}, "go();", "next.html"},
        {"among the page's other functions",
         {"var count = 0; function count2() { count++; }\nfunction go() { location.href = 'next.html'; }\n"
          "function loginFailed() {}"},
         "go();", "next.html"},
        {"after a statement without a semicolon", {"var retries = 3\nfunction go() { location.href = 'next.html' }"},
         "go();", "next.html"},
        {"wrapped in the old HTML comment", {"<!--\nfunction go() { location.href = 'next.html'; }\n// -->"}, "go();",
         "next.html"},
        {"after braces in a regular expression, a string and a template",
         {"var r = /[{}(]/g, s = '}}', t = `a ${ {x: '}'}.x } b`;\nfunction go() { location.href = 'next.html'; }"},
         "go();", "next.html"},
        {"a later declaration wins", {"function go() {}", "function go() { location.href = 'second.html'; }"}, "go();",
         "second.html"},
        {"a name written with an escape", {R"(function g\u006f() { location.href = 'next.html'; })"}, "go();",
         "next.html"},
    });
}

TEST(PageScriptsTest, AnythingElseIsNoNavigation) {
    const std::string go = "function go() { location.href = 'next.html'; }";
    expectCases({
        {"no such function", {go}, "other();", nullptr},
        {"an empty function", {"function loginSucess() {} function loginFailed() {}"}, "loginSucess();", nullptr},
        {"a call with arguments", {go}, "go(1);", nullptr},
        {"no call", {go}, "go", nullptr},
        {"more after the call", {go}, "go(); alert(1)", nullptr},
        {"a call through window", {go}, "window.go();", nullptr},
        {"two statements", {"function go() { track('x'); location.href = 'next.html'; }"}, "go();", nullptr},
        {"a navigation and then more", {"function go() { location.href = 'next.html'; track(); }"}, "go();", nullptr},
        {"a navigation and more beyond what the reader keeps",
         {"function go() { location.href = 'next.html'" + std::string(20, ';') + " track(); }"}, "go();", nullptr},
        {"a body longer than the reader keeps",
         {"function go() { " + std::string(web::PageScripts::kLongestNavigation, ';') + " location.href = 'next.html'; }"},
         "go();", nullptr},
        {"a condition", {"function go() { if (ok) location.href = 'next.html'; }"}, "go();", nullptr},
        {"an address made up", {"function go() { location.href = base + 'next.html'; }"}, "go();", nullptr},
        {"two literals joined", {"function go() { location.href = 'next' + '.html'; }"}, "go();", nullptr},
        {"a template literal", {"function go() { location.href = `next.html`; }"}, "go();", nullptr},
        {"another property", {"function go() { location.hash = 'next'; }"}, "go();", nullptr},
        {"another object's location", {"function go() { frame.location.href = 'next.html'; }"}, "go();", nullptr},
        {"an octal escape", {R"(function go() { location.href = 'n\101xt.html'; })"}, "go();", nullptr},
        {"a lone surrogate", {R"(function go() { location.href = '\uD83D.html'; })"}, "go();", nullptr},
        {"a default parameter", {"function go(a = track()) { location.href = 'next.html'; }"}, "go();", nullptr},
        {"an async function", {"async function go() { location.href = 'next.html'; }"}, "go();", nullptr},
        {"a generator", {"function* go() { location.href = 'next.html'; }"}, "go();", nullptr},
        {"a function inside another", {"function outer() { function go() { location.href = 'next.html'; } }"}, "go();",
         nullptr},
        {"a function expression", {"var go = function () { location.href = 'next.html'; };"}, "go();", nullptr},
        {"a named function expression", {"var x = function go() { location.href = 'next.html'; };"}, "go();",
         nullptr},
        {"inside a comment", {"/* function go() { location.href = 'next.html'; } */"}, "go();", nullptr},
        {"inside a string", {"var s = \"function go() { location.href = 'next.html'; }\";"}, "go();", nullptr},
        {"a later declaration that does something else", {go, "function go() { alert('x'); }"}, "go();", nullptr},
        {"assigned afterwards", {go + " go = null;"}, "go();", nullptr},
        {"assigned in another script", {go, "window.go = function () {};"}, "go();", nullptr},
        {"assigned under an escaped name", {go, R"(g\u{6F} = null;)"}, "go();", nullptr},
        {"a variable of the same name", {go, "let go = 1;"}, "go();", nullptr},
        {"a script with an unterminated string", {"function go() { location.href = 'next.html; }"}, "go();",
         nullptr},
        {"a script with a missing brace", {"function go() { location.href = 'next.html';"}, "go();", nullptr},
        {"a script with a brace too many", {go + " }"}, "go();", nullptr},
        {"a script with an unterminated comment", {go + " /* open"}, "go();", nullptr},
        {"a script ending inside a template's substitution", {go + " var t = `abc ${ 1"}, "go();", nullptr},
        {"a script ending inside a nested template's substitution", {go + " var t = `a ${ `b ${ 1 }` "}, "go();",
         nullptr},
        {"a malformed call", {go}, "go(;", nullptr},
        {"a call of an unterminated string", {go}, "go('", nullptr},
        {"an empty call", {go}, "", nullptr},
    });
}

// A call reads only the scripts that may declare or change its function, and those only up to the reader's bound:
// a large script that never names the function is not read at all, while one that names it and is too large to read
// leaves the call without a navigation, as an unreadable script does.
TEST(PageScriptsTest, ACallReadsOnlyTheScriptsThatMayMatterAndOnlySoMuch) {
    const std::string go = "function go() { location.href = 'next.html'; }";
    // Unreadable if it were read: an unterminated string at its end.
    const std::string large = std::string(web::PageScripts::kMaxReadBytes, ';') + " var s = 'open";
    const std::string namesIt = std::string(web::PageScripts::kMaxReadBytes, ';') + " var note = 'go';";
    expectCases({
        {"beside a large script silent about it", {large, go}, "go();", "next.html"},
        {"beside a large script naming it", {namesIt, go}, "go();", nullptr},
        {"beside a large script that may spell it with an escape", {large + "\\u0067", go}, "go();", nullptr},
        {"another function of the page is still read", {namesIt, go, "function other() { location = 'o.html'; }"},
         "other();", "o.html"},
        {"within the bound", {std::string(web::PageScripts::kMaxReadBytes / 2, ';') + " var note = 'go';", go},
         "go();", "next.html"},
        // The bound holds for what one call reads in all, however the page splits it into scripts.
        {"several scripts naming it, each within the bound and together beyond it",
         {std::string(web::PageScripts::kMaxReadBytes / 2, ';') + " var note = 'go';",
          std::string(web::PageScripts::kMaxReadBytes / 2, ';') + " var note2 = 'go';", go},
         "go();", nullptr},
        {"several scripts naming it, together within the bound",
         {std::string(web::PageScripts::kMaxReadBytes / 4, ';') + " var note = 'go';",
          std::string(web::PageScripts::kMaxReadBytes / 4, ';') + " var note2 = 'go';", go},
         "go();", "next.html"},
    });
}

// A script that cannot be read declares nothing, as in a browser, while the page's other scripts still count.
TEST(PageScriptsTest, AnUnreadableScriptLeavesThePagesOtherScriptsAlone) {
    expectCases({
        {"the readable one counts",
         {"function go() { location.href = 'next.html'; }", "function broken() { 'unterminated }"}, "go();",
         "next.html"},
        {"its own functions do not", {"function go() { location.href = 'next.html'; } var s = 'open"}, "go();",
         nullptr},
    });
}

} // namespace
