#pragma once

#include "core/group_values.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;

// The survey forms' group data after the five questions: one editable choice per group field of the project,
// offering the values seen so far and taking any other typed in. Hidden for a project without group fields.
class GroupFieldsSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupFieldsSection)

public:
    explicit GroupFieldsSection(QWidget *parent = nullptr);

    // The fields in order; values typed so far are kept for the fields that stay.
    void setFields(const QStringList &fields);
    const QStringList &fields() const { return m_fields; }
    // The values already seen, offered in each field's list.
    void setKnownValues(const QHash<QString, QStringList> &known);
    // The values typed or chosen, trimmed; a field left empty gives no value.
    GroupValues values() const;
    void setValues(const GroupValues &values);
    QComboBox *fieldBox(int index) const;

private:
    QLabel *m_title;
    QGridLayout *m_grid;
    QStringList m_fields;
    QList<QComboBox *> m_boxes;
};
