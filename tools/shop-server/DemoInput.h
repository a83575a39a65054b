#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

// How the demo shop reads what a client sends, one way for every route: JSON texts through one parse with a small
// nesting bound, numbers through one strict reader with each field's range, texts and record counts against their
// bounds. Each refusal comes with the message the shop answers with.
class DemoInput {
public:
    using Form = std::map<std::string, std::string>;

    // The deepest nesting of arrays and objects in a JSON text a client sends: the app's lists (cart lines, an
    // order's goods, photo addresses) nest three deep. Values this shallow are copied, compared and written without
    // any risk to the stack.
    static constexpr std::size_t kJsonDepth = 8;

    // A JSON text a client sent (a form field holding a list) as a value; nothing when it is malformed (a NUL byte
    // anywhere included) or nests deeper than kJsonDepth, which is checked before anything is built.
    static std::optional<base::Json> json(std::string_view text);

    // The rule of a number field: a whole number, or a decimal with up to `decimals` (at most 6) places, from
    // `lowest` to `highest` in steps of `step`, all three in units of the last place (a sphere of −20.00 … +20.00 in
    // quarter steps is {-2000, 2000, 25, 2}). `orZero` lets 0 stand for a value not given outside the range.
    struct Number {
        const char* label; // as the shop's messages name the field, e.g. "左眼轴位"
        std::int64_t lowest;
        std::int64_t highest;
        std::int64_t step = 1;
        int decimals = 0;
        bool orZero = false;
    };
    // An id as the shop's routes take one: a text of at most 18 digits, 0 included.
    static const Number kId;

    // The value of a number a client sent, in the field's units, when the text is one plain decimal number in range
    // and on a step: digits with at most `decimals` places after a point, led by a minus sign only where the range
    // goes below 0. Anything else gives nothing: exponents, hexadecimal, "nan", "inf", a plus sign, spaces, digits
    // beyond the 18 any value in range has, a value off its steps.
    static std::optional<std::int64_t> number(std::string_view text, const Number& field);
    // A number a client wrote inside JSON it sent (a list's entry): a text read as `number` reads it, or a JSON integer
    // read the same way from its digits; nothing for any other value (a fraction, true, null, a list).
    static std::optional<std::int64_t> jsonNumber(const base::Json& value, const Number& field);
    // The form's field `key` read so; `absent` (when given) stands for a field the request leaves out.
    static std::optional<std::int64_t> formNumber(const Form& form, const char* key, const Number& field,
                                                  std::optional<std::int64_t> absent = std::nullopt);
    // What the shop answers to a number off the field's rule, e.g. "左眼轴位须为0到180之间的整数".
    static std::string numberRefusal(const Number& field);

    // The rule of a text the shop keeps: at most `most` characters (Unicode code points, so every text the app's
    // fields allow, counted in UTF-16 units, fits a bound of the same number).
    struct Text {
        const char* label; // as the shop's messages name the field, e.g. "验光单名称"
        std::size_t most;
    };
    // The address of a picture the shop handed out (a photo uploaded to it), as a client sends it back.
    static constexpr Text kPictureUrl = {"图片地址", 1024};

    // The characters of a well-formed UTF-8 text; nothing for any other bytes.
    static std::optional<std::size_t> characters(std::string_view text);
    // Nothing when the text may be kept; else what the shop answers ("验光单名称不能超过30个字", or
    // "验光单名称含有无法识别的字符" for bytes that are not UTF-8).
    static std::optional<std::string> textRefusal(std::string_view text, const Text& field);
    // The same for a name a shopper gives (a nickname, a consignee, a prescription's name), which other screens show
    // on one line as it is: also refused ("昵称含有不能使用的字符") when it holds a control character (NUL, ESC, a
    // line break …), a line or paragraph separator, or a character that turns the direction of the text around it
    // (U+202E and the other bidirectional controls), with which a name could show as another.
    static std::optional<std::string> nameRefusal(std::string_view text, const Text& field);
    // Whether a text holds any of those characters.
    static bool holdsControlCharacters(std::string_view text);

    // The 11 digits of a mainland mobile number as a person writes it in a form: digits grouped by spaces, dashes, dots
    // or brackets, led by the country's +86, 0086 or 86 or not, with spaces around; nothing for anything else.
    static std::optional<std::string> mobileNumber(std::string_view text);

    // The bound on how many records of one kind a shopper keeps.
    struct Records {
        const char* noun; // with its measure word, e.g. "张验光单"
        std::size_t most;
    };
    // Nothing while a shopper who keeps `kept` records may add one more; else what the shop answers
    // ("最多只能保存30张验光单").
    static std::optional<std::string> recordsRefusal(std::size_t kept, const Records& records);
};
