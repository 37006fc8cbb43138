/*
 * Maps key presses to editing commands and commands to their names, which have the form of Cocoa
 * action selectors, trailing colon included. The two functions are independent tables without
 * state: editingCommandForKey() picks a command from the key code and Shift, and
 * editingCommandName() spells a command out. The names cover more commands than the keys produce;
 * moveToBeginningOfLine, for one, has a name but no key here.
 */
#include "Kestrix/view/EditingCommand.h"

#include "Kestrix/view/KeyInput.h"

#include <Qt>

namespace kestrix {

std::string_view editingCommandName(EditingCommand command) {
    // Having no default label lets a compiler warn when an enumerator is added without a name. The
    // views returned point at string literals, so they stay valid for the whole run.
    switch (command) {
    case EditingCommand::insertNewline:
        return "insertNewline:";
    case EditingCommand::cancelOperation:
        return "cancelOperation:";
    case EditingCommand::deleteBackward:
        return "deleteBackward:";
    case EditingCommand::moveUp:
        return "moveUp:";
    case EditingCommand::moveDown:
        return "moveDown:";
    case EditingCommand::moveLeft:
        return "moveLeft:";
    case EditingCommand::moveRight:
        return "moveRight:";
    case EditingCommand::insertTab:
        return "insertTab:";
    case EditingCommand::insertBacktab:
        return "insertBacktab:";
    case EditingCommand::moveToBeginningOfLine:
        return "moveToBeginningOfLine:";
    case EditingCommand::moveToEndOfLine:
        return "moveToEndOfLine:";
    case EditingCommand::scrollToBeginningOfDocument:
        return "scrollToBeginningOfDocument:";
    case EditingCommand::scrollToEndOfDocument:
        return "scrollToEndOfDocument:";
    case EditingCommand::scrollPageUp:
        return "scrollPageUp:";
    case EditingCommand::scrollPageDown:
        return "scrollPageDown:";
    case EditingCommand::pageUp:
        return "pageUp:";
    case EditingCommand::pageDown:
        return "pageDown:";
    case EditingCommand::pageDownAndModifySelection:
        return "pageDownAndModifySelection:";
    case EditingCommand::moveToLeftEndOfLine:
        return "moveToLeftEndOfLine:";
    case EditingCommand::moveToRightEndOfLine:
        return "moveToRightEndOfLine:";
    case EditingCommand::deleteForward:
        return "deleteForward:";
    case EditingCommand::moveUpAndModifySelection:
        return "moveUpAndModifySelection:";
    case EditingCommand::moveDownAndModifySelection:
        return "moveDownAndModifySelection:";
    case EditingCommand::moveLeftAndModifySelection:
        return "moveLeftAndModifySelection:";
    case EditingCommand::moveRightAndModifySelection:
        return "moveRightAndModifySelection:";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "";
}

std::optional<EditingCommand> editingCommandForKey(const KeyInput& key) {
    // Shift is the only modifier consulted; others held with the key do not change the result.
    const bool shift = key.shift;
    switch (key.qtKey) {
    case Qt::Key_Return:
    // Qt reports the main Return key and the keypad's Enter as different codes, so both are
    // listed.
    case Qt::Key_Enter:
        return EditingCommand::insertNewline;
    case Qt::Key_Escape:
        return EditingCommand::cancelOperation;
    case Qt::Key_Backspace:
        return EditingCommand::deleteBackward;
    case Qt::Key_Delete:
        return EditingCommand::deleteForward;
    case Qt::Key_Tab:
        return shift ? EditingCommand::insertBacktab : EditingCommand::insertTab;
    case Qt::Key_Backtab:
        // Qt usually delivers Shift+Tab as this separate key code, while the Tab case above
        // handles events that keep Key_Tab with Shift set. Both lead to the same command.
        return EditingCommand::insertBacktab;
    case Qt::Key_Up:
        return shift ? EditingCommand::moveUpAndModifySelection : EditingCommand::moveUp;
    case Qt::Key_Down:
        return shift ? EditingCommand::moveDownAndModifySelection : EditingCommand::moveDown;
    case Qt::Key_Left:
        return shift ? EditingCommand::moveLeftAndModifySelection : EditingCommand::moveLeft;
    case Qt::Key_Right:
        return shift ? EditingCommand::moveRightAndModifySelection : EditingCommand::moveRight;
    case Qt::Key_Home:
        // Home and End go to the ends of the document, not of the line, with or without Shift.
        return EditingCommand::scrollToBeginningOfDocument;
    case Qt::Key_End:
        return EditingCommand::scrollToEndOfDocument;
    case Qt::Key_PageUp:
        return EditingCommand::scrollPageUp;
    case Qt::Key_PageDown:
        return shift ? EditingCommand::pageDownAndModifySelection : EditingCommand::scrollPageDown;
    default:
        // Keys without a command, such as ordinary letters, give no value, so a caller must test
        // the result before using it.
        return std::nullopt;
    }
}

} // namespace kestrix
