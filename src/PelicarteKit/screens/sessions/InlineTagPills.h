#pragma once

#include "PelicarteCore/model/Tag.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace pelicarte {

// A session's tags as compact pills, cut after maxVisible and followed by "+N" for the rest.
// Without tags it takes no room at all.
class InlineTagPills : public QWidget {
    Q_OBJECT

public:
    InlineTagPills(const QList<Tag>& tags, int maxVisible, QWidget* parent = nullptr);

    void setTags(const QList<Tag>& tags);
    const QList<Tag>& tags() const { return m_tags; }
    // "+2" for five tags cut after three; empty when every tag shows.
    static QString overflowText(qsizetype tagCount, int maxVisible);

private:
    QList<Tag> m_tags;
    int m_maxVisible;
};

} // namespace pelicarte
