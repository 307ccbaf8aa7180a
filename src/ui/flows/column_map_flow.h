#pragma once

#include "core/project.h"
#include "services/sheet_columns.h"
#include "ui/navigation/app_context.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

// "Columnas de la hoja": which column of the project's sheet holds each answer and which other columns are
// group data. Shows the last imported sheet's headings, each with a sample value.
class ColumnMapDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColumnMapDialog)

public:
    ColumnMapDialog(QWidget *parent, const Project &project, const QStringList &headings, const QStringList &samples,
                    const ColumnChoice &initial);

    // The choice as it stands in the dialog.
    ColumnChoice choice() const;
    QComboBox *answerBox(int index) const { return m_boxes[size_t(index)]; }
    QCheckBox *groupBox(int column) const { return m_groupChecks.value(column); }

private:
    // Refuses (with the reason in the dialog) a choice the sheet cannot be read by.
    void acceptIfValid();

    QStringList m_headings;
    // The time stamp, then questions 1 to 3 and the two open answers.
    std::array<QComboBox *, 6> m_boxes {};
    QList<QCheckBox *> m_groupChecks;
    QLabel *m_error;
};

namespace ColumnMapFlow {

// Shows the dialog for the project and keeps the choice; true when one was kept.
QCoro::Task<bool> editColumns(QWidget *parent, AppContext context, QString projectId);

} // namespace ColumnMapFlow
