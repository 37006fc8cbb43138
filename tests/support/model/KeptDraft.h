#pragma once

#include "PelicarteKit/reading/views/BriefDraftKeeping.h"

namespace pelicarte::testing {

// The pane's kept draft for a readable view built without a pane: the test reads and types it.
class KeptDraft final : public BriefDraftKeeping {
public:
    const Published<QString>& briefDraft() const override { return m_text; }
    void keepBriefDraft(const QString& text) override { m_text.set(text); }
    const QString& get() const { return m_text.get(); }
    void set(const QString& text) { keepBriefDraft(text); }

private:
    Published<QString> m_text;
};

} // namespace pelicarte::testing
