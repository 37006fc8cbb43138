#pragma once

#include <optional>
#include <string_view>

namespace kestrix {

struct KeyInput;

// The editing commands that keys without text become (the selectors a text-input system would
// choose), from a fixed table of keys.
enum class EditingCommand {
    insertNewline,
    cancelOperation,
    deleteBackward,
    moveUp,
    moveDown,
    moveLeft,
    moveRight,
    insertTab,
    insertBacktab,
    moveToBeginningOfLine,
    moveToEndOfLine,
    scrollToBeginningOfDocument,
    scrollToEndOfDocument,
    scrollPageUp,
    scrollPageDown,
    pageUp,
    pageDown,
    pageDownAndModifySelection,
    moveToLeftEndOfLine,
    moveToRightEndOfLine,
    deleteForward,
    moveUpAndModifySelection,
    moveDownAndModifySelection,
    moveLeftAndModifySelection,
    moveRightAndModifySelection,
};

// The selector's name, for example "insertNewline:".
std::string_view editingCommandName(EditingCommand command);
// The command a key (with its Shift state) stands for, if any.
std::optional<EditingCommand> editingCommandForKey(const KeyInput& key);

} // namespace kestrix
