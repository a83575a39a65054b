/*
 * Expands a percent pattern in one pass from left to right: plain text is copied, and a percent
 * sign with what follows it is parsed into a Conversion, whose type letter picks the helper that
 * appends the result. Numbers go to snprintf through a directive rebuilt from the parsed parts,
 * never through the caller's own text, so the C type passed always matches the directive. Texts
 * and characters are padded here instead, because printf counts bytes. A single cursor hands out
 * the arguments in order, to '*' widths and precisions as well as to values.
 */
#include "platform/base/Format.h"
#include "platform/base/HexDigits.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include "platform/base/ValueReading.h"

namespace base {

namespace {

// One parsed "%..." conversion.
struct Conversion {
    // Kept as written and in order, for printf; the text helpers look only at leftAligned.
    std::string flags;
    // Here and in precision, -1 means not given, which differs from 0: 2.7 prints as 3 with "%.0f"
    // but as 2.700000 with "%f".
    int width = -1;
    int precision = -1;
    bool leftAligned = false;
    bool wideLength = false; // an l, ll, q, z, j or t modifier: 64-bit reading of unsigned conversions
    int shortLength = 0;     // number of h modifiers
    char type = 0;
};

// A '0' counts as a flag only before the width starts: "%08x" has flag 0 and width 8, while "%10d"
// has no flag and width 10.
bool isFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

// Reads a decimal width or precision, capped so that a hostile pattern cannot ask for gigabytes.
int readNumber(std::string_view pattern, std::size_t& at) {
    // Capping after each digit also keeps the product from overflowing, however many digits
    // follow. For "99999" the number goes 9, 99, 999, 4096, 4096, and all five digits are
    // consumed. Without a digit the result is 0, so "%.f" means precision 0.
    constexpr int kMaxWidth = 4096;
    long long number = 0;
    while (at < pattern.size() && isAsciiDigit(pattern[at])) {
        number = std::min<long long>(number * 10 + (pattern[at] - '0'), kMaxWidth);
        ++at;
    }
    return static_cast<int>(number);
}

// Holds only a view of the argument list, so it must not outlive the format() call that owns the
// array. Once the arguments are used up it keeps returning null, which callers take as "print
// nothing".
class ArgumentCursor {
public:
    explicit ArgumentCursor(std::initializer_list<FormatArg> args) : args_(args) {}
    const FormatArg* next() {
        if (index_ >= args_.size()) {
            return nullptr;
        }
        return args_.begin() + index_++;
    }

private:
    std::initializer_list<FormatArg> args_;
    std::size_t index_ = 0;
};

// A width given as '*' comes from an integer argument; anything else leaves the width unset.
int widthFromArgument(const FormatArg* arg, bool& leftAligned) {
    if (!arg) {
        return -1;
    }
    long long value = 0;
    if (arg->kind() == FormatArg::Kind::Integer) {
        value = arg->integer();
    } else if (arg->kind() == FormatArg::Kind::Unsigned) {
        // Clamped before the cast, since a huge unsigned value would otherwise turn negative and
        // be taken for left alignment.
        value = static_cast<long long>(std::min<unsigned long long>(arg->unsignedInteger(), 4096));
    } else {
        return -1;
    }
    // As in printf, a negative width means left alignment: -8 gives width 8 with leftAligned set.
    if (value < 0) {
        leftAligned = true;
        value = -value;
    }
    return static_cast<int>(std::min<long long>(value, 4096));
}

// Puts the parts back in the order printf expects: flags "-", width 8, precision 3 and "lld" give
// "%-8.3lld". The caller must choose a length and type that fit the value it then passes to
// appendPrintf.
std::string printfDirective(const Conversion& conversion, std::string_view lengthAndType) {
    std::string directive;
    directive.reserve(32);
    directive += '%';
    directive.append(conversion.flags);
    if (conversion.width >= 0) {
        directive.append(std::to_string(conversion.width));
    }
    if (conversion.precision >= 0) {
        directive += '.';
        directive.append(std::to_string(conversion.precision));
    }
    directive.append(lengthAndType);
    return directive;
}

// Formats into a stack buffer first and allocates only when the result is longer. T has to be the
// exact type the directive names: long long or unsigned long long for "ll", double for the
// fraction conversions.
template <typename T>
void appendPrintf(std::string& out, const std::string& directive, T value) {
    char small[128];
    const int needed = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (needed < 0) {
        return;
    }
    // The returned length leaves out the terminating null, so 127 characters still fit and 128 do
    // not. A large double under "%f", such as 1e300 with its 301 digits before the point, takes
    // the second path.
    if (static_cast<std::size_t>(needed) < sizeof small) {
        out.append(small, static_cast<std::size_t>(needed));
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(needed) + 1);
    std::snprintf(large.data(), large.size(), directive.c_str(), value);
    out.append(large.data(), static_cast<std::size_t>(needed));
}

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes of UTF-8 have the form 10xxxxxx and are skipped, so a two-byte letter
        // counts once.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// Texts are padded by characters, not bytes, and never cut (a precision could split a UTF-8 sequence).
void appendPadded(std::string& out, std::string_view text, const Conversion& conversion) {
    const std::size_t length = codePointCount(text);
    // An unset width (-1) becomes 0 before the cast; cast directly it would ask for an enormous
    // padding. With width 5, a text of two characters gets three blanks, even if it takes three
    // bytes.
    const std::size_t width = conversion.width > 0 ? static_cast<std::size_t>(conversion.width) : 0;
    const std::size_t padding = width > length ? width - length : 0;
    if (!conversion.leftAligned) {
        out.append(padding, ' ');
    }
    out.append(text);
    if (conversion.leftAligned) {
        out.append(padding, ' ');
    }
}

void appendCodePoint(std::string& out, long long value, const Conversion& conversion) {
    // Surrogates and values beyond the last code point have no UTF-8 form, so they print nothing,
    // not even the padding.
    if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return;
    }
    char buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, static_cast<UChar32>(value), error);
    if (error) {
        return;
    }
    appendPadded(out, std::string_view(buffer, static_cast<std::size_t>(length)), conversion);
}

