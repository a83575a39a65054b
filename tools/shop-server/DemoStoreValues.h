#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoStoreShared.h"

// How the demo store's units read a request's fields, the seeds' values and the database's rows, and write amounts:
// strictly, so that anything but the expected form is refused instead of read as something else.
namespace demostore {

using Answer = DemoStoreShared::Answer;
using Form = DemoStoreShared::Form;

// The shop's one merchant.
inline constexpr std::int64_t kMerchantId = 9;
inline constexpr const char* kMerchantName = "Kelvora 官方旗舰店";
inline constexpr const char* kMerchantImId = "9";
// The most pieces one cart or order line holds, and the longest text a field keeps.
inline constexpr int kMostPerLine = 99;
inline constexpr std::size_t kLongestText = 512;

Answer ok(base::Json data, std::string message = {});
Answer refused(std::string message);

std::optional<std::string> field(const Form& form, const char* name);
// A whole decimal number of at most 18 digits.
std::optional<std::int64_t> integerText(const std::string& text);
std::optional<std::int64_t> integerField(const Form& form, const char* name);
// An id or count as the app sends it: a text of digits or a JSON number without a fraction.
std::optional<std::int64_t> integerOf(const base::Json& value);
// An id the request may leave out: 0 when it does (or sends 0: "none"), nothing when it sends anything but digits, so
// a malformed or negative id is refused instead of read as none.
std::optional<std::int64_t> optionalIdField(const Form& form, const char* name);
// How many pieces a line asks for: a whole number from 1 to what a cart line holds (one when the request leaves it
// out, as the product page's single piece); nothing for anything else.
std::optional<std::int64_t> pieceCountField(const Form& form);
const std::string& countRefusal();

// Whole yuan without decimals ("188"), else two decimals ("181.50"), as the shop writes prices.
std::string moneyText(std::int64_t fen);
std::string twoDecimals(std::int64_t fen);

// A seed's value under `key`: a text (numbers as the shop writes them), an id, an amount in fen.
std::string textOf(const base::Json& object, const char* key);
std::int64_t integerAt(const base::Json& object, const char* key);
std::int64_t fenAt(const base::Json& object, const char* key);
// A database row's integer or text column; 0 or empty when it holds another kind.
std::int64_t columnInteger(const base::Json& row, const char* column);
std::string columnText(const base::Json& row, const char* column);

} // namespace demostore
