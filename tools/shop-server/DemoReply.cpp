#include "tools/shop-server/DemoReply.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

std::optional<std::int64_t> demoFormInteger(const std::map<std::string, std::string>& form, const char* key) {
    const auto found = form.find(key);
    const std::string text = found == form.end() ? std::string() : found->second;
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(text);
}

std::int64_t demoJsonInteger(const base::Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos) {
            return std::stoll(text);
        }
    }
    return 0;
}

base::Json demoReadJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return base::Json::parse(text.str(), nullptr, false);
}

std::int64_t demoNowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
