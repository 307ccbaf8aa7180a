/*
 * Shows survey results split by a chosen field: a table, a bar chart and statistical tests. The
 * combo box drives it: a choice emits fieldChosen, and the panel then waits for its owner to call
 * showLoading and showBreakdown. It computes no statistics itself; it formats the Breakdown it is
 * given. That breakdown is kept in m_breakdown, which the chart reads through the panel when it is
 * measured and painted.
 */
#include "breakdown_panel.h"

#include "core/comparison.h"
#include "core/decimal_text.h"
#include "core/isg.h"
#include "core/survey_isi_text.h"
#include "services/breakdown_chart.h"
#include "ui/theme/theme.h"
#include "ui/widgets/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The values are page indices in m_body, so their order must match the order in which the
// constructor adds the pages.
enum Page { EmptyPage, LoadingPage, ResultPage };

// The bar per group, drawn as the report draws it.
class BreakdownChartWidget final : public QWidget
{
public:
    // The chart keeps a pointer to the panel and no data of its own, so the panel must outlive it
    // and must ask for a repaint when the breakdown changes.
    explicit BreakdownChartWidget(const BreakdownPanel *panel)
        : m_panel(panel)
    {
        setObjectName(u"breakdownChart"_s);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // The fraction is dropped before 4 pixels are added: a chart height of 180.7 gives 184.
    // Without a breakdown the chart asks for no height.
    int heightForWidth(int width) const override
    {
        return m_panel->breakdown() ? int(breakdownChartHeight(*m_panel->breakdown(), Theme::font(12), width)) + 4 : 0;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_panel->breakdown()) {
            return;
        }
        QPainter painter(this);
        paintBreakdownChart(painter, QRectF(rect()), *m_panel->breakdown(), {Theme::font(12), Theme::nearBlack});
    }

private:
    const BreakdownPanel *m_panel;
};

// PlainText shows characters such as < as they are instead of reading them as markup. The label
// has no parent until a layout adopts it.
QLabel *textLine(const QString &text, const QFont &font, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

// One decimal, with a point whatever the system locale: 34.29 becomes "34.3 %".
QString percentText(double percent)
{
    return QString::number(percent, 'f', 1) + u" %"_s;
}

} // namespace

