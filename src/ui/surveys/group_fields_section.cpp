/*
 * Builds one labelled, editable combo box per group field and converts between their texts and
 * GroupValues. m_fields and m_boxes run in parallel, the same index meaning the same field, and
 * setFields() replaces both together. New boxes start with empty lists, so setKnownValues() has to
 * be called after setFields() has changed the fields.
 */
#include "group_fields_section.h"

#include "ui/theme/theme.h"
#include "ui/widgets/widgets.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

GroupFieldsSection::GroupFieldsSection(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(u"Datos de grupo"_s))
    , m_grid(new QGridLayout)
{
    setObjectName(u"groupFieldsSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    m_title->setFont(Theme::font(16, QFont::Bold));
    column->addWidget(m_title);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(8);
    m_grid->setColumnStretch(1, 1);
    column->addLayout(m_grid);
    setVisible(false);
}

void GroupFieldsSection::setFields(const QStringList &fields)
{
    if (fields == m_fields) {
        return;
    }
    // Collected before the old boxes are deleted, then put back by field name: going from A, B to
    // B, C keeps the text of B and leaves C empty.
    const GroupValues typed = values();
    // takeAt() hands over the layout item but not its widget, so both are deleted. Pointers
    // obtained earlier from fieldBox() dangle from here on.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_boxes.clear();
    m_fields = fields;
    for (int i = 0; i < fields.size(); ++i) {
        auto *label = new QLabel(fields[i]);
        label->setFont(Theme::font(14));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        auto *box = new QComboBox;
        box->setObjectName(u"groupField%1Combo"_s.arg(i));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumHeight(36);
        box->setAccessibleName(fields[i]);
        box->lineEdit()->setPlaceholderText(u"Elija o escriba"_s);
        // The completer and line edit exist only because setEditable(true) ran above.
        box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        box->completer()->setFilterMode(Qt::MatchContains);
        Widgets::keepEscapeInPopup(box);
        label->setBuddy(box);
        m_grid->addWidget(label, i, 0);
        m_grid->addWidget(box, i, 1);
        m_boxes << box;
    }
    setValues(typed);
    setVisible(!fields.isEmpty());
}

void GroupFieldsSection::setKnownValues(const QHash<QString, QStringList> &known)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        QComboBox *box = m_boxes[i];
        const QString current = box->currentText();
        QStringList offered = known.value(m_fields[i]);
        offered.removeAll(GroupData::missingValue());
        // Refilling the list is not a user's choice, so the box's own signals stay silent until
        // its text is restored.
        box->blockSignals(true);
        box->clear();
        box->addItems(offered);
        // Adding items to an empty combo box selects the first one; this undoes that before the
        // user's text goes back in.
        box->setCurrentIndex(-1);
        box->setEditText(current);
        box->blockSignals(false);
    }
}

GroupValues GroupFieldsSection::values() const
{
    GroupValues out;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString text = m_boxes[i]->currentText().trimmed();
        if (!text.isEmpty()) {
            out.append({m_fields[i], text});
        }
    }
    return out;
}

void GroupFieldsSection::setValues(const GroupValues &values)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString *value = GroupData::find(values, m_fields[i]);
        // The null test comes first, as find() may return no value. A stored missing-value marker
        // is shown as an empty box too.
        const bool missing = value == nullptr || *value == GroupData::missingValue();
        m_boxes[i]->setEditText(missing ? QString() : *value);
    }
}

QComboBox *GroupFieldsSection::fieldBox(int index) const
{
    return index >= 0 && index < m_boxes.size() ? m_boxes[index] : nullptr;
}
