/*
 * Builds a find panel and turns what the user does in it into calls of the owner's callbacks.
 * Typing, button clicks and option changes arrive through Qt signals, while Return and Escape are
 * caught by an event filter on the search field before the field sees them. Both routes end in the
 * same callback members, which are read at the moment of the event, so the owner can set or
 * replace them at any time after construction.
 */
#include "Kestrix/view/TerminalFindBarView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace kestrix {

TerminalFindBarView::TerminalFindBarView(QWidget* parent) : QFrame(parent) {
    setup();
}

void TerminalFindBarView::setup() {
    setObjectName(QStringLiteral("TerminalFindBar"));
    setAttribute(Qt::WA_StyledBackground);
    // The name selector limits the rule to the panel; a bare declaration would give the child
    // controls the border and background too.
    setStyleSheet(QStringLiteral("#TerminalFindBar { background: palette(window); "
                                 "border: 1px solid palette(mid); border-radius: 8px; }"));

    searchField_ = new QLineEdit(this);
    searchField_->setPlaceholderText(QStringLiteral("Find"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setMinimumWidth(200);
    searchField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    searchField_->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so filling the field from code
    // does not start a search.
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onSearchChanged) {
            onSearchChanged(text);
        }
    });

    QStyle* const s = style();
    previousButton_ =
        configureButton(s->standardIcon(QStyle::SP_ArrowUp), tr("Previous"), &onFindPrevious);
    nextButton_ = configureButton(s->standardIcon(QStyle::SP_ArrowDown), tr("Next"), &onFindNext);
    caseSensitiveButton_ = configureOptionButton(QStringLiteral("Aa"), tr("Case Sensitive"));
    regexButton_ = configureOptionButton(QStringLiteral(".*"), tr("Regex"));
    wholeWordButton_ = configureOptionButton(QStringLiteral("Word"), tr("Whole Word"));
    closeButton_ =
        configureButton(s->standardIcon(QStyle::SP_TitleBarCloseButton), tr("Close"), &onClose);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    // The order of this list is the order on screen, and also places the controls independently of
    // the order they were made in.
    for (QWidget* control : std::initializer_list<QWidget*>{
             searchField_, previousButton_, nextButton_, caseSensitiveButton_, regexButton_,
             wholeWordButton_, closeButton_}) {
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
}

QToolButton* TerminalFindBarView::configureButton(const QIcon& icon, const QString& tooltip,
                                                  const std::function<void()>* action) {
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    button->setToolTip(tooltip);
    button->setAccessibleDescription(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // The lambda holds the address of the callback member, not a copy. A copy taken here would
    // stay empty, since setup runs in the constructor, before the owner can assign anything.
    connect(button, &QToolButton::clicked, this, [action] { call(*action); });
    return button;
}

QCheckBox* TerminalFindBarView::configureOptionButton(const QString& title,
                                                      const QString& tooltip) {
    auto* box = new QCheckBox(title, this);
    QFont small = box->font();
    small.setPointSizeF(11);
    box->setFont(small);
    box->setToolTip(tooltip);
    // Without focus on click, the keyboard stays with the search field while options are switched.
    box->setFocusPolicy(Qt::NoFocus);
    connect(box, &QCheckBox::toggled, this, [this] {
        if (onOptionsChanged) {
            // A change to one box reports the state of all three, so the receiver need not merge
            // it with earlier values.
            onOptionsChanged(options());
        }
    });
    return box;
}

// Reads the boxes directly and keeps no copy; it needs setup to have created all three.
SearchOptions TerminalFindBarView::options() const {
    return {.caseSensitive = caseSensitiveButton_->isChecked(),
            .regex = regexButton_->isChecked(),
            .wholeWord = wholeWordButton_->isChecked()};
}

void TerminalFindBarView::searchFieldAction(bool shift) {
    call(shift ? onFindPrevious : onFindNext);
}

void TerminalFindBarView::call(const std::function<void()>& callback) {
    // Invoking an empty std::function throws, so an unset callback is skipped here.
    if (callback) {
        callback();
    }
}

bool TerminalFindBarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchField_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            call(onClose);
            // Returning true consumes the key: the field does not act on it and it does not travel
            // on to a parent widget.
            return true;
        }
        // Key_Enter is the one on the numeric keypad.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            searchFieldAction(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kestrix
