#pragma once

#include <QObject>

namespace pelicarte {

// Whether the rows of a list keep their places now, the pointer being over them: a click aimed at
// a row must find that row there. Lists listed anew meanwhile catch up once it is released.
class RowPlaceHold : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool held() const { return m_held; }
    void setHeld(bool held);

Q_SIGNALS:
    void released();

private:
    bool m_held = false;
};

} // namespace pelicarte
