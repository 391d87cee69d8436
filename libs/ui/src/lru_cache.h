/*
 * Keeps entries in a list ordered from newest to oldest use, with a hash map from key to list
 * node, so lookup, refresh and eviction take constant time on average. Both containers must change
 * together, and cost_ must stay the sum of the listed costs.
 */
#pragma once

// A least-recently-used map bounded by a total cost (bytes, or 1 per entry).

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace ui::detail {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class LruCache {
public:
    explicit LruCache(std::size_t budget)
        : budget_(budget) {}

    // The value, now most recently used; null when absent.
    Value* find(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end())
            return nullptr;
        // Relinks the node without copying it, so the iterator stored in index_ remains valid.
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->value;
    }

    // Inserts or replaces; an entry costlier than the whole budget is not kept.
    void insert(const Key& key, Value value, std::size_t cost) {
        // Takes the old cost off first. It also means that a replacement too costly to keep still
        // removes the old value.
        erase(key);
        if (cost > budget_)
            return;
        entries_.push_front(Entry{key, std::move(value), cost});
        index_.emplace(key, entries_.begin());
        cost_ += cost;
        // With budget 10 and costs 4 (oldest) and 5, adding 3 gives 12, so the 4 is evicted and 8
        // remains. The new entry fits the budget alone, so it is never the one evicted here.
        trim();
    }

    void erase(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end())
            return;
        cost_ -= it->second->cost;
        entries_.erase(it->second);
        index_.erase(it);
    }

    void clear() {
        index_.clear();
        entries_.clear();
        cost_ = 0;
    }

    void set_budget(std::size_t budget) {
        budget_ = budget;
        trim();
    }

    std::size_t size() const { return index_.size(); }
    std::size_t cost() const { return cost_; }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };

    void trim() {
        while (cost_ > budget_ && !entries_.empty()) {
            cost_ -= entries_.back().cost;
            // Comes before pop_back(), since the key is read from the node about to be destroyed.
            index_.erase(entries_.back().key);
            entries_.pop_back();
        }
    }

    std::list<Entry> entries_;
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
    std::size_t budget_;
    std::size_t cost_ = 0;
};

} // namespace ui::detail
