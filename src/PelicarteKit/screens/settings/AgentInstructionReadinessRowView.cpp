/*
 * Builds one settings row for an agent's instruction file by handing the card row base class its
 * title, subtitle, icon, tint and a trailing column. The presence flag in the row's state picks
 * the icon, the colour, the status word and the subtitle's form together, so these agree. The row
 * keeps no data of its own: a new state needs a new row, and a press on its button goes straight
 * to the callback given at construction.
 */
#include "PelicarteKit/screens/settings/AgentInstructionReadinessRowView.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// Runs while the base class's arguments are being evaluated, when the row itself is not yet
// constructed, so the column starts out under the row's parent rather than the row.
QWidget* readinessTrailing(const AgentInstructionReadinessRow& row,
                           std::function<void()> onDraftClaude, QWidget* parent) {
    auto* const column = new QWidget(parent);
    auto* const layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QPalette palette;
    const bool present = row.state.isPresent;
    QLabel* const status = SettingsStyle::label(
        present ? AgentInstructionReadinessRowView::tr("Ready")
                : AgentInstructionReadinessRowView::tr("Not set up yet"),
        TextStyle::caption, QFont::DemiBold,
        present ? SettingsStyle::green() : SettingsStyle::secondary(palette), column);
    status->setObjectName(QStringLiteral("readinessStatus"));
    layout->addWidget(status, 0, Qt::AlignRight);
    if (row.provider == AgentInstructionProvider::claude) {
        auto* const draft =
            new QPushButton(IconCatalogue::icon(QStringLiteral("square.and.pencil"),
                                                palette.color(QPalette::ButtonText)),
                            AgentInstructionReadinessRowView::tr("Draft setup"), column);
        draft->setObjectName(QStringLiteral("draftSetupButton"));
        // The column is the connection's context, so the callback can't run once the column is
        // gone.
        QObject::connect(draft, &QPushButton::clicked, column, std::move(onDraftClaude));
        layout->addWidget(draft, 0, Qt::AlignRight);
    }
    return column;
}

} // namespace

AgentInstructionReadinessRowView::AgentInstructionReadinessRowView(
    const AgentInstructionReadinessRow& row, std::function<void()> onDraftClaude, QWidget* parent)
    : CardRow(AgentInstructionProviders::displayName(row.provider), subtitle(row),
              row.state.isPresent ? QStringLiteral("checkmark.circle.fill")
                                  : QStringLiteral("questionmark.circle"),
              row.state.isPresent ? SettingsStyle::green() : SettingsStyle::secondary(QPalette()),
              readinessTrailing(row, std::move(onDraftClaude), parent), parent) {
    // The id keeps the object names of sibling rows apart.
    setObjectName(QStringLiteral("readinessRow-") + row.id());
}

// Static, so the constructor can call it before the base class exists. In an English locale a
// present file of 1500 bytes gives "path - 1.5 kB, changed date. purpose"; an absent one gives
// "path - not found. purpose".
QString AgentInstructionReadinessRowView::subtitle(const AgentInstructionReadinessRow& row) {
    const QString path = AgentInstructionProviders::instructionPath(row.provider);
    const QString purpose = AgentInstructionProviders::purpose(row.provider);
    if (!row.state.isPresent)
        return path + QStringLiteral(" - not found. ") + purpose;
    const QLocale locale;
    QString text = path + QStringLiteral(" - ") +
                   locale.formattedDataSize(row.state.sizeBytes, 1, QLocale::DataSizeSIFormat);
    // The change time is optional even for a present file; without it the text goes from the size
    // straight to the purpose.
    if (row.state.modifiedAt)
        text += QStringLiteral(", changed ") +
                locale.toString(row.state.modifiedAt->toLocalTime(), QLocale::ShortFormat);
    return text + QStringLiteral(". ") + purpose;
}

} // namespace pelicarte
