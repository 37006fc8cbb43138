#pragma once

#include "PelicarteCore/policy/SessionConnectionInfo.h"

#include <QFrame>

class QClipboard;
class QLabel;
class QPushButton;

namespace pelicarte {

// How to reach one session, in a popup: its names, conversation id, user, server and working
// directory, and one button that copies all of it with a ready ssh command. It shows what it is
// given and changes nothing but the clipboard.
class SessionConnectionInfoPopover : public QFrame {
    Q_OBJECT

public:
    explicit SessionConnectionInfoPopover(const SessionConnectionInfo& info,
                                          QWidget* parent = nullptr);

    bool copied() const { return m_copied; }
    QPushButton& copyButton() const { return *m_copyButton; }
    // The value labels in the order of the info's fields.
    QList<QLabel*> valueLabels() const { return m_values; }

    void copyAll();

private:
    void addFieldRows(QWidget* parentWidget);
    void showCopyState();

    SessionConnectionInfo m_info;
    QPushButton* m_copyButton = nullptr;
    QList<QLabel*> m_values;
    bool m_copied = false;
};

} // namespace pelicarte
