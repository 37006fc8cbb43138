#pragma once

#include <QToolButton>

#include <optional>

class QFrame;

namespace pelicarte {

// The row's peek at a session's captured screen: a click toggles a popup with the text.
class TerminalPreviewButton : public QToolButton {
    Q_OBJECT

public:
    TerminalPreviewButton(const std::optional<QString>& rawText, const QString& sessionLabel,
                          QWidget* parent = nullptr);

    void setRawText(const std::optional<QString>& rawText);
    bool isShowing() const;
    QString shownText() const;

private:
    void toggle();

    std::optional<QString> m_rawText;
    QString m_sessionLabel;
    QFrame* m_popup = nullptr;
};

} // namespace pelicarte
