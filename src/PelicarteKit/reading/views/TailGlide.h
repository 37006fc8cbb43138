#pragma once

#include <QObject>

#include <functional>

class QPropertyAnimation;
class QScrollBar;

namespace pelicarte {

// A scroll bar's glide to its end: a quarter second, eased out. Content that grew on the way
// is caught up with when it finishes, unless following stopped meanwhile.
class TailGlide : public QObject {
    Q_OBJECT

public:
    TailGlide(QScrollBar& bar, std::function<bool()> following, QObject* parent);

    // From where the bar is to its end now; a glide already running starts afresh.
    void start();
    void stop();
    bool isRunning() const;

private:
    QScrollBar& m_bar;
    QPropertyAnimation* m_animation;
};

} // namespace pelicarte
