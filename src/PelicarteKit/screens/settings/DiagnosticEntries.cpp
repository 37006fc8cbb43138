/*
 * Serves log entries to Qt views as a flat list that is replaced whole. setEntries swaps the
 * entries inside a model reset, after which views ask data for the message, the accessible text or
 * the entry itself. The accessible text ends with the line from detailLine, so it carries the same
 * time and category as a row drawn with it.
 */
#include "PelicarteKit/screens/settings/DiagnosticEntries.h"

#include <QLocale>
#include <QRegularExpression>

namespace pelicarte {

namespace {

// The locale's standard time of day with seconds, without the time zone its long form adds.
QString diagnosticEntriesTimeOfDay(const QDateTime& timestamp) {
    // In a Qt time pattern, t stands for the time zone: "HH:mm:ss t" becomes "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    QString pattern = QLocale().timeFormat(QLocale::LongFormat);
    pattern.remove(zone);
    return QLocale().toString(timestamp.toLocalTime().time(), pattern.trimmed());
}

QString diagnosticEntriesLevelWord(DiagnosticEntry::Level level) {
    switch (level) {
    case DiagnosticEntry::Level::warning:
        return QObject::tr("Warning");
    case DiagnosticEntry::Level::error:
        return QObject::tr("Error");
    case DiagnosticEntry::Level::info:
        break;
    }
    return QObject::tr("Information");
}

} // namespace

DiagnosticEntries::DiagnosticEntries(QObject* parent) : QAbstractListModel(parent) {}

void DiagnosticEntries::setEntries(QList<DiagnosticEntry> entries) {
    // The swap has to sit between the two reset calls, or views would keep indexes into the old
    // list.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int DiagnosticEntries::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DiagnosticEntries::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const DiagnosticEntry& entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return entry.message;
    case Qt::AccessibleTextRole:
        return diagnosticEntriesLevelWord(entry.level) + QStringLiteral(": ") + entry.message +
               QStringLiteral(", ") + detailLine(entry);
    case entryRole:
        return QVariant::fromValue(entry);
    default:
        return {};
    }
}

QString DiagnosticEntries::detailLine(const DiagnosticEntry& entry) {
    return diagnosticEntriesTimeOfDay(entry.timestamp) + QStringLiteral(" · ") + entry.category;
}

} // namespace pelicarte
