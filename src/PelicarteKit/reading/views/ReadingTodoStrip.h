#pragma once

#include "PelicarteCore/reading/ReadingTodo.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

namespace pelicarte {

// The agent's to-do list over the readable conversation: a header that folds the list and
// counts its items, then one row per item. The item in progress has a pulsing dot; one
// animation drives every dot and repaints only them. Item texts are shown as plain text.
class ReadingTodoStrip : public QWidget {
    Q_OBJECT

public:
    // From this many items the rows scroll, at most scrollHeight high.
    static constexpr int scrollFrom = 8;
    static constexpr int scrollHeight = 180;
    static constexpr qreal dimmedPulse = 0.35;

    ReadingTodoStrip(QList<ReadingTodo> todos, bool isLight, QWidget* parent = nullptr);

    // New items for the same strip: the fold stays as the user left it.
    void setTodos(const QList<ReadingTodo>& todos);
    static QString summary(const QList<ReadingTodo>& todos);
    bool isExpanded() const { return m_expanded; }
    void toggle();
    // The in-progress dots' opacity now, 1 to 0.35.
    qreal pulseOpacity() const { return m_pulseOpacity; }
    QPushButton* header() const { return m_header; }
    QWidget* list() const { return m_list; }
    const QVariantAnimation& pulse() const { return *m_pulse; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPushButton* makeHeader();
    void renderHeader();
    void renderList();
    QWidget* makeRows();
    QWidget* makeRow(const ReadingTodo& todo, QWidget* parent);
    QWidget* makeIndicator(ReadingTodoStatus status, QWidget* parent);
    void setPulseOpacity(qreal opacity);

    QList<ReadingTodo> m_todos;
    bool m_isLight;
    bool m_expanded = true;
    qreal m_pulseOpacity = 1;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_header = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_list = nullptr;
    QList<QWidget*> m_dots;
    QVariantAnimation* m_pulse = nullptr;
    QVariantAnimation* m_fold = nullptr;
};

} // namespace pelicarte