// m_testsColumn is built on m_tests, so the class must declare m_tests first: members are
// initialised in declaration order.
BreakdownPanel::BreakdownPanel(QWidget *parent)
    : QFrame(parent)
    , m_choice(new QComboBox)
    , m_freeTextNote(new QLabel)
    , m_filterNote(new QLabel)
    , m_body(new QStackedWidget)
    , m_table(new QTableWidget)
    , m_tests(new QWidget)
    , m_testsColumn(new QVBoxLayout(m_tests))
{
    setObjectName(u"breakdownPanel"_s);
    m_chart = new BreakdownChartWidget(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(u"Desglose por"_s);
    label->setFont(Theme::font(16, QFont::Bold));
    label->setBuddy(m_choice);
    m_choice->setObjectName(u"breakdownCombo"_s);
    m_choice->setAccessibleName(u"Desglose por"_s);
    m_choice->setMinimumWidth(220);
    m_choice->setMinimumHeight(34);
    Widgets::keepEscapeInPopup(m_choice);
    row->addWidget(label);
    row->addWidget(m_choice);
    row->addStretch(1);
    column->addLayout(row);
    m_freeTextNote->setObjectName(u"breakdownFreeTextNote"_s);
    m_freeTextNote->setWordWrap(true);
    m_freeTextNote->setTextFormat(Qt::PlainText);
    m_freeTextNote->setFont(Theme::font(12));
    m_freeTextNote->setStyleSheet(u"color: %1;"_s.arg(Theme::grey.name()));
    m_freeTextNote->hide();
    column->addWidget(m_freeTextNote);
    // The pages go into their places before they are filled: see ProjectDetailScreen's constructor.
    m_body->hide();
    column->addWidget(m_body);
    m_body->addWidget(new QWidget);
    auto *loading = new QWidget;
    m_body->addWidget(loading);
    auto *result = new QWidget;
    m_body->addWidget(result);
    m_body->setCurrentIndex(EmptyPage);

    m_table->setObjectName(u"breakdownTable"_s);
    m_table->setAccessibleName(u"Desglose"_s);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    // No scroll bars are needed, because showBreakdown fixes the table's height to fit its rows.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(true);
    m_table->setFont(Theme::font(12));
    m_table->horizontalHeader()->setFont(Theme::font(12, QFont::Bold));
    // Eleven columns: group, n, ISI 1 to 6 in columns 2 to 7, then ISG, interval and class.
    // showBreakdown fills its cells in this same order, so change both together.
    QStringList headings {u"Grupo"_s, u"n"_s};
    for (int isi = 1; isi <= 6; ++isi) {
        headings << u"ISI "_s + QString::number(isi);
    }
    headings << u"ISG"_s << u"IC 95 %"_s << u"Clase"_s;
    m_table->setColumnCount(int(headings.size()));
    m_table->setHorizontalHeaderLabels(headings);
    for (int isi = 1; isi <= 6; ++isi) {
        // ISI numbers start at 1 and follow two other columns, hence the offset: ISI 1 is column 2
        // and ISI 6 is column 7.
        m_table->horizontalHeaderItem(isi + 1)->setToolTip(getISIText(isi));
    }
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setStretchLastSection(false);

    auto *loadingColumn = new QVBoxLayout(loading);
    auto *bar = new QProgressBar;
    // An empty range turns the bar into a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 4);
    bar->setAccessibleName(u"Cargando desglose"_s);
    loadingColumn->addWidget(bar, 0, Qt::AlignHCenter);
    auto *resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(10);
    m_filterNote->setObjectName(u"breakdownFilterNote"_s);
    m_filterNote->setTextFormat(Qt::PlainText);
    m_filterNote->setWordWrap(true);
    m_filterNote->setFont(Theme::font(12, QFont::DemiBold));
    m_filterNote->setStyleSheet(u"color: %1;"_s.arg(Theme::primary.name()));
    m_filterNote->hide();
    resultColumn->addWidget(m_filterNote);
    resultColumn->addWidget(m_table);
    resultColumn->addWidget(m_chart);
    m_testsColumn->setContentsMargins(0, 0, 0, 0);
    m_testsColumn->setSpacing(4);
    m_tests->setObjectName(u"breakdownTests"_s);
    resultColumn->addWidget(m_tests);

    // Runs for the user's choices and for setCurrentField alike. "Ninguno" carries an empty
    // string, so choosing it hides the body and emits an empty field.
    connect(m_choice, &QComboBox::currentIndexChanged, this, [this] {
        const QString field = currentField();
        m_body->setVisible(!field.isEmpty());
        Q_EMIT fieldChosen(field);
    });
}

// Rebuilds the choices and keeps the current one if it is still offered. Free-text fields are left
// out of the combo box and named in the note below it.
void BreakdownPanel::setFields(const QList<GroupFieldInfo> &fields)
{
    const QString kept = currentField();
    QStringList offered;
    QStringList freeText;
    for (const GroupFieldInfo &field : fields) {
        (field.freeText ? freeText : offered) << field.name;
    }
    // clear and addItem move the current index, which would emit fieldChosen for choices nobody
    // made. With signals blocked the connected lambda doesn't run either, so the body's visibility
    // is set by hand below.
    m_choice->blockSignals(true);
    m_choice->clear();
    m_choice->addItem(u"Ninguno"_s, QString());
    for (const QString &name : std::as_const(offered)) {
        m_choice->addItem(name, name);
    }
    // If the kept field is gone, findData gives -1 and the choice falls back to "Ninguno" at index
    // 0.
    const int index = m_choice->findData(kept);
    m_choice->setCurrentIndex(index >= 0 ? index : 0);
    m_choice->blockSignals(false);
    m_body->setVisible(!currentField().isEmpty());
    if (freeText.isEmpty()) {
        m_freeTextNote->hide();
    } else {
        QStringList quoted;
        for (const QString &name : std::as_const(freeText)) {
            quoted << u"«"_s + name + u"»"_s;
        }
        // Singular wording for one field, plural for several. arg applies just to the last
        // literal, so a "%1" inside a field name is left alone.
        m_freeTextNote->setText(
            (freeText.size() == 1 ? u"No se ofrece "_s + quoted.first()
                                  : u"No se ofrecen "_s + quoted.join(u", "_s))
            + u": tiene más de %1 valores distintos (texto libre); se guarda con cada encuesta."_s.arg(
                GroupData::kMaxBreakdownValues));
        m_freeTextNote->show();
    }
    // Losing the chosen field is a real change, so listeners hear of it once, after the combo box
    // and note are settled.
    if (index < 0 && !kept.isEmpty()) {
        Q_EMIT fieldChosen(QString());
    }
}

QString BreakdownPanel::currentField() const
{
    return m_choice->currentData().toString();
}

// A field that isn't offered is ignored. Choosing the field already current emits nothing, since
// the combo box reports changes of index.
void BreakdownPanel::setCurrentField(const QString &field)
{
    const int index = m_choice->findData(field);
    if (index >= 0) {
        m_choice->setCurrentIndex(index);
    }
}

void BreakdownPanel::setFilterNote(const QString &note)
{
    m_filterNote->setText(note);
    m_filterNote->setVisible(!note.isEmpty());
}

// The busy bar appears just before the first result. Afterwards the previous result stays on view
// until showBreakdown replaces it.
void BreakdownPanel::showLoading()
{
    if (!m_breakdown) {
        m_body->setCurrentIndex(LoadingPage);
    }
}

void BreakdownPanel::showBreakdown(const Breakdown &breakdown)
{
    // Stored first, because the chart takes its height and its bars from m_breakdown when it is
    // laid out again below.
    m_breakdown = breakdown;
    m_table->setRowCount(int(breakdown.groups.size()));
    for (int row = 0; row < breakdown.groups.size(); ++row) {
        const Breakdown::Group &group = breakdown.groups[row];
        const IsiDistribution &d = group.distribution;
        QStringList cells {group.value, QString::number(d.total)};
        for (int isi = 1; isi <= 6; ++isi) {
            // Two lines in one cell: a count of 12 at 34.29 percent reads "12" above "34.3 %".
            cells << QString::number(d.count(isi)) + u"\n"_s + percentText(d.percent(isi));
        }
        cells << decimalText(d.isg, 2) << comparisonIntervalText(d) << isgClassLabel(classifyISG(d.isg));
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(column == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
            if (column == int(cells.size()) - 1) {
                item->setForeground(Theme::isgClassColour(classifyISG(d.isg)));
            }
            // The table takes ownership of the item and deletes the one it replaces.
            m_table->setItem(row, column, item);
        }
    }
    // Columns come before rows, because the height of a wrapped row depends on the width of its
    // columns.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->resizeRowsToContents();
    // Header, both frame edges and the rows: a header of 30, a frame of 1 and three rows of 40
    // give 152.
    int height = m_table->horizontalHeader()->height() + 2 * m_table->frameWidth();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        height += m_table->rowHeight(row);
    }
    m_table->setFixedHeight(height);
    fillTests(breakdown);
    // The number of groups may have changed the chart's height, so the layout must ask for it
    // again; a repaint alone would keep the old size.
    m_chart->updateGeometry();
    m_chart->update();
    m_body->setCurrentIndex(ResultPage);
}

