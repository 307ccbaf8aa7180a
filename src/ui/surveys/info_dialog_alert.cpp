#include "ui/surveys/info_dialog_alert.h"

#include "ui/surveys/survey_delegate.h"
#include "ui/theme/theme.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QDialog *infoDialogAlert(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"infoDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A click outside it closes it, as "Cerrar" does.
    DialogBarrier::install(dialog);
    dialog->setMinimumWidth(340);
    QVBoxLayout *column = Widgets::dialogColumn(dialog, u"Información"_s, QMargins(24, 20, 24, 16), 16);

    struct Line
    {
        QIcon icon;
        QString text;
    };
    const QList<Line> lines {
        {Theme::icon(u"sort"_s), u"Ordenar: Cambia el orden de las encuestas por fecha o ISI."_s},
        {Theme::icon(u"filter_alt"_s), u"Filtrar: Permite filtrar encuestas por ISI o rango de fechas."_s},
        {SurveyDelegate::originIcon(true), u"Encuesta local: Encuestas ingresadas manualmente en la app."_s},
        {SurveyDelegate::originIcon(false), u"Encuesta URL: Encuestas importadas desde Google Sheets o CSV."_s},
        {Theme::icon(u"person"_s, Theme::primary),
         u"ISI: Índice de Satisfacción Individual (1-6). 6 indica encuesta contradictoria."_s},
        {Theme::icon(u"group"_s, Theme::primary),
         u"ISG: Índice de Satisfacción Grupal. Promedio de ISI de todas las encuestas."_s},
    };
    auto *content = new QWidget;
    content->setObjectName(u"infoLines"_s);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    for (const Line &line : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *text = new QLabel(line.text);
        text->setObjectName(u"infoLineText"_s);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        // From the top: a label given more height than its lines would centre them away from the icon.
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *icon = new QLabel;
        icon->setObjectName(u"infoLineIcon"_s);
        icon->setPixmap(line.icon.pixmap(QSize(20, 20), dialog->devicePixelRatioF()));
        icon->setFixedSize(20, 20);
        // Level with the text's first line.
        auto *iconColumn = new QVBoxLayout;
        iconColumn->setContentsMargins(0, std::max(0, (text->fontMetrics().height() - 20) / 2), 0, 0);
        iconColumn->addWidget(icon);
        iconColumn->addStretch(1);
        row->addLayout(iconColumn);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    // Spare height goes below the lines, not between them.
    rows->addStretch(1);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll, 1);

    auto *close = new QPushButton(u"Cerrar"_s, dialog);
    close->setObjectName(u"closeButton"_s);
    close->setProperty("role", u"text"_s);
    column->addLayout(Widgets::buttonRow({close}));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // As tall as its lines need (up to a limit, then it scrolls) and narrower than the smallest window, so the
    // screen shows around it and a click there closes it.
    constexpr int kWidth = 400;
    const QMargins margins = column->contentsMargins();
    const QWidget *heading = column->itemAt(0)->widget();
    const int linesHeight = rows->totalHeightForWidth(kWidth - margins.left() - margins.right());
    const int height = margins.top() + heading->sizeHint().height() + linesHeight + close->sizeHint().height()
        + 2 * column->spacing() + margins.bottom() + 4;
    dialog->resize(kWidth, std::min(height, 460));
    dialog->show();
    close->setFocus();
    return dialog;
}
