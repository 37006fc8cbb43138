/*
 * Lists the saved prompts and turns clicks and drags into requests to the curation model. Changes
 * travel in a circle: the tab asks the model, the model publishes a list, and showPrompts draws
 * it, so no handler edits the list directly. Each prompt is a pair, an item holding its id and a
 * PromptRow widget laid over that item. When ids and order are unchanged the rows are updated
 * where they stand, and otherwise they are all rebuilt.
 */
#include "PelicarteKit/screens/settings/PromptsTab.h"

#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/PromptEditorSheet.h"
#include "PelicarteKit/screens/settings/PromptRow.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <functional>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// Rows dropped in the list become one move on the model, which then publishes the new order;
// the items themselves never move, so the list is only ever drawn from the model.
class PromptItems : public QStandardItemModel {
public:
    PromptItems(std::function<void(const QList<qsizetype>&, qsizetype)> move, QObject* parent)
        : QStandardItemModel(parent), m_move(std::move(move)) {}

    // The standard model also supports copying, which would let a drag ask for a duplicate.
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    // Reads the dragged row numbers out of the mime data and passes them on with the target
    // position. Data of another kind, or an action other than a move, is turned away without
    // calling m_move.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                      const QModelIndex& parent) override {
        if (action != Qt::MoveAction || !data->hasFormat(rowsFormat()))
            return false;
        QList<qsizetype> from;
        QDataStream stream(data->data(rowsFormat()));
        while (!stream.atEnd()) {
            int index = 0, column = 0;
            QMap<int, QVariant> roles;
            // Each entry is a row, a column and a role map. The map is not used, but it has to be
            // read to bring the stream to the next entry.
            stream >> index >> column >> roles;
            // A row is written once per dragged cell, so repeats are dropped to keep one number
            // per row.
            if (!from.contains(index))
                from.append(index);
        }
        // A drop on a row lands before it; a drop below the last row lands at the end.
        const qsizetype destination = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
        m_move(from, destination);
        // Reporting the drop as not taken keeps the view from removing the dragged row itself,
        // which would take it out a second time after the model's own move.
        return false;
    }

    // This is the type under which Qt's item models encode dragged cells, so it has to match Qt's
    // spelling exactly for the test in dropMimeData to pass.
    static QString rowsFormat() {
        return QStringLiteral("application/x-qabstractitemmodeldatalist");
    }

private:
    std::function<void(const QList<qsizetype>&, qsizetype)> m_move;
};

} // namespace

// Builds all the widgets before subscribing, because showPrompts writes to the count, the empty
// note, the items and the list. Both curation objects must outlive the tab: asking is kept by
// reference for later requests, and the drag callback goes through it too.
PromptsTab::PromptsTab(const CurationReading& curation, CurationAsking& asking, QWidget* parent)
    : SettingsPage(parent), m_curation(asking) {
    setObjectName(QStringLiteral("promptsTab"));
    const QColor indigo = SettingsStyle::indigo();
    add(new TabHero(tr("Prompts"),
                    tr("Saved messages you can drop into any terminal session in one click. Drag "
                       "to reorder."),
                    QStringLiteral("text.bubble.fill"), indigo, this));
    auto* const card = new SettingsCard(this);
    QVBoxLayout& column = card->content();
    auto* const header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(SettingsStyle::symbol(QStringLiteral("text.bubble.fill"), indigo,
                                            SettingsStyle::pixelSize(TextStyle::callout), card));
    header->addWidget(SettingsStyle::label(tr("Saved prompts"), TextStyle::callout, QFont::DemiBold,
                                           palette().color(QPalette::WindowText), card));
    header->addStretch(1);
    m_count = SettingsStyle::label(QString(), TextStyle::caption, QFont::Normal,
                                   SettingsStyle::secondary(palette()), card);
    m_count->setObjectName(QStringLiteral("promptCount"));
    header->addWidget(m_count);
    auto* const addButton = new QPushButton(
        IconCatalogue::icon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)),
        tr("Add"), card);
    addButton->setObjectName(QStringLiteral("addPromptButton"));
    addButton->setDefault(true);
    connect(addButton, &QPushButton::clicked, this, [this] { openEditor(PromptDraft{}); });
    header->addWidget(addButton);
    column.addLayout(header);

    m_empty = SettingsStyle::label(tr("No saved prompts yet. Click Add to write one."),
                                   TextStyle::caption, QFont::Normal,
                                   SettingsStyle::secondary(palette()), card, true);
    m_empty->setObjectName(QStringLiteral("noPrompts"));
    column.addWidget(m_empty);

    m_items = new PromptItems([this](const QList<qsizetype>& from,
                                     qsizetype to) { m_curation.moveCannedPrompt(from, to); },
                              this);
    m_list = new QListView(card);
    m_list->setObjectName(QStringLiteral("promptList"));
    m_list->setAccessibleName(tr("Saved prompts"));
    m_list->setModel(m_items);
    m_list->setMinimumHeight(240);
    m_list->setMaximumHeight(360);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the list take one row's size for all of them, which holds because showPrompts gives
    // each item the same height.
    m_list->setUniformItemSizes(true);
    column.addWidget(m_list);
    add(card);

    curation.cannedPrompts().subscribe(
        this, [this](const QList<CannedPrompt>& prompts) { showPrompts(prompts); });
    // Draws the current prompts straight away. Running it again with the same list is harmless, as
    // showInPlace then finds nothing to change.
    showPrompts(curation.cannedPrompts().get());
}

