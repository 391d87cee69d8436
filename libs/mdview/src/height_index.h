#pragma once

// Heights of the view's items with prefix sums (a Fenwick tree), so that the top of any item
// and the item at any height are found in O(log n) while heights change one by one as items
// are measured.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mdview {

class HeightIndex {
public:
    // Replaces all heights.
    void assign(std::vector<float> heights);
    std::size_t size() const { return heights_.size(); }
    float height(std::size_t index) const { return heights_[index]; }
    void set_height(std::size_t index, float height);

    // Sum of the heights of the items before `index` (index may equal size()).
    double top(std::size_t index) const;
    double total() const { return total_; }
    // The item whose span holds `y` (clamped to the first and last item); 0 when empty.
    std::size_t item_at(double y) const;

private:
    std::vector<float> heights_;
    std::vector<double> tree_; // 1-based Fenwick tree
    double total_ = 0;
    std::size_t top_bit_ = 0;
};

} // namespace mdview
