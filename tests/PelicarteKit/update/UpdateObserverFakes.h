#pragma once

#include "PelicarteKit/update/DecisionDetector.h"
#include "PelicarteKit/update/SystemLog.h"

#include <QString>
#include <QStringList>

namespace pelicarte::testing {

// Keeps each line the observer logs in a list of the test's.
class RecordedSystemLog final : public SystemLog {
public:
    explicit RecordedSystemLog(QStringList& lines) : m_lines(lines) {}
    void log(const QString& line) override { m_lines.append(line); }

private:
    QStringList& m_lines;
};

// Never a decision on screen.
class NoDecision final : public DecisionDetector {
public:
    bool userDecisionPresented() const override { return false; }
};

} // namespace pelicarte::testing
