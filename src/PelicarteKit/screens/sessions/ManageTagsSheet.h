#pragma once

#include "PelicarteCore/model/Tag.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pelicarte {

class ManageTagsRow;

// Every tag with its name field, colour swatches and delete button. Colour changes, deletions
// and submitted renames act at once, so the sheet has only "Done". Rows are kept by tag id, so
// a row's draft survives a new list.
class ManageTagsSheet : public QDialog {
    Q_OBJECT

public:
    explicit ManageTagsSheet(const QList<Tag>& tags, QWidget* parent = nullptr);
    ~ManageTagsSheet() override;

    void setTags(const QList<Tag>& tags);
    QList<ManageTagsRow*> rows() const;
    QLabel* emptyText() const { return m_empty; }
    QPushButton* doneButton() const { return m_done; }

Q_SIGNALS:
    void renameRequested(const QUuid& id, const QString& name);
    void recolorRequested(const QUuid& id, TagColor color);
    void deleteRequested(const QUuid& id);

private:
    ManageTagsRow* makeRow(const Tag& tag);

    QLabel* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rowLayout;
    QPushButton* m_done;
    QList<QUuid> m_order;
    QHash<QUuid, ManageTagsRow*> m_rows;
};

} // namespace pelicarte
