/*
 * Finds entries of kActions by id or by exact name.
 */
#include "reader/actions.h"

namespace orvane {

const ActionInfo& action_info(ActionId id) {
    // Indexing works only while the table keeps the enum's order.
    return kActions[static_cast<std::size_t>(id)];
}

std::optional<ActionId> action_from_name(std::string_view name) {
    for (const auto& action : kActions)
        if (action.name == name)
            return action.id;
    return std::nullopt;
}

} // namespace orvane
