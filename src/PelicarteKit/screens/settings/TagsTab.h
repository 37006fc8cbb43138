#pragma once

#include "PelicarteKit/screens/settings/SettingsPage.h"

#include "PelicarteCore/model/Tag.h"

#include <QHash>
#include <QUuid>

class QLabel;
class QVBoxLayout;

namespace pelicarte {

class CurationAsking;
class CurationReading;
class TagRow;

// The Tags tab: the model's tags, one row each in the list's order, under the line that adds one.
// It keeps no copy of the list; rows are kept by tag id while their tag stays in the list.
class TagsTab final : public SettingsPage {
    Q_OBJECT

public:
    TagsTab(const CurationReading& curation, CurationAsking& asking, QWidget* parent = nullptr);

    QList<TagRow*> rows() const;

private:
    void showTags(const QList<Tag>& tags);

    CurationAsking& m_curation;
    QWidget* m_card = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_divider = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QHash<QUuid, TagRow*> m_rowsById;
    QList<QUuid> m_order;
};

} // namespace pelicarte