// Rebuilds the test texts from scratch for each breakdown: Welch's test, then homogeneity, then
// the notes.
void BreakdownPanel::fillTests(const Breakdown &b)
{
    // takeAt hands over the layout item but not its widget's deletion, so both are deleted here.
    // Spacings have a null widget, which delete accepts.
    while (QLayoutItem *item = m_testsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto heading = [this](const QString &text) {
        m_testsColumn->addSpacing(4);
        m_testsColumn->addWidget(textLine(text, Theme::font(14, QFont::Bold)));
    };
    const auto result = [this](double p, const QString &details, const QString &name) {
        QLabel *verdict = textLine(ComparisonStatistics::verdict(p), Theme::font(14, QFont::Bold), name);
        verdict->setStyleSheet(u"color: %1;"_s.arg(Theme::primary.name()));
        m_testsColumn->addWidget(verdict);
        m_testsColumn->addWidget(textLine(details, Theme::font(12)));
    };
    // Welch's test compares two means, so with one group or three the section is left out. With
    // two groups but no result, a line points to the notes.
    if (b.groups.size() == 2) {
        heading(u"Diferencia de ISG (prueba t de Welch)"_s);
        if (b.welch) {
            result(b.welch->p, b.welchDetails(), u"breakdownWelchVerdict"_s);
        } else {
            m_testsColumn->addWidget(
                textLine(u"No calculada (ver notas)."_s, Theme::font(12), u"breakdownWelchVerdict"_s));
        }
    }
    heading(u"Distribución de ISI (chi-cuadrado de homogeneidad)"_s);
    if (b.homogeneity) {
        result(b.homogeneity->p, b.homogeneityDetails(), u"breakdownHomogeneityVerdict"_s);
        if (!b.homogeneityWarning().isEmpty()) {
            QLabel *warning = textLine(b.homogeneityWarning(), Theme::font(12), u"breakdownHomogeneityWarning"_s);
            warning->setStyleSheet(u"color: %1;"_s.arg(Theme::error.name()));
            m_testsColumn->addWidget(warning);
        }
    } else {
        m_testsColumn->addWidget(
            textLine(u"No calculada (ver notas)."_s, Theme::font(12), u"breakdownHomogeneityVerdict"_s));
    }
    // The "ver notas" lines above refer to these notes. They share one object name, so a lookup by
    // name can find several.
    for (const QString &note : b.notes) {
        QLabel *label = textLine(note, Theme::font(12), u"breakdownNote"_s);
        label->setStyleSheet(u"color: %1;"_s.arg(Theme::grey.name()));
        m_testsColumn->addWidget(label);
    }
}
