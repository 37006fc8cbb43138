#pragma once

#include "PelicarteKit/reading/views/MarkdownTextBlock.h"

#include "PelicarteCore/reading/ReadingMessage.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pelicarte {

class MarkdownMessage;

// One message of the readable conversation: a 36-point gutter with the speaker's avatar (or,
// for a grouped row under the pointer, its time), and a column with the header, the markdown
// text, the images and the collapsible reasoning and tool activity. User rows are tinted and
// barred in the accent colour; assistant rows fill only under the pointer.
class MessageRow : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        ReadingMessage message;
        bool isLight = false;
        std::optional<QImage> userAvatar;
        QString assistantName;
        bool groupedWithPrevious = false;
        bool isExpanded = false;
        bool isToolActivityExpanded = false;
        MarkdownTextBlock::LinkHandler onLink;
        // The time labels are worked out against this.
        QDateTime now;
    };

    // What a row's height depends on besides its message and width.
    struct Shape {
        bool grouped = false;
        bool reasoningOpen = false;
        bool toolsOpen = false;
        bool isLight = false;
    };

    static constexpr int gutterWidth = 36;

    explicit MessageRow(Inputs inputs, QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs inputs);
    // Lets go of the message's pieces (its laid-out texts, its pictures) while the row waits in
    // a pool; setInputs makes them anew.
    void releaseContent();
    std::optional<QString> timeLabel() const;
    QString reasoningSummary() const;
    QString toolActivityAccessibilityLabel() const;
    bool isHovering() const { return m_hovering; }
    // The fill under the whole row, by role, appearance and hover.
    static QColor rowFill(bool isUser, bool isLight, bool hovering, const QColor& accent);

    // The row's height at a width from the same numbers the row lays itself out with, one text
    // layout per running text and no widget; none for a message with images or a table, which
    // only the row itself measures.
    static std::optional<int> measure(const ReadingMessage& message, const Shape& shape, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Lays out the deferred texts of a long message within [top, bottom) of the row at a width;
    // returns how much the part of the row above `above` grew.
    qreal layOutRange(int width, qreal top, qreal bottom, qreal above);

Q_SIGNALS:
    // The reasoning's or the tool activity's toggle was clicked.
    void reasoningToggled();
    void toolActivityToggled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isUser() const;
    QWidget* makeContent();
    QWidget* header();
    static QWidget* makeHeader(const QString& speaker, const std::optional<QString>& time,
                               bool isLight, QWidget* parent);
    static int headerHeight(bool hasTime);
    static int contentWidth(int width);
    // Where the message text starts in the row.
    static int textTop(bool grouped, bool hasTime);
    QWidget* images();
    QWidget* reasoningThread();
    QWidget* toolActivityAffordance();
    QWidget* section(QWidget* toggle, QWidget* list);
    QWidget* railedList(const QList<QWidget*>& entries, int spacing);
    void paintAvatar(QPainter& painter, const QRectF& box) const;
    void paintHoverTime(QPainter& painter) const;

    Inputs m_inputs;
    bool m_hovering = false;
    QWidget* m_content = nullptr;
    MarkdownMessage* m_text = nullptr;
};

} // namespace pelicarte
