#include "PelicarteKit/reading/views/ReadingTranscriptContainer.h"

#include "PelicarteKit/reading/views/RawTranscriptTextView.h"
#include "PelicarteKit/reading/views/TailGlide.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace pelicarte {

ReadingTranscriptContainer::ReadingTranscriptContainer(QWidget* parent)
    : QScrollArea(parent), m_text(new RawTranscriptTextView(this)),
      m_glide(new TailGlide(
          *verticalScrollBar(), [this] { return m_followTail; }, this)) {
    setObjectName(QStringLiteral("rawTranscript"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    m_text->setObjectName(QStringLiteral("rawText"));
    m_text->setAccessibleName(tr("Raw transcript"));
    setWidget(m_text);
    QScrollBar* const bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_followTail && !m_glide->isRunning())
            setScroll(maximum);
        report();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_settingScroll && !m_glide->isRunning() && value != verticalScrollBar()->maximum())
            m_followTail = false;
        report();
    });
}

void ReadingTranscriptContainer::setText(const QString& text) {
    m_text->setText(text);
}

void ReadingTranscriptContainer::scrollToTail(bool animated) {
    m_followTail = true;
    if (!animated) {
        m_glide->stop();
        setScroll(verticalScrollBar()->maximum());
        return;
    }
    m_glide->start();
}

void ReadingTranscriptContainer::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    report();
}

bool ReadingTranscriptContainer::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Wheel)
        stopFollowing();
    return QScrollArea::viewportEvent(event);
}

// The text view hands on the keys that move up and down; End goes back to following the tail.
void ReadingTranscriptContainer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_End:
        scrollToTail(false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        stopFollowing();
        break;
    default:
        break;
    }
    QScrollArea::keyPressEvent(event);
}

// The scroll area would bring the text it gives the focus to into view, which for a text taller
// than the view means its middle: the reader's place stays instead.
bool ReadingTranscriptContainer::focusNextPrevChild(bool next) {
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void ReadingTranscriptContainer::setScroll(int value) {
    m_settingScroll = true;
    verticalScrollBar()->setValue(value);
    m_settingScroll = false;
}

// The reader takes over: a glide in progress stops where it is.
void ReadingTranscriptContainer::stopFollowing() {
    m_glide->stop();
    m_followTail = false;
}

void ReadingTranscriptContainer::report() {
    Q_EMIT measured(m_text->geometry().bottom() + 1, viewport()->height());
}

} // namespace pelicarte
