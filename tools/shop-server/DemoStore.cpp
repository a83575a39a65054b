#include "tools/shop-server/DemoStore.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoAddressBook.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoCheckout.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoPayments.h"
#include "tools/shop-server/DemoStoreSeeds.h"
#include "tools/shop-server/DemoVouchers.h"

DemoStore::DemoStore()
    : prices_(shared_), addressBook_(std::make_unique<DemoAddressBook>(shared_)),
      orders_(std::make_unique<DemoOrders>(shared_)), vouchers_(std::make_unique<DemoVouchers>(shared_, *orders_)),
      cart_(std::make_unique<DemoCart>(shared_, prices_, *orders_)),
      checkout_(std::make_unique<DemoCheckout>(shared_, prices_, *addressBook_, *vouchers_, *orders_)),
      payments_(std::make_unique<DemoPayments>(shared_, *orders_)) {}

DemoStore::~DemoStore() = default;

bool DemoStore::open(const std::filesystem::path& fixtures, const std::filesystem::path& regionTree, std::string& error) {
    std::lock_guard lock(shared_.mutex);
    bool created = shared_.db.open(":memory:");
    for (const char* tables : {DemoPrices::kTables, DemoCart::kTables, DemoAddressBook::kTables, DemoOrders::kTables,
                               DemoShipping::kTables, DemoVouchers::kTables, DemoCheckout::kTables,
                               DemoPayments::kTables}) {
        created = created && shared_.db.executeScript(tables);
    }
    if (!created) {
        error = "demo store: " + shared_.db.lastError();
        return false;
    }
    auto catalogue = DemoCatalogue::load(fixtures, error);
    if (!catalogue) return false;
    shared_.catalogue = std::move(catalogue);
    std::ifstream regions(regionTree, std::ios::binary);
    if (regions) {
        std::stringstream text;
        text << regions.rdbuf();
        shared_.regionTree = base::parseJson(text.str()).value_or(base::Json());
    }
    return DemoStoreSeeds(shared_, *addressBook_).seed(fixtures, error);
}

void DemoStore::setClock(Clock clock) {
    std::lock_guard lock(shared_.mutex);
    shared_.clock = std::move(clock);
}

void DemoStore::setShippingDelays(DemoShipping::Delays delays) { orders_->shipping().setDelays(delays); }

void DemoStore::setPrescriptions(PrescriptionNames names) {
    std::lock_guard lock(shared_.mutex);
    shared_.prescriptions = std::move(names);
}

void DemoStore::setShoppers(Faces faces, KeptPictures pictures) {
    std::lock_guard lock(shared_.mutex);
    faces_ = std::move(faces);
    keptPictures_ = std::move(pictures);
}

void DemoStore::setWrittenReviews(WrittenReviews reviews) {
    std::lock_guard lock(shared_.mutex);
    writtenReviews_ = std::move(reviews);
}

base::Json DemoStore::writtenReviews(std::int64_t productId) {
    WrittenReviews reviews;
    {
        std::lock_guard lock(shared_.mutex);
        reviews = writtenReviews_;
    }
    return reviews ? reviews(productId) : base::Json();
}

DemoStore::Face DemoStore::faceOf(std::int64_t user) {
    Faces faces;
    {
        std::lock_guard lock(shared_.mutex);
        faces = faces_;
    }
    return faces ? faces(user) : Face{};
}

bool DemoStore::keepsPicture(std::int64_t user, const std::string& path) {
    KeptPictures pictures;
    {
        std::lock_guard lock(shared_.mutex);
        pictures = keptPictures_;
    }
    return pictures && pictures(user, path);
}

std::int64_t DemoStore::now() {
    std::lock_guard lock(shared_.mutex);
    return shared_.now();
}

std::int64_t DemoStore::seedAge(const base::Json& seedReply) const { return shared_.seedAge(seedReply); }

std::string DemoStore::orderNumber(std::int64_t createdAt, std::int64_t serial) {
    char number[40];
    std::snprintf(number, sizeof number, "KV%013lld%04lld", static_cast<long long>(createdAt),
                  static_cast<long long>(serial % 10000));
    return number;
}

std::int64_t DemoStore::amountToPay(std::int64_t goods, std::int64_t delivery, std::int64_t voucher,
                                    std::int64_t shareSaving, bool shared) {
    const std::int64_t rest = goods + delivery - voucher - shareSaving;
    if (rest > 0) return rest;
    return shared ? 0 : delivery;
}

std::optional<DemoStore::ProductState> DemoStore::productState(std::int64_t productId) {
    std::lock_guard lock(shared_.mutex);
    orders_->closeOverdue();
    return prices_.stateOf(productId);
}

int DemoStore::orderState(const std::string& orderNo) { return orders_->orderState(orderNo); }
