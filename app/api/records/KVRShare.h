#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"
#include "app/api/records/KVRShareItem.h"

// A share the user published, with its products. The share list keeps them in a keyed archive together with the
// row height it computed for each.
class KVRShare : public base::Codable {
public:
    static std::shared_ptr<KVRShare> shareWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::int64_t sharedID = 0;
    std::optional<std::string> sceneAreaId; // not archived
    std::int64_t type = 0;
    std::optional<std::string> thumbNail; // picture URL
    std::optional<std::string> image; // picture URL
    std::optional<std::string> title;
    std::optional<std::string> contentDescription;
    std::optional<std::string> url; // page URL
    std::optional<std::string> access_token;
    std::optional<std::string> createTime; // "yyyy-MM-dd HH:mm:ss" in the current time zone
    std::optional<std::vector<std::shared_ptr<KVRShareItem>>> items;
    double height = 0.0; // row height computed by the share list; archived as a float
};
