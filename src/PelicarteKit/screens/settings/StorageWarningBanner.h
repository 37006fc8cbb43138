#pragma once

#include "PelicarteKit/servers/ServerLoadNotice.h"
#include "PelicarteKit/storage/WorkspaceLoadNotice.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pelicarte {

class StorageNoticesReading;

// Tells the user, above the settings tabs, that the application's own storage is in trouble. It
// hides itself, leaving no space, while none of its four facts holds; it has no buttons.
class StorageWarningBanner : public QWidget {
    Q_OBJECT

public:
    struct Facts {
        bool storageIsEphemeral = false;
        std::optional<QString> secretStorePersistenceWarning;
        std::optional<ServerLoadNotice> serverLoadNotice;
        std::optional<WorkspaceLoadNotice> workspaceLoadNotice;
    };
    struct Row {
        QString title;
        QString body;
        QColor tint;
        QString icon;
    };

    explicit StorageWarningBanner(const StorageNoticesReading& notices, QWidget* parent = nullptr);

    // The rows the facts give, in their fixed order.
    static QList<Row> rows(const Facts& facts);
    static bool isNeeded(const Facts& facts) { return !rows(facts).isEmpty(); }
    static QWidget* bannerRow(const Row& row, QWidget* parent);

private:
    void showRows(const Facts& facts);

    const StorageNoticesReading& m_notices;
    QVBoxLayout* m_rows;
};

} // namespace pelicarte
