#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoInput.h"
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
// The most pieces one cart or order line holds.
inline constexpr int kMostPerLine = 99;

// The rules of the numbers the store's routes read (DemoInput): how many pieces a line asks for, an amount of money
// in yuan with up to two decimals ("188", "181.50"), whether a cart line is ticked (1) or not (2), and how an order is
// delivered (0 free, 1 by paid express).
inline constexpr DemoInput::Number kPieces = {"购买数量", 1, kMostPerLine};
inline constexpr DemoInput::Number kAmount = {"金额", 0, 999'999'999'999, 1, 2};
inline constexpr DemoInput::Number kTicked = {"选中状态", 1, 2};
inline constexpr DemoInput::Number kDeliveryType = {"配送方式", 0, 1};
// The texts the store's routes take, in characters: a size's code (S, M, L: an unknown one names no size), a voucher's
// code (one the shop never gave out names no voucher), and the remark a shopper leaves with an order.
inline constexpr DemoInput::Text kSizeCode = {"尺寸", 16};
inline constexpr DemoInput::Text kVoucherCode = {"兑换码", 32};
inline constexpr DemoInput::Text kRemark = {"买家留言", 200};

Answer ok(base::Json data, std::string message = {});
Answer refused(std::string message);

std::optional<std::string> field(const Form& form, const char* name);
// An id the request names (DemoInput::kId); nothing when it leaves it out or sends anything but one.
std::optional<std::int64_t> idField(const Form& form, const char* name);
// An id the request may leave out: 0 when it does (or sends 0: "none"), nothing when it sends anything but digits, so
// a malformed or negative id is refused instead of read as none.
std::optional<std::int64_t> optionalIdField(const Form& form, const char* name);
// How many pieces a line asks for (kPieces; one when the request leaves it out, as the product page's single piece);
// nothing for anything else.
std::optional<std::int64_t> pieceCountField(const Form& form);
// What the shop answers to a count off kPieces.
std::string countRefusal();
// An amount a client sends (kAmount) in fen; nothing when it is left out or off the rule.
std::optional<std::int64_t> amountField(const Form& form, const char* name);

// Whole yuan without decimals ("188"), else two decimals ("181.50"), as the shop writes prices.
std::string moneyText(std::int64_t fen);
std::string twoDecimals(std::int64_t fen);

// A value of the shop's own files (the seeds): an integer, a whole number written as a JSON number with a zero
// fraction, or a text of digits; nothing for anything else. Never for what a client sends (DemoInput reads that).
std::optional<std::int64_t> seedInteger(const base::Json& value);
// A seed's value under `key`: a text (numbers as the shop writes them), an id, an amount in fen.
std::string textOf(const base::Json& object, const char* key);
std::int64_t integerAt(const base::Json& object, const char* key);
std::int64_t fenAt(const base::Json& object, const char* key);
// A database row's integer or text column; 0 or empty when it holds another kind.
std::int64_t columnInteger(const base::Json& row, const char* column);
std::string columnText(const base::Json& row, const char* column);

} // namespace demostore
