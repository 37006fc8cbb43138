#pragma once

#include <QScrollArea>

namespace pelicarte {

class RawTranscriptTextView;
class TailGlide;

// The raw transcript's vertical scroller. It is kept across refreshes, so a new text leaves the
// reader's position and selection alone unless the tail is being followed; it reports where the
// end of the text lies against the visible bottom after every move.
class ReadingTranscriptContainer : public QScrollArea {
    Q_OBJECT

public:
    explicit ReadingTranscriptContainer(QWidget* parent = nullptr);

    RawTranscriptTextView& textView() const { return *m_text; }
    void setText(const QString& text);
    // To the end, animated on the scroll bar or at once; the end stays the end while the text
    // grows, until the reader scrolls away.
    void scrollToTail(bool animated);

Q_SIGNALS:
    // The bottom edge of the text in the visible area's coordinates, and the visible height.
    void measured(qreal bottomY, qreal viewportHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void setScroll(int value);
    void stopFollowing();
    void report();

    RawTranscriptTextView* m_text;
    TailGlide* m_glide;
    bool m_followTail = false;
    bool m_settingScroll = false;
};

} // namespace pelicarte
