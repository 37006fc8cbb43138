#pragma once

#include "Kestrix/engine/SearchOptions.h"

#include <QFrame>

#include <functional>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace kestrix {

// The small rounded panel over the top of a terminal view: a search field, previous and next
// buttons, three option boxes and a close button. It knows nothing of the terminal and reports
// what the user does through its callbacks; an empty callback makes its action do nothing.
class TerminalFindBarView : public QFrame {
    Q_OBJECT

public:
    explicit TerminalFindBarView(QWidget* parent = nullptr);

    std::function<void(const QString&)> onSearchChanged;
    std::function<void()> onFindNext;
    std::function<void()> onFindPrevious;
    std::function<void()> onClose;
    std::function<void(const SearchOptions&)> onOptionsChanged;

    QLineEdit* searchField() const { return searchField_; }
    QToolButton* previousButton() const { return previousButton_; }
    QToolButton* nextButton() const { return nextButton_; }
    QToolButton* closeButton() const { return closeButton_; }
    QCheckBox* caseSensitiveButton() const { return caseSensitiveButton_; }
    QCheckBox* regexButton() const { return regexButton_; }
    QCheckBox* wholeWordButton() const { return wholeWordButton_; }

    // The options the three boxes show.
    SearchOptions options() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup();
    QToolButton* configureButton(const QIcon& icon, const QString& tooltip,
                                 const std::function<void()>* action);
    QCheckBox* configureOptionButton(const QString& title, const QString& tooltip);
    // Return goes forward, Shift-Return back.
    void searchFieldAction(bool shift);
    static void call(const std::function<void()>& callback);

    QLineEdit* searchField_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QCheckBox* caseSensitiveButton_ = nullptr;
    QCheckBox* regexButton_ = nullptr;
    QCheckBox* wholeWordButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
};

} // namespace kestrix
