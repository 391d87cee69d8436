/*
 * Stores the heights beside a tree of partial sums, where slot i covers the last (lowest set bit
 * of i) items up to item i - 1, so a height change, a prefix sum and a search each visit O(log n)
 * slots.
 */
#include "height_index.h"

namespace mdview {

void HeightIndex::assign(std::vector<float> heights) {
    heights_ = std::move(heights);
    const std::size_t n = heights_.size();
    tree_.assign(n + 1, 0.0);
    total_ = 0;
    for (std::size_t i = 0; i < n; ++i) {
        tree_[i + 1] += heights_[i];
        total_ += heights_[i];
        // Adding the lowest set bit gives the slot that also covers this one: slot 6 (110) feeds
        // slot 8.
        const std::size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
        if (parent <= n)
            tree_[parent] += tree_[i + 1];
    }
    top_bit_ = 1;
    while (top_bit_ * 2 <= n)
        top_bit_ *= 2;
}

void HeightIndex::set_height(std::size_t index, float height) {
    const double delta = double(height) - double(heights_[index]);
    if (delta == 0)
        return;
    heights_[index] = height;
    total_ += delta;
    for (std::size_t i = index + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += delta;
}

double HeightIndex::top(std::size_t index) const {
    double sum = 0;
    for (std::size_t i = index; i > 0; i -= i & (~i + 1))
        sum += tree_[i];
    return sum;
}

std::size_t HeightIndex::item_at(double y) const {
    const std::size_t n = heights_.size();
    if (n == 0 || y <= 0)
        return 0;
    // Largest count of leading items whose total height is <= y.
    std::size_t position = 0;
    double remaining = y;
    for (std::size_t step = top_bit_; step > 0; step /= 2) {
        const std::size_t next = position + step;
        // With <=, a boundary belongs to the item below it: heights 10 and 20 with y = 10 give
        // item 1.
        if (next <= n && tree_[next] <= remaining) {
            position = next;
            remaining -= tree_[next];
        }
    }
    return position < n ? position : n - 1;
}

} // namespace mdview
