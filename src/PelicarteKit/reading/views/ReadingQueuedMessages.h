#pragma once

#include <QStringList>
#include <QWidget>

namespace pelicarte {

// The messages a busy agent holds in its queue, as pending rows of the user's at the end of
// the conversation, and a note that they wait. Their texts come from the server's screen and
// are shown as plain text.
class ReadingQueuedMessages : public QWidget {
    Q_OBJECT

public:
    ReadingQueuedMessages(QStringList messages, bool isLight, QWidget* parent = nullptr);

    const QStringList& messages() const { return m_messages; }
    static QString accessibleLabel(const QStringList& messages);

private:
    QWidget* makeRow(const QString& message);

    QStringList m_messages;
    bool m_isLight;
};

} // namespace pelicarte
