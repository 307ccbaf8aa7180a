#pragma once

#include "core/comparison.h"
#include "core/project.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Chooses what to compare: projects found by name or id, each ticked as a whole or narrowed to days, and a
// project may be added again for another period. "Comparar" only asks (submitted); the dialog stays open until
// the flow that shows it accepts, so a problem found then is told here and the choice is kept.
class CompareChooserDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareChooserDialog)

public:
    CompareChooserDialog(QWidget *parent, const QList<Project> &projects, const QString &firstProjectId = {});

    // The ticked items, in the order of the list.
    QList<ComparisonItem> items() const;
    // Shows a problem in the dialog (the choice stays as it is).
    void showProblem(const QString &message);
    QString problem() const;
    // While the flow reads the items: the dialog's controls wait.
    void setBusy(bool busy);

Q_SIGNALS:
    // true: "Comparar" with a choice that passed the dialog's own checks; false: cancelled or closed.
    void decided(bool compare);

private:
    struct Row
    {
        Project project;
        std::optional<QDate> startDate;
        std::optional<QDate> endDate;
        QWidget *widget = nullptr;
        QCheckBox *check = nullptr;
        QPushButton *start = nullptr;
        QPushButton *end = nullptr;
        QToolButton *clear = nullptr;
        QPushButton *again = nullptr;
    };

    int addRow(const Project &project, int position);
    // Puts a row's controls beside its name, or below it when the dialog is narrow.
    void placeRow(const Row &row);
    void fit();
    int rowOf(const QWidget *widget) const;
    void showDates(Row &row);
    void filterRows(const QString &text);
    void submit();
    QCoro::Task<> pickDate(QWidget *button, bool start);
    void fixTabOrder();

    QList<Row> m_rows;
    bool m_narrow = false;
    QLineEdit *m_search;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_problem;
    QPushButton *m_cancel;
    QPushButton *m_compare;
};
