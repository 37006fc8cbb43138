#pragma once

#include <QPointer>
#include <QToolButton>

#include <optional>

class QFrame;

namespace pelicarte {

class TerminalPreviewContent;

// A peek at a session's captured screen without opening it: a click opens a popover with the
// last lines. It fetches nothing; callers pass the text the model keeps from its sampling.
class TerminalPreviewButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr const char* peekLabel = "Peek at this session's screen";

    // interceptsRowTap: the button sits in a row or card that reacts to clicks itself, so the
    // icon takes the press before the row sees a click.
    TerminalPreviewButton(const std::optional<QString>& rawText, const QString& sessionLabel,
                          bool interceptsRowTap, QWidget* parent = nullptr);
    // In a session row or card that opens the session on a click: the icon intercepts.
    TerminalPreviewButton(const std::optional<QString>& rawText, const QString& sessionLabel,
                          QWidget* parent);

    // Newer text shows at once in an open popover.
    void setRawText(const std::optional<QString>& rawText);
    void setSessionLabel(const QString& sessionLabel);
    bool interceptsRowTap() const { return m_interceptsRowTap; }

    // Opens the popover under the icon; it only ever opens it.
    void showPreview();
    bool isShowing() const;
    // The popover's content while it shows.
    TerminalPreviewContent* content() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QString> m_rawText;
    QString m_sessionLabel;
    bool m_interceptsRowTap;
    QPointer<QFrame> m_popover;
    QPointer<TerminalPreviewContent> m_content;
};

} // namespace pelicarte
