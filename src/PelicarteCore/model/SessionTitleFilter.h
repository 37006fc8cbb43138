#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// Cleans terminal titles, tells titles worth showing from the shell's and the host's own noise,
// and turns the names the launcher tools give their sessions into readable ones.
namespace SessionTitleFilter {

// Trims the title and drops a leading run of Braille spinner frames (and the blanks among them).
QString clean(const QString& title);

// "Untitled tab …", "Startup tab …" or "Local kc tab — …" for launcher-made session names;
// otherwise the trimmed name.
QString friendlyFallback(const QString& sessionName);

bool isUseful(const QString& title, const QString& serverDisplayName, const QString& serverHostname,
              const std::optional<QString>& serverUsername,
              const QList<QString>& additionalHostnames);

// The group headings of the agent-account selector, which a terminal may report as its title.
bool isAccountSelectorSeparator(const QString& line);

} // namespace SessionTitleFilter
} // namespace pelicarte
