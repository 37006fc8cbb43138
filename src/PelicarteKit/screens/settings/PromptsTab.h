#pragma once

#include "PelicarteKit/screens/settings/PromptDraft.h"
#include "PelicarteKit/screens/settings/SettingsPage.h"

#include "PelicarteCore/model/CannedPrompt.h"

#include <optional>

class QLabel;
class QListView;
class QStandardItemModel;

namespace pelicarte {

class CurationAsking;
class CurationReading;
class PromptRow;

// The Prompts tab: the model's canned prompts in their saved order, added and edited in a sheet,
// deleted after a question and reordered by dragging. It keeps no copy of the list.
class PromptsTab final : public SettingsPage {
    Q_OBJECT

public:
    PromptsTab(const CurationReading& curation, CurationAsking& asking, QWidget* parent = nullptr);

    QListView& list() const { return *m_list; }
    QList<PromptRow*> rows() const;

    // Opens the sheet for a fresh draft: a new prompt, or a copy of the saved one.
    void openEditor(const PromptDraft& draft);
    void confirmDelete(const QUuid& id);

private:
    void showPrompts(const QList<CannedPrompt>& prompts);
    // Updates the rows where the list keeps its order of ids; false when it does not.
    bool showInPlace(const QList<CannedPrompt>& prompts);

    CurationAsking& m_curation;
    QLabel* m_count = nullptr;
    QLabel* m_empty = nullptr;
    QListView* m_list = nullptr;
    QStandardItemModel* m_items = nullptr;
    std::optional<QUuid> m_pendingDeleteId;
};

} // namespace pelicarte
