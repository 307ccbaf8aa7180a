#pragma once

#include "services/combine_summary.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QTableWidget;

// What combining another database file would do, per project, before anything changes: the surveys to add, those
// already here, the likely doubles (left out unless ticked in) and the conflicts, with the wordings that differ.
// No side effects: the flow reads the choice and combines.
class CombinePreviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CombinePreviewDialog)

public:
    CombinePreviewDialog(QWidget *parent, const CombineSummary &summary, const QString &fileName);

    // Whether the likely doubles are to be added too.
    bool addDoubles() const;

    // The lines below the table: wordings kept here and conflicting surveys, per project.
    static QStringList details(const CombineSummary &summary);

private:
    QTableWidget *m_table;
    QCheckBox *m_doubles;
    QPlainTextEdit *m_details;
};