// Gives the row widgets in item order, so an index here is also an index into m_items. It relies
// on showPrompts having laid a PromptRow over each item.
QList<PromptRow*> PromptsTab::rows() const {
    QList<PromptRow*> rows;
    for (int index = 0; index < m_items->rowCount(); ++index)
        rows.append(qobject_cast<PromptRow*>(m_list->indexWidget(m_items->index(index, 0))));
    return rows;
}

// Returns at once, as open does not wait for the user. Nobody keeps the sheet, so it is set to
// delete itself on closing; saving reaches the model from within the sheet.
void PromptsTab::openEditor(const PromptDraft& draft) {
    auto* const sheet = new PromptEditorSheet(m_curation, draft, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void PromptsTab::confirmDelete(const QUuid& id) {
    // Copied before the message box starts its own event loop, during which the row that supplied
    // the id may be replaced.
    m_pendingDeleteId = id;
    QMessageBox box(QMessageBox::Warning, tr("Delete this prompt?"), tr("Delete this prompt?"),
                    QMessageBox::NoButton, this);
    box.setInformativeText(tr("This can't be undone."));
    QPushButton* const remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.exec();
    // Compares with the Delete button itself, so Cancel, Escape and closing the box all leave the
    // prompt alone.
    if (box.clickedButton() == remove && m_pendingDeleteId)
        m_curation.deleteCannedPrompt(*m_pendingDeleteId);
    m_pendingDeleteId.reset();
}

// Updates the count and shows either the note or the list, then tries the cheap path before
// rebuilding. Updating in place matters to the user: a rebuild removes the items and with them the
// selection.
void PromptsTab::showPrompts(const QList<CannedPrompt>& prompts) {
    m_count->setText(QString::number(prompts.size()));
    m_empty->setVisible(prompts.isEmpty());
    m_list->setVisible(!prompts.isEmpty());
    if (showInPlace(prompts))
        return;
    // The view owns its row widgets and lets them go with their items: a new order gets new rows.
    m_items->setRowCount(0);
    for (const CannedPrompt& prompt : prompts) {
        auto* const item = new QStandardItem;
        // Without the drop-enabled flag, the view reads a drop over a row as the gap above or
        // below it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        item->setSizeHint(QSize(0, 44));
        // The item has no display text, since the row widget does the drawing; this gives
        // assistive tools the label instead.
        item->setData(prompt.label, Qt::AccessibleTextRole);
        item->setData(prompt.id, Qt::UserRole);
        // The item must be in the model first, because its index, needed for setIndexWidget below,
        // is invalid until then.
        m_items->appendRow(item);
        auto* const row = new PromptRow(prompt);
        // Reads the prompt from the row at the time of the click, so the editor opens with texts
        // that were updated in place since the row was made.
        connect(row, &PromptRow::editRequested, this, [this, row] {
            const CannedPrompt& shown = row->prompt();
            openEditor(PromptDraft{.promptId = shown.id, .label = shown.label, .body = shown.body});
        });
        // A copy of the id is enough here, since a row is reused only for the prompt with the same
        // id.
        const QUuid id = prompt.id;
        connect(row, &PromptRow::deleteRequested, this, [this, id] { confirmDelete(id); });
        m_list->setIndexWidget(item->index(), row);
    }
}

// Returns false, with nothing changed, unless the same ids stand in the same order. Going from A,
// B to B, A fails at the first id and leads to a rebuild, while a new label for B passes and
// redraws just that row.
bool PromptsTab::showInPlace(const QList<CannedPrompt>& prompts) {
    if (m_items->rowCount() != prompts.size())
        return false;
    for (int index = 0; index < m_items->rowCount(); ++index)
        if (m_items->item(index)->data(Qt::UserRole).toUuid() != prompts[index].id)
            return false;
    const QList<PromptRow*> shown = rows();
    for (int index = 0; index < m_items->rowCount(); ++index) {
        if (shown[index]->prompt() == prompts[index])
            continue;
        shown[index]->present(prompts[index]);
        // The item keeps its own copy of the label for assistive tools, so it has to be renewed
        // along with the row.
        m_items->item(index)->setData(prompts[index].label, Qt::AccessibleTextRole);
    }
    return true;
}

} // namespace pelicarte
