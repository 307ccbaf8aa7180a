/*
 * Shows a finished comparison as a scrolling page of cards, test results and export buttons. All
 * of it is built once in the constructor from m_comparison; afterwards only the arrangement
 * changes. resizeEvent has placeCards spread the cards over one or two columns and placeExports
 * turn the button row into a column when it does not fit. An export hands the same comparison to
 * CompareFlow, together with a test of whether this screen is still the top one.
 */
#include "ui/projects/compare_screen.h"

#include "core/isg.h"
#include "ui/flows/compare_flow.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/theme.h"
#include "ui/widgets/isi_distribution_widget.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Narrower than this, cards go one under another.
constexpr int kCardMinWidth = 300;

// The order of the arg calls matters, as each fills the lowest markers left: the first takes %1
// and %2, the number %3, the last %4 and %5.
QString cardStyle()
{
    return uR"(
QFrame#compareCard { background: %1; border: 1px solid %2; border-radius: %3px; }
QLabel[role="warning"] { color: %4; font-weight: bold; }
QLabel[role="note"] { color: %5; }
)"_s.arg(Theme::surface.name(), Theme::separator.name())
        .arg(Theme::kRadius)
        .arg(Theme::error.name(), Theme::darkGrey.name());
}

// Like line(), returns a label without a parent, which the layout it is added to takes over. An
// empty name leaves the object name unset.
WrappingLabel *wrapped(const QString &text, const QFont &font, const QString &name = {})
{
    auto *label = new WrappingLabel(text);
    label->setFont(font);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *line(const QString &text, const QFont &font, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The comparison is moved into the member, so the body has to read m_comparison and not the
// parameter.
CompareScreen::CompareScreen(AppContext context, Comparison comparison, QWidget *parent)
    : Screen(context, parent)
    , m_comparison(std::move(comparison))
    , m_grid(new QGridLayout)
    , m_pdf(new QPushButton(u"Exportar PDF"_s))
    , m_csv(new QPushButton(u"Exportar CSV"_s))
    , m_sav(new QPushButton(u"Exportar SPSS"_s))
    , m_word(new QPushButton(u"Exportar Word"_s))
{
    setObjectName(u"compareScreen"_s);
    setTitle(u"Comparación"_s);
    setStyleSheet(cardStyle());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = Widgets::pageScroll(u"compareScroll"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    m_grid->setSpacing(12);
    column->addLayout(m_grid);
    for (const ComparedItem &entry : m_comparison.items) {
        // The cards are only collected here; they get their parent and place when placeCards puts
        // them in the grid.
        m_cards.append(buildCard(entry));
    }
    column->addWidget(buildTests());

    auto *exports = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept so that placeExports can turn its direction later.
    m_exports = exports;
    exports->addStretch(1);
    m_pdf->setObjectName(u"exportPdfButton"_s);
    m_pdf->setIcon(Theme::icon(u"description"_s, Theme::primary));
    m_csv->setObjectName(u"exportCsvButton"_s);
    m_csv->setIcon(Theme::icon(u"grid_on"_s, Theme::primary));
    m_sav->setObjectName(u"exportSavButton"_s);
    m_sav->setIcon(Theme::icon(u"list"_s, Theme::primary));
    m_word->setObjectName(u"exportWordButton"_s);
    m_word->setIcon(Theme::icon(u"description"_s, Theme::primary));
    for (QPushButton *button : {m_pdf, m_csv, m_sav, m_word}) {
        button->setProperty("role", u"text"_s);
        button->setAutoDefault(false);
        exports->addWidget(button, 0, Qt::AlignRight);
    }
    column->addLayout(exports);
    column->addStretch(1);
    scroll->setWidget(Widgets::centredColumn(body, Theme::kContentWidth));
    outer->addWidget(scroll);
    // A page to read more than to act on: it takes the keyboard first, so arrows and page keys scroll it.
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setAccessibleName(u"Comparación"_s);
    setFocusProxy(scroll);
    setTabOrder(scroll, m_pdf);
    setTabOrder(m_pdf, m_csv);
    setTabOrder(m_csv, m_sav);
    setTabOrder(m_sav, m_word);

    // The flow may ask after the screen has been destroyed, so the pointer is tested before the
    // screen is used.
    const auto present = [self = QPointer<CompareScreen>(this)] { return !self.isNull() && self->isStillShown(); };
    connect(m_pdf, &QPushButton::clicked, this,
            [this, present] { CompareFlow::exportPdf(this, present, this->context(), m_comparison); });
    connect(m_csv, &QPushButton::clicked, this,
            [this, present] { CompareFlow::exportCsv(this, present, this->context(), m_comparison); });
    connect(m_sav, &QPushButton::clicked, this,
            [this, present] { CompareFlow::exportSav(this, present, this->context(), m_comparison); });
    connect(m_word, &QPushButton::clicked, this,
            [this, present] { CompareFlow::exportWord(this, present, this->context(), m_comparison); });
    // m_columns is still 0, which no column count equals, so this first call is sure to place the
    // cards. Later resizes correct it for the real width.
    placeCards();
}

// Builds one card from top to bottom and returns it without a parent. The texts come from the
// comparison helpers; only the labels around them are added here.
QFrame *CompareScreen::buildCard(const ComparedItem &entry)
{
    const IsiDistribution &d = entry.distribution;
    auto *card = new QFrame;
    card->setObjectName(u"compareCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    column->addWidget(wrapped(entry.item.name, Theme::font(16, QFont::Bold), u"itemName"_s));
    QLabel *period = line(entry.item.periodText(), Theme::font(12), u"itemPeriod"_s);
    period->setStyleSheet(u"color: %1;"_s.arg(Theme::darkGrey.name()));
    column->addWidget(period);
    column->addWidget(line(u"N: "_s + QString::number(d.total), Theme::font(14), u"itemCount"_s));
    QLabel *isg = line(u"ISG: "_s + comparisonIsgText(d), Theme::font(16, QFont::Bold), u"itemIsg"_s);
    // The colour follows the class of the ISG value and not the text shown.
    isg->setStyleSheet(u"color: %1;"_s.arg(Theme::isgClassColour(classifyISG(d.isg)).name()));
    column->addWidget(isg);
    // An empty text means that there is no interval, and the card then says why instead of leaving
    // a gap.
    const QString interval = comparisonIntervalText(d);
    QLabel *intervalLabel =
        line(interval.isEmpty() ? u"Sin intervalo: hace falta un mínimo de 2 encuestas."_s : u"IC 95 %: "_s + interval,
             Theme::font(13), u"itemInterval"_s);
    column->addWidget(intervalLabel);
    QLabel *contradictory =
        line(u"Contradictorias: "_s + contradictoryShareText(d) + u" ("_s + QString::number(d.contradictory()) + u")"_s,
             Theme::font(13), u"itemContradictory"_s);
    column->addWidget(contradictory);
    auto *chart = new IsiDistributionWidget;
    // Each card gets the same full scale, so bars can be compared between cards; a scale of its
    // own would make equal shares look different.
    chart->setFullScalePercent(m_comparison.largestPercent());
    chart->setDistribution(d);
    column->addSpacing(6);
    column->addWidget(chart);
    card->setAccessibleName(entry.item.name + u", "_s + entry.item.periodText());
    return card;
}

// Welch's test compares two means and appears only with exactly two items, while the homogeneity
// test has its section for any number. A test without a result keeps its heading and points to the
// notes, which are listed at the end.
QWidget *CompareScreen::buildTests()
{
    auto *box = new QWidget;
    box->setObjectName(u"testsPanel"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto heading = [column](const QString &text) {
        column->addSpacing(6);
        column->addWidget(line(text, Theme::font(16, QFont::Bold)));
    };
    // Adds the verdict in words for the p value and its details below. The object name goes to the
    // verdict.
    const auto result = [column](double p, const QString &details, const QString &name) {
        QLabel *verdict = line(ComparisonStatistics::verdict(p), Theme::font(15, QFont::Bold), name);
        verdict->setStyleSheet(u"color: %1;"_s.arg(Theme::primary.name()));
        column->addWidget(verdict);
        column->addWidget(line(details, Theme::font(13)));
    };
    if (m_comparison.items.size() == 2) {
        heading(u"Diferencia de ISG (prueba t de Welch)"_s);
        if (m_comparison.welch) {
            result(m_comparison.welch->p, m_comparison.welchDetails(), u"welchVerdict"_s);
        } else {
            // Carries the same object name as the real verdict, so the label is found in either
            // case.
            column->addWidget(line(u"No calculada (ver notas)."_s, Theme::font(13), u"welchVerdict"_s));
        }
    }
    heading(u"Distribución de ISI (chi-cuadrado de homogeneidad)"_s);
    if (m_comparison.homogeneity) {
        result(m_comparison.homogeneity->p, m_comparison.homogeneityDetails(), u"homogeneityVerdict"_s);
        if (!m_comparison.homogeneityWarning().isEmpty()) {
            QLabel *warning = line(m_comparison.homogeneityWarning(), Theme::font(13), u"homogeneityWarning"_s);
            warning->setProperty("role", u"warning"_s);
            column->addWidget(warning);
        }
    } else {
        column->addWidget(line(u"No calculada (ver notas)."_s, Theme::font(13), u"homogeneityVerdict"_s));
    }
    for (const QString &note : m_comparison.notes) {
        QLabel *label = line(note, Theme::font(13), u"comparisonNote"_s);
        label->setProperty("role", u"note"_s);
        column->addWidget(label);
    }
    return box;
}

// The 32 px are the column's margins, 16 on each side. If the content width allows it, a window of
// 632 px leaves 600 and gives two columns, one of 631 leaves 599 and gives one. There are never
// more columns than cards, and std::clamp needs an upper bound of at least 1, so m_cards must not
// be empty.
void CompareScreen::placeCards()
{
    const int room = std::min(width(), Theme::kContentWidth) - 32;
    const int columns = int(std::clamp<qsizetype>(room / kCardMinWidth, 1, std::min<qsizetype>(2, m_cards.size())));
    // Most resizes do not change the count, and the grid is then left alone.
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    for (QFrame *card : std::as_const(m_cards)) {
        m_grid->removeWidget(card);
    }
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Fills row by row: with two columns, the third card (i = 2) goes to row 1, column 0.
        m_grid->addWidget(m_cards[i], int(i / columns), int(i % columns));
    }
    // Both columns are set each time, because a column left without cards would keep its stretch
    // and take half the width.
    for (int c = 0; c < 2; ++c) {
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

// Adds up the margins (32), the three gaps between four buttons and the buttons' own widths. With
// gaps of 6 and buttons of 120 that is 32 + 18 + 480 = 530, so a room of 529 stacks them and 530
// keeps the row. Another button means another gap in the sum.
void CompareScreen::placeExports()
{
    // The buttons in a row where they fit, one above the other in a narrow window.
    int needed = 32 + 3 * m_exports->spacing();
    for (const QPushButton *button : {m_pdf, m_csv, m_sav, m_word}) {
        needed += button->sizeHint().width();
    }
    const int room = std::min(width(), Theme::kContentWidth);
    m_exports->setDirection(room < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// The only caller of placeExports; Qt sends a resize event before a widget is first shown, so the
// direction is right from the start.
void CompareScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    placeCards();
    placeExports();
}

// False without a navigator, and also while another screen lies on top of this one.
bool CompareScreen::isStillShown()
{
    const Navigator *navigator = context().navigator;
    return navigator != nullptr && navigator->top() == this;
}
