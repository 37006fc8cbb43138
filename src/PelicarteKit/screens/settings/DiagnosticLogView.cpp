/*
 * Shows log entries at their full height and leaves scrolling to the page around the list. The
 * delegate measures each row, and the total is kept for one width until the entries are reset. The
 * Copy action and the keyboard shortcut both end in copySelection, while a signal reports where
 * the current row went so that the page can follow.
 */
#include "PelicarteKit/screens/settings/DiagnosticLogView.h"

#include "PelicarteKit/screens/settings/DiagnosticEntries.h"
#include "PelicarteKit/screens/settings/DiagnosticRow.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QResizeEvent>

#include <algorithm>

namespace pelicarte {

DiagnosticLogView::DiagnosticLogView(DiagnosticEntries& entries, QWidget* parent)
    : QListView(parent), m_entries(entries), m_row(new DiagnosticRow(this)) {
    setObjectName(QStringLiteral("diagnosticLog"));
    setAccessibleName(tr("Diagnostic log"));
    // Setting the model also creates the selection model, so this must come before the connections
    // to selectionModel() below.
    setModel(&entries);
    setItemDelegate(m_row);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    QSizePolicy tall(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tall.setHeightForWidth(true);
    setSizePolicy(tall);
    // The card shows through between the rows.
    viewport()->setAutoFillBackground(false);

    auto* const copy = new QAction(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("copyDiagnosticRows"));
    copy->setEnabled(false);
    connect(copy, &QAction::triggered, this, &DiagnosticLogView::copySelection);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto offerCopy = [this, copy] { copy->setEnabled(selectionModel()->hasSelection()); };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, copy, offerCopy);
    // New entries: a new height for the page to give the list, and no selection.
    connect(&entries, &QAbstractItemModel::modelReset, this, [this, offerCopy] {
        // A selection model clears itself on a model reset without emitting selectionChanged, so
        // offerCopy is called by hand. The stored height goes first, or updateGeometry could lead
        // to the old one being returned.
        m_measured.reset();
        updateGeometry();
        offerCopy();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    emit currentRowMoved(visualRect(current).translated(viewport()->pos()));
            });
}

QString DiagnosticLogView::selectedText() const {
    // Selected indexes come in no promised order, so they are sorted by row: 5, 2, 3 is copied as
    // 2, 3, 5.
    QModelIndexList selected = selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : selected)
        lines << DiagnosticLog::formattedLine(m_entries.entries()[index.row()]);
    return lines.join(QLatin1Char('\n'));
}

void DiagnosticLogView::copySelection() {
    // With nothing selected, the clipboard keeps what it had.
    if (selectionModel()->hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void DiagnosticLogView::keyPressEvent(QKeyEvent* event) {
    // The whole selection, where the list's own Copy takes the current row's message alone.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void DiagnosticLogView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Rows wrap at the list's width, so a new width lays them out again.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

// Adds up the delegate's heightFor, which its sizeHint also uses, so the total agrees with the
// rows as laid out. With no frame, rows of 40 and 54 give 94. Only the last width is remembered,
// which spares measuring every message again when a layout repeats its question.
int DiagnosticLogView::heightForWidth(int width) const {
    if (m_measured && m_measured->first == width)
        return m_measured->second;
    const int rowWidth = width - 2 * frameWidth();
    int tall = 2 * frameWidth();
    for (const DiagnosticEntry& entry : m_entries.entries())
        tall += m_row->heightFor(entry.message, rowWidth);
    m_measured = {width, tall};
    return tall;
}

QSize DiagnosticLogView::sizeHint() const {
    return {QListView::sizeHint().width(), heightForWidth(width())};
}

} // namespace pelicarte
