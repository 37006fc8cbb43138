#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace pelicarte {

// A session's last screen lines as plain, selectable text under its label and a line saying how
// much is shown; a short message when nothing was captured. Renders what it is given.
class TerminalPreviewContent : public QWidget {
    Q_OBJECT

public:
    TerminalPreviewContent(const std::optional<QString>& rawText, const QString& sessionLabel,
                           QWidget* parent = nullptr);

    void setRawText(const std::optional<QString>& rawText);

    // The label as given; the title shows it cut in the middle when too long.
    const QString& sessionLabel() const { return m_sessionLabel; }
    QLabel& titleLabel() const { return *m_title; }
    QLabel& summaryLabel() const { return *m_summary; }
    // Exactly one of the two shows.
    QLabel& emptyMessage() const { return *m_empty; }
    QPlainTextEdit& screenText() const { return *m_screen; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideTitle();

    QString m_sessionLabel;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_empty = nullptr;
    QPlainTextEdit* m_screen = nullptr;
};

} // namespace pelicarte
