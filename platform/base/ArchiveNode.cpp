#include "platform/base/ArchiveNode.h"

#include <algorithm>
#include <iterator>

namespace base {

ArchiveNode ArchiveNode::text(std::string value) {
    ArchiveNode node;
    node.kind = Kind::Text;
    node.bytes = std::move(value);
    return node;
}

ArchiveNode ArchiveNode::boolean(bool value) {
    ArchiveNode node;
    node.kind = Kind::Bool;
    node.flag = value;
    return node;
}

ArchiveNode ArchiveNode::integerNumber(std::int64_t value) {
    ArchiveNode node;
    node.kind = Kind::Integer;
    node.integer = static_cast<std::uint64_t>(value);
    return node;
}

ArchiveNode ArchiveNode::realNumber(double value) {
    ArchiveNode node;
    node.kind = Kind::Real;
    node.real = value;
    return node;
}

ArchiveNode ArchiveNode::date(double secondsSince2001) {
    ArchiveNode node;
    node.kind = Kind::Date;
    node.real = secondsSince2001;
    return node;
}

ArchiveNode ArchiveNode::data(std::string_view value) {
    ArchiveNode node;
    node.kind = Kind::Data;
    node.bytes.assign(value);
    return node;
}

ArchiveNode ArchiveNode::array() {
    ArchiveNode node;
    node.kind = Kind::Array;
    return node;
}

ArchiveNode ArchiveNode::dictionary() { return ArchiveNode{}; }

void ArchiveNode::set(std::string key, ArchiveNode value) {
    // Records have a few dozen keys at most, so a look along the keys is the cheapest way to find one.
    if (const auto found = std::find(keys.begin(), keys.end(), key); found != keys.end()) {
        children[static_cast<std::size_t>(std::distance(keys.begin(), found))] = std::move(value);
        return;
    }
    keys.push_back(std::move(key));
    children.push_back(std::move(value));
}

void ArchiveNode::append(std::string key, ArchiveNode value) {
    keys.push_back(std::move(key));
    children.push_back(std::move(value));
}

void ArchiveNode::remove(std::string_view key) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return;
    const auto index = std::distance(keys.begin(), found);
    keys.erase(found);
    children.erase(children.begin() + index);
}

} // namespace base
