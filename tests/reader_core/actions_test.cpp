/*
 * Checks the action table against the keystroke parser and the lookup by name. Each keystroke text
 * has to parse to the Qt key sequence written out here, malformed texts have to be refused, and
 * each name has to lead back to its own id.
 */
#include "reader/actions.h"
#include "reader/keystroke.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Actions, EveryKeystrokeParsesToItsKey) {
    const std::pair<ActionId, QKeySequence> expected[] = {
        {ActionId::OpenFile, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ActionId::Find, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {ActionId::FindNext, QKeySequence(Qt::Key_F3)},
        {ActionId::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {ActionId::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {ActionId::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {ActionId::ZoomReset, QKeySequence(Qt::CTRL | Qt::Key_0)},
        {ActionId::ToggleSidebar, QKeySequence(Qt::CTRL | Qt::Key_Backslash)},
        {ActionId::ToggleEdit, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {ActionId::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    for (auto [id, sequence] : expected) {
        auto parsed = reader::parse_keystroke(action_info(id).keystroke);
        // An ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(parsed) << action_info(id).name;
        EXPECT_EQ(*parsed, sequence) << action_info(id).name;
    }
    EXPECT_TRUE(action_info(ActionId::ToggleTheme).keystroke.empty());
}

// Covers a missing key, a missing or unknown modifier, a repeated one, a non-ASCII key, and
// function key numbers just past either end.
TEST(Actions, MalformedKeystrokesDoNotParse) {
    for (const char* text : {"", "ctrl-", "ctrl", "ctrl-ö", "hyper-x", "f0", "f25", "ctrl-ctrl-x"})
        EXPECT_FALSE(reader::parse_keystroke(text)) << text;
}

TEST(Actions, BuiltByName) {
    for (const auto& action : kActions)
        EXPECT_EQ(action_from_name(action.name), action.id);
    EXPECT_FALSE(action_from_name("orvane::Quit"));
    // Checked at compile time, so the comparison has to stay constexpr.
    static_assert(OpenFile{} == OpenFile{});
}

} // namespace
} // namespace orvane
