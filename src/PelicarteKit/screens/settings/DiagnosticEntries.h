#pragma once

#include "PelicarteCore/diagnostics/DiagnosticEntry.h"

#include <QAbstractListModel>

namespace pelicarte {

// The log entries a list shows, oldest first, one row each. The display text is the message; the
// entry itself is there for the row that draws it.
class DiagnosticEntries final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int entryRole = Qt::UserRole + 1;

    explicit DiagnosticEntries(QObject* parent = nullptr);

    void setEntries(QList<DiagnosticEntry> entries);
    const QList<DiagnosticEntry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The line under the message: the time of day with seconds, " · ", the category.
    static QString detailLine(const DiagnosticEntry& entry);

private:
    QList<DiagnosticEntry> m_entries;
};

} // namespace pelicarte

Q_DECLARE_METATYPE(pelicarte::DiagnosticEntry)
