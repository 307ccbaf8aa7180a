#pragma once

#include "core/breakdown.h"
#include "core/group_values.h"

#include <QFrame>
#include <QList>

#include <optional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

// "Desglose por" on the project screen: the choice of a group field, then for each of its values the surveys,
// their ISI counts and shares, the ISG with its interval and class, a bar per group, and whether the groups differ.
class BreakdownPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BreakdownPanel)

public:
    explicit BreakdownPanel(QWidget *parent = nullptr);

    // The fields offered (free-text ones are named apart, with why they are not offered); keeps the choice when
    // its field is still there.
    void setFields(const QList<GroupFieldInfo> &fields);
    // Nothing chosen: "" .
    QString currentField() const;
    void setCurrentField(const QString &field);
    void showLoading();
    void showBreakdown(const Breakdown &breakdown);
    // Says that the breakdown counts only the filter's surveys; empty when no filter applies.
    void setFilterNote(const QString &note);

    QComboBox *fieldChoice() const { return m_choice; }
    QTableWidget *table() const { return m_table; }
    const std::optional<Breakdown> &breakdown() const { return m_breakdown; }

Q_SIGNALS:
    void fieldChosen(const QString &field);

private:
    void fillTests(const Breakdown &breakdown);

    QComboBox *m_choice;
    QLabel *m_freeTextNote;
    QLabel *m_filterNote;
    QStackedWidget *m_body;
    QTableWidget *m_table;
    QWidget *m_chart;
    QWidget *m_tests;
    QVBoxLayout *m_testsColumn;
    std::optional<Breakdown> m_breakdown;
};