void appendInteger(std::string& out, const Conversion& conversion, const FormatArg& arg) {
    const bool isUnsignedConversion = conversion.type != 'd' && conversion.type != 'i';
    // The values are held in 64 bits, so the directive always says "ll"; the pattern's own
    // modifiers matter only for narrowing below.
    const std::string lengthAndType = std::string("ll") + conversion.type;
    const std::string directive = printfDirective(conversion, lengthAndType);
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;
    switch (arg.kind()) {
    case FormatArg::Kind::Integer:
        signedValue = arg.integer();
        unsignedValue = static_cast<unsigned long long>(signedValue);
        // A negative value read as unsigned takes the width the modifier names, as printf would.
        if (signedValue < 0 && !conversion.wideLength) {
            // For -1, "%hhx" gives ff, "%hx" gives ffff, "%x" gives ffffffff and "%lx" gives
            // sixteen f digits. Values of zero or more are not narrowed: 300 under "%hhu" stays
            // 300.
            unsignedValue = conversion.shortLength >= 2   ? static_cast<uint8_t>(signedValue)
                            : conversion.shortLength == 1 ? static_cast<uint16_t>(signedValue)
                                                          : static_cast<uint32_t>(signedValue);
        }
        break;
    case FormatArg::Kind::Unsigned:
        unsignedValue = arg.unsignedInteger();
        signedValue = static_cast<long long>(unsignedValue);
        break;
    case FormatArg::Kind::JsonValue: {
        const Json& json = arg.json();
        if (!json.is_number_integer() && !json.is_boolean()) {
            return;
        }
        // Unsigned JSON numbers are read as such, because those above the signed maximum would not
        // survive a signed read.
        if (json.is_number_unsigned()) {
            unsignedValue = json.get<unsigned long long>();
            signedValue = static_cast<long long>(unsignedValue);
        } else {
            signedValue = integerValue(json);
            unsignedValue = static_cast<unsigned long long>(signedValue);
        }
        break;
    }
    default:
        return;
    }
    if (isUnsignedConversion) {
        appendPrintf(out, directive, unsignedValue);
    } else {
        appendPrintf(out, directive, signedValue);
    }
}

void appendFloating(std::string& out, const Conversion& conversion, const FormatArg& arg) {
    double value = 0.0;
    switch (arg.kind()) {
    case FormatArg::Kind::Floating:
        value = arg.floating();
        break;
    case FormatArg::Kind::Integer:
        value = static_cast<double>(arg.integer());
        break;
    case FormatArg::Kind::Unsigned:
        value = static_cast<double>(arg.unsignedInteger());
        break;
    case FormatArg::Kind::JsonValue:
        // Unlike appendInteger, this refuses a JSON boolean, which is not a number to the JSON
        // library.
        if (!arg.json().is_number()) {
            return;
        }
        value = doubleValue(arg.json());
        break;
    default:
        return;
    }
    appendPrintf(out, printfDirective(conversion, std::string(1, conversion.type)), value);
}

