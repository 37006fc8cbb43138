/*
 * Keeps a header button above a column of rows and brings the rows in line with the entries it is
 * given. Rows exist even while the section is collapsed; toggle just hides or shows them, and
 * rows() reports none until it is expanded. A row's request to be dismissed is passed on with its
 * session, and the entry stays until setEntries is called without it.
 */
#include "PelicarteKit/screens/sessions/EndedSessionsSection.h"

#include "PelicarteKit/screens/sessions/EndedSessionRow.h"
#include "PelicarteKit/screens/sessions/MenuSymbols.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

EndedSessionsSection::EndedSessionsSection(QObject* rowFilter, QWidget* parent)
    : QWidget(parent), m_rowFilter(rowFilter), m_header(new QToolButton(this)),
      m_rowLayout(new QVBoxLayout) {
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(2);
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFocusPolicy(Qt::StrongFocus);
    connect(m_header, &QToolButton::clicked, this, &EndedSessionsSection::toggle);
    column->addWidget(m_header);
    m_rowLayout->setSpacing(2);
    column->addLayout(m_rowLayout);
    applyHeader();
    // The header gets the same filter as the rows, so the list sees its events too.
    m_header->installEventFilter(rowFilter);
}

QString EndedSessionsSection::headerAccessibleName(qsizetype count, bool expanded) {
    return tr("Ended sessions, ") + QString::number(count) + QStringLiteral(". ") +
           (expanded ? tr("Showing. Click to hide.") : tr("Hidden. Click to show."));
}

// Reads m_entries and m_expanded, so it must run after either of them changes.
void EndedSessionsSection::applyHeader() {
    const QString symbol =
        m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    m_header->setIcon(MenuSymbols::icon(symbol, palette().color(QPalette::PlaceholderText)));
    m_header->setProperty("symbolName", symbol);
    m_header->setText(tr("Ended (") + QString::number(m_entries.size()) + QStringLiteral(")"));
    m_header->setAccessibleName(headerAccessibleName(m_entries.size(), m_expanded));
}

QList<EndedSessionRow*> EndedSessionsSection::rows() const {
    return m_expanded ? m_rows : QList<EndedSessionRow*>{};
}

void EndedSessionsSection::toggle() {
    m_expanded = !m_expanded;
    for (EndedSessionRow* row : std::as_const(m_rows))
        row->setVisible(m_expanded);
    applyHeader();
}

void EndedSessionsSection::setEntries(const QList<Entry>& entries) {
    if (entries == m_entries)
        return;
    QHash<QString, EndedSessionRow*> byId;
    for (EndedSessionRow* row : std::as_const(m_rows))
        byId.insert(row->session().id(), row);
    QList<EndedSessionRow*> rows;
    for (const Entry& entry : entries) {
        // Taking a row out of the map leaves behind just those no entry claimed, which are deleted
        // after the loop. An unknown id yields null and leads to a new row.
        EndedSessionRow* row = byId.take(entry.session.id());
        // A row writes its label into its widgets once, at construction, so a changed label needs
        // a new row.
        if (row && row->displayLabel() != entry.displayLabel) {
            delete row;
            row = nullptr;
        }
        if (!row) {
            row = new EndedSessionRow(entry.session, entry.displayLabel, this);
            row->installEventFilter(m_rowFilter);
            connect(row, &EndedSessionRow::dismissRequested, this,
                    [this, session = entry.session] { Q_EMIT dismissRequested(session); });
        }
        // A new row has to follow the current state, or it would not match a collapsed or expanded
        // section.
        row->setVisible(m_expanded);
        rows.append(row);
    }
    qDeleteAll(byId);
    // Inserting a widget that is already in the layout moves it. After step i the first i + 1
    // places hold the new order, so B, A becomes A, B by moving A to place 0.
    for (int i = 0; i < rows.size(); ++i)
        m_rowLayout->insertWidget(i, rows[i]);
    m_rows = rows;
    m_entries = entries;
    applyHeader();
}

} // namespace pelicarte
