#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Views that scrolled away, waiting to be reused, keyed by reuse identifier (tables and grids share it).
template <class V>
class ReusePool {
public:
    // A pooled view under `key`, prepared for reuse; nullptr when none waits.
    std::shared_ptr<V> take(const std::string& key) {
        auto it = pools_.find(key);
        if (it == pools_.end() || it->second.empty()) return nullptr;
        auto view = std::move(it->second.back());
        it->second.pop_back();
        view->prepareForReuse();
        return view;
    }

    // Takes `view` off screen and keeps it under `key`; a view without a reuse identifier is let go.
    void put(const std::string& key, const std::shared_ptr<V>& view) {
        view->removeFromSuperview();
        if (!view->reuseIdentifier().empty()) pools_[key].push_back(view);
    }

    std::size_t size() const {
        std::size_t count = 0;
        for (const auto& [key, views] : pools_) count += views.size();
        return count;
    }

private:
    std::map<std::string, std::vector<std::shared_ptr<V>>> pools_;
};

} // namespace ui