std::string describeArgument(const FormatArg& arg) {
    switch (arg.kind()) {
    case FormatArg::Kind::Integer:
        return numberText(arg.integer());
    case FormatArg::Kind::Unsigned:
        return numberText(arg.unsignedInteger());
    case FormatArg::Kind::Floating:
        // The argument stores a float widened to double, where 0.1f is about 0.100000001;
        // narrowing it back lets the float's own short text be found.
        return arg.isSinglePrecision() ? numberText(static_cast<float>(arg.floating())) : numberText(arg.floating());
    case FormatArg::Kind::Text:
        return std::string(arg.text());
    case FormatArg::Kind::JsonValue:
        return describe(arg.json());
    }
    return {};
}

} // namespace

std::string format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    ArgumentCursor cursor(args);
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t percent = pattern.find('%', at);
        if (percent == std::string_view::npos) {
            out.append(pattern.substr(at));
            break;
        }
        out.append(pattern.substr(at, percent - at));
        at = percent + 1;

        Conversion conversion;
        while (at < pattern.size() && isFlag(pattern[at])) {
            // The minus sign is recorded twice: in flags for printf and in leftAligned for
            // appendPadded.
            conversion.leftAligned = conversion.leftAligned || pattern[at] == '-';
            conversion.flags += pattern[at++];
        }
        if (at < pattern.size() && pattern[at] == '*') {
            ++at;
            conversion.width = widthFromArgument(cursor.next(), conversion.leftAligned);
            // A negative '*' width set leftAligned without a minus sign in the pattern; adding one
            // makes numbers align left like texts.
            if (conversion.leftAligned && conversion.flags.find('-') == std::string::npos) {
                conversion.flags += '-';
            }
        } else {
            conversion.width = at < pattern.size() && isAsciiDigit(pattern[at]) ? readNumber(pattern, at) : -1;
        }
        if (at < pattern.size() && pattern[at] == '.') {
            ++at;
            if (at < pattern.size() && pattern[at] == '*') {
                ++at;
                bool ignored = false;
                conversion.precision = widthFromArgument(cursor.next(), ignored);
            } else {
                conversion.precision = readNumber(pattern, at);
            }
        }
        while (at < pattern.size()) {
            const char c = pattern[at];
            if (c == 'h') {
                ++conversion.shortLength;
            } else if (c == 'l' || c == 'q' || c == 'z' || c == 'j' || c == 't' || c == 'L') {
                conversion.wideLength = true;
            } else {
                break;
            }
            ++at;
        }
        // The pattern ended inside a conversion, as in "%-5l"; it is copied from its percent sign
        // on. A '*' in it has already taken its argument.
        if (at >= pattern.size()) {
            // A lone '%' at the end: nothing to convert.
            out.append(pattern.substr(percent));
            break;
        }
        // From here on, at is past the whole conversion, so the cases below need not move it.
        conversion.type = pattern[at++];

        switch (conversion.type) {
        case '%':
            out += '%';
            break;
        case '@':
            // The argument is taken before its kind is checked, here and in the cases below, so a
            // mismatch does not shift the rest: "%d %@" with "a" and 5 prints nothing for the
            // first and 5 for the second.
            if (const FormatArg* arg = cursor.next()) {
                appendPadded(out, describeArgument(*arg), conversion);
            }
            break;
        case 's':
            if (const FormatArg* arg = cursor.next()) {
                if (arg->kind() == FormatArg::Kind::Text) {
                    appendPadded(out, arg->text(), conversion);
                } else if (arg->kind() == FormatArg::Kind::JsonValue && arg->json().is_string()) {
                    appendPadded(out, arg->json().get_ref<const std::string&>(), conversion);
                }
            }
            break;
        case 'c':
            if (const FormatArg* arg = cursor.next()) {
                if (arg->kind() == FormatArg::Kind::Integer) {
                    appendCodePoint(out, arg->integer(), conversion);
                } else if (arg->kind() == FormatArg::Kind::Unsigned && arg->unsignedInteger() <= 0x10FFFF) {
                    appendCodePoint(out, static_cast<long long>(arg->unsignedInteger()), conversion);
                }
            }
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (const FormatArg* arg = cursor.next()) {
                appendInteger(out, conversion, *arg);
            }
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (const FormatArg* arg = cursor.next()) {
                appendFloating(out, conversion, *arg);
            }
            break;
        default:
            // An unknown letter takes no argument of its own, leaving the next one for the
            // following conversion; "%5y" comes out as written.
            out.append(pattern.substr(percent, at - percent));
            break;
        }
    }
    return out;
}

} // namespace base
