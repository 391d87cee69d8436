/*
 * Gives write access to a configuration's plugin registry, copying it first if other owners share
 * it, and reads string payloads of custom nodes.
 */
#include "mdview/view_config.h"

namespace mdview {

PluginRegistry& ViewConfig::mutable_registry() {
    if (!registry) {
        registry = std::make_shared<PluginRegistry>();
    } else if (registry.use_count() > 1) {
        registry = std::make_shared<PluginRegistry>(*registry);
    }
    return *registry;
}

const std::string* payload_string(const CustomNode& node) {
    if (!node.payload)
        return nullptr;
    // The pointer form of any_cast gives null, not an exception, when another type is stored.
    return std::any_cast<std::string>(node.payload.get());
}

} // namespace mdview
