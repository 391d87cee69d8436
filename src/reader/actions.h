#pragma once

// The Reader's eleven commands, each a unit action named "orvane::<Type>". Ten of them have a
// window-wide keystroke; orvane::ToggleTheme is reached only through the toolbar.

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class ActionId {
    OpenFile,
    Find,
    FindNext,
    FindPrevious,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    ToggleSidebar,
    ToggleEdit,
    Save,
    ToggleTheme,
};

// Every action carries no data: two actions are equal exactly when their types are.
template <ActionId Id>
struct UnitAction {
    static constexpr ActionId id = Id;
    friend constexpr bool operator==(UnitAction, UnitAction) { return true; }
};

using OpenFile = UnitAction<ActionId::OpenFile>;
using Find = UnitAction<ActionId::Find>;
using FindNext = UnitAction<ActionId::FindNext>;
using FindPrevious = UnitAction<ActionId::FindPrevious>;
using ZoomIn = UnitAction<ActionId::ZoomIn>;
using ZoomOut = UnitAction<ActionId::ZoomOut>;
using ZoomReset = UnitAction<ActionId::ZoomReset>;
using ToggleSidebar = UnitAction<ActionId::ToggleSidebar>;
using ToggleEdit = UnitAction<ActionId::ToggleEdit>;
using Save = UnitAction<ActionId::Save>;
using ToggleTheme = UnitAction<ActionId::ToggleTheme>;

struct ActionInfo {
    ActionId id;
    std::string_view name;      // "orvane::OpenFile"
    std::string_view keystroke; // "ctrl-o"; empty when the action has none
};

// In the order in which the keystrokes are bound; ToggleTheme, without one, comes last.
inline constexpr std::array<ActionInfo, 11> kActions = {{
    {ActionId::OpenFile, "orvane::OpenFile", "ctrl-o"},
    {ActionId::Find, "orvane::Find", "ctrl-f"},
    {ActionId::FindNext, "orvane::FindNext", "f3"},
    {ActionId::FindPrevious, "orvane::FindPrevious", "shift-f3"},
    {ActionId::ZoomIn, "orvane::ZoomIn", "ctrl-="},
    {ActionId::ZoomOut, "orvane::ZoomOut", "ctrl--"},
    {ActionId::ZoomReset, "orvane::ZoomReset", "ctrl-0"},
    {ActionId::ToggleSidebar, "orvane::ToggleSidebar", "ctrl-\\"},
    {ActionId::ToggleEdit, "orvane::ToggleEdit", "ctrl-e"},
    {ActionId::Save, "orvane::Save", "ctrl-s"},
    {ActionId::ToggleTheme, "orvane::ToggleTheme", ""},
}};

const ActionInfo& action_info(ActionId id);

// Builds an action from its registered name; any parameter is ignored.
std::optional<ActionId> action_from_name(std::string_view name);

} // namespace orvane
