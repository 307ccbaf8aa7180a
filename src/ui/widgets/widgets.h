#pragma once

#include "ui/widgets/centred_column.h"
#include "ui/widgets/elided_label.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <initializer_list>

class QAction;
class QDialog;
class QHBoxLayout;
class QIcon;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

class QComboBox;

namespace Widgets {

// An icon-only button; its tooltip and accessible name say what it does, for keyboard and reader users.
QToolButton *iconButton(const QString &iconName, const QString &tooltip, QWidget *parent = nullptr);
// Centres content at the top of the area, at most maxWidth wide.
QWidget *centredColumn(QWidget *content, int maxWidth = 800, QWidget *parent = nullptr);
// A horizontal rule: thickness in the given colour, at most maxWidth wide, inside a band of bandHeight.
QWidget *separator(int thickness, int maxWidth, int bandHeight, QWidget *parent = nullptr);
QLabel *label(const QString &text, const QFont &font, QWidget *parent = nullptr);
// A frameless scroll area for a whole page, sizing its content to its width. Not a Tab stop of its own: Tab goes
// from control to control and the page follows the focus.
QScrollArea *pageScroll(const QString &objectName = {}, QWidget *parent = nullptr);
// A screen that is one scrolling page: its whole area a page scroll named scrollName, holding a column of the
// content width ("screenBody") with these side margins. Gives the scroll area and the column.
struct ScrollingPage
{
    QScrollArea *scroll = nullptr;
    QVBoxLayout *column = nullptr;
};
ScrollingPage scrollingPage(QWidget *screen, const QString &scrollName, int sideMargin);
// A clear pixmap of the given size in logical pixels, sharp on a screen of that pixel ratio.
QPixmap transparentPixmap(QSize size, qreal ratio);
// A dialog's button in one of the style sheet's roles ("text", "raised"). It does not take Enter just for having the
// keyboard: the dialog says which button Enter presses.
QPushButton *dialogButton(const QString &text, const QString &objectName, const QString &role, QWidget *parent);
// The column of a dialog's content, headed by its title, which also names its window.
QVBoxLayout *dialogColumn(QDialog *dialog, const QString &title, const QMargins &margins, int spacing);
// A dialog's closing buttons in a row at its right end; spacing -1 keeps the style's.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons, int spacing = -1);
// A menu entry whose data is its value ("add_csv_url") and whose object name is made from it ("addCsvUrlAction"),
// so tests can trigger the real entry.
QAction *menuEntry(QMenu *menu, const QString &value, const QString &label, const QIcon &icon);
// A page holding only a centred busy bar ("loadingIndicator"), shown while a screen reads what it shows.
QWidget *loadingPage(QWidget *parent = nullptr);
// Escape in the combo box's open list closes the list only: the screen's Escape (back) must not also act.
void keepEscapeInPopup(QComboBox *box);

} // namespace Widgets
