#pragma once

#include <QWidget>

class QLabel;

namespace pelicarte {

// A detail view's header: its title in a bold second-level title font over a secondary line.
// Both are plain text: names come from the user and from servers.
class ViewHeader : public QWidget {
    Q_OBJECT

public:
    ViewHeader(int lineSpacing, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace pelicarte
