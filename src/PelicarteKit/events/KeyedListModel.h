#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace pelicarte {

// A list model whose rows are entries known by an id. A subclass keeps its entries and brings them
// to the wanted ones with the fewest row signals, so a view redraws the rows that changed only.
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Brings entries to the wanted ids, in order: the runs of rows not wanted go first, then each
    // wanted row is moved up from further down or inserted as make(i) of its place i. Returns, for
    // each wanted row, whether it was inserted.
    template <typename Entry, typename IdOf, typename Make>
    QList<bool> matchRows(QList<Entry>& entries, const QStringList& wanted, IdOf idOf, Make make);
    // The same where the wanted rows are next's own entries, known by the same idOf.
    template <typename Entry, typename IdOf>
    QList<bool> matchRows(QList<Entry>& entries, const QList<Entry>& next, IdOf idOf);

    // The next entries as rows that keep their places would show them: each shown entry where it
    // is, as next has it, or as it was when next left it out. Next's new entries wait: a row
    // added would move every row below it, in this list and the lists under it.
    template <typename Entry, typename IdOf>
    static QList<Entry> keptInPlace(const QList<Entry>& shown, const QList<Entry>& next, IdOf idOf);

    // Stores the row's next entry and tells the views of the roles it changed in, if any.
    template <typename Entry>
    void replaceRow(QList<Entry>& entries, int row, Entry next, const QList<int>& roles);

private:
    template <typename Entry, typename IdOf>
    void removeRowsNotIn(QList<Entry>& entries, const QStringList& wanted, IdOf idOf);
};

template <typename Entry, typename IdOf, typename Make>
QList<bool> KeyedListModel::matchRows(QList<Entry>& entries, const QStringList& wanted, IdOf idOf,
                                      Make make) {
    removeRowsNotIn(entries, wanted, idOf);
    QList<bool> inserted;
    for (int i = 0; i < wanted.size(); ++i) {
        const QString& id = wanted[i];
        if (i < entries.size() && idOf(entries[i]) == id) {
            inserted.append(false);
            continue;
        }
        int from = i + 1;
        while (from < entries.size() && idOf(entries[from]) != id)
            ++from;
        if (from < entries.size()) {
            beginMoveRows({}, from, from, {}, i);
            entries.move(from, i);
            endMoveRows();
            inserted.append(false);
            continue;
        }
        beginInsertRows({}, i, i);
        entries.insert(i, make(i));
        endInsertRows();
        inserted.append(true);
    }
    return inserted;
}

template <typename Entry, typename IdOf>
QList<Entry> KeyedListModel::keptInPlace(const QList<Entry>& shown, const QList<Entry>& next,
                                         IdOf idOf) {
    QHash<QString, qsizetype> nextAt;
    for (qsizetype i = next.size() - 1; i >= 0; --i)
        nextAt.insert(idOf(next[i]), i);
    QList<Entry> kept;
    kept.reserve(shown.size());
    for (const Entry& entry : shown) {
        const auto at = nextAt.constFind(idOf(entry));
        kept.append(at == nextAt.cend() ? entry : next[*at]);
    }
    return kept;
}

template <typename Entry, typename IdOf>
QList<bool> KeyedListModel::matchRows(QList<Entry>& entries, const QList<Entry>& next, IdOf idOf) {
    QStringList wanted;
    wanted.reserve(next.size());
    for (const Entry& entry : next)
        wanted.append(idOf(entry));
    return matchRows(entries, wanted, idOf, [&next](int i) { return next[i]; });
}

// An id wanted n times keeps its first n rows.
template <typename Entry, typename IdOf>
void KeyedListModel::removeRowsNotIn(QList<Entry>& entries, const QStringList& wanted, IdOf idOf) {
    QHash<QString, int> left;
    for (const QString& id : wanted)
        ++left[id];
    QList<bool> kept;
    for (const Entry& entry : std::as_const(entries)) {
        int& count = left[idOf(entry)];
        kept.append(count > 0);
        count = qMax(0, count - 1);
    }
    for (int last = int(entries.size()) - 1; last >= 0; --last) {
        if (kept[last])
            continue;
        int first = last;
        while (first > 0 && !kept[first - 1])
            --first;
        beginRemoveRows({}, first, last);
        entries.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
}

template <typename Entry>
void KeyedListModel::replaceRow(QList<Entry>& entries, int row, Entry next,
                                const QList<int>& roles) {
    if (roles.isEmpty())
        return;
    entries[row] = std::move(next);
    Q_EMIT dataChanged(index(row), index(row), roles);
}

} // namespace pelicarte
