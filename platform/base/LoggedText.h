#pragma once

#include <string_view>

#include "platform/base/LoggedValues.h"
#include "platform/base/LoggedWords.h"

namespace base {

// A free text from outside as a log shows it (a text under an allowed text key, an error's message, a line another
// library wrote): what holds a shape of its own shows by the log rule key by key, plain words as they are, anything
// else by its kind and size. Read in one pass: every byte is read a bounded number of times whatever the text's
// shape, and a text is read again (its pairs' values, its quoted parts, JSON in it) at most
// LoggedValues::kMaxRereads times deep.
//
// The rule, in the order it is tried:
// - A text that is a JSON object or array (blanks around it allowed) shows as its masked JSON text
//   (LoggedValues::masked, not an envelope); a text cut short is not read as JSON.
// - Otherwise it is read item by item; blanks and line breaks between items are kept as they are. Words end at a
//   blank, a line break, one of { } [ ] ( ) , ; & " < > and a separator.
// - A key followed by a separator (blanks between allowed, not a line break) is a pair: the key shows as a word
//   (LoggedWords, cut at LogMasking::kMaxLoggedKeyBytes), the separator and blanks as they are, and the value only by
//   the key's rule (LoggedValues): itself when the key is on the list (LoggedKeys, exactly as spelt) and the value has
//   its kind's shape, a text key's value read again as a free text, else "<text N>"; an empty value shows nothing.
//   Separators: "=", ":", full-width "＝" and "：", and "=>". Keys: a bare word ("key=value", "key:value",
//   "key: value", "key => value"); a quoted text ("\"key\": \"value\"", "'key': 'value'"; between double quotes
//   JSON's escapes are undone, in the key and in the value: "\u0073ign" there is the key sign); "[key] => value";
//   an XML element's name, with its attributes as pairs and its content up to the next "<" as its value. A name is
//   any bytes up to a blank, a line break, one of < > / = " ' and never begins with a digit, "!" or "?"; in any
//   script or with any escape it is a key all the same, on no list. A separator with no key before it stands after
//   an empty key, which is on no list.
// - A value is, after the separator and its blanks: the rest of the line, trailing blanks left out, for "=>",
//   "[key] =>" and a bare key's ":" followed by a blank (a header line: "Authorization: Basic …",
//   "Set-Cookie: a=b; c=d", anywhere in a line); a quoted text to its closing quote (past escaped quotes); a
//   structure ("{…}", "[…]") to its matching bracket (past quoted texts), shown as masked JSON under the key when it
//   is JSON and the key is on the list, read as a text under a text key, else "<text N>"; otherwise the bytes up to a
//   blank, a line break or one of & ; , " < > } ] ). A quote or a bracket never closed takes the rest of the text.
// - A word that begins with "//", or with a scheme followed by ":/" or ":\", is an address up to a blank, a line
//   break or one of " ' < > `: it shows by LoggedAddress. ("scheme:rest" without a slash reads as a pair.)
// - A time ("12:30", "2024-01-01T12:30:00+08:00": digits and : . - / + T Z, every ":" between digits, no letter,
//   "_", "=", "%" or backslash right after it) shows as it is, its long runs of digits masked.
// - "Bearer", "Basic" and "Digest" (in any case), as a word or as a pair's value ("Authorization:Basic S"), followed
//   by a blank hide the next word on the line: a credential.
// - A quoted text that is no key shows between its quotes, read again as a free text (escapes undone between
//   double quotes).
// - Brackets, braces, parentheses, commas, semicolons, "&" and ">" show as they are; "<" and "[" too when they begin
//   no element or key.
// - Any other word shows as LoggedWords shows it: plain words as they are (runs of 8 or more digits masked, across
//   single blanks too), anything else "<text N>".
// A text cut short at its end (`cut`) may end in a piece of a token or a number: its last word, when it holds an ASCII
// letter or digit, shows as "<text N>", and an address or a value there is read as cut.
class LoggedText {
public:
    static void append(LoggedWords::Writer& out, std::string_view text, bool cut, LoggedValues::Reading reading);
};

} // namespace base
