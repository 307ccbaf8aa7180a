#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QFrame;
class QPushButton;

// The small centred panel of the report exports: a title, one entry per way out, and "Cancelar". It lies over
// the whole window on a dimmed backdrop, so a click anywhere outside the panel, "Cancelar" or Escape close it,
// and nothing beneath takes clicks, keys or focus while it is open.
class ExportDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportDialog)

public:
    struct Entry
    {
        QString text;
        QString icon;
        QString objectName;
    };

    // Covers the window of anchor; closes itself when anchor goes away.
    ExportDialog(QWidget *anchor, const QString &title, const QList<Entry> &entries);
    ~ExportDialog() override;

    // Still shown to the user?
    bool isOpen() const { return isVisible() && !m_closed; }
    // While an action runs its entries take no clicks.
    void setBusy(bool busy);
    // Hides the panel and reports closed (-1) once.
    void dismiss();
    QRect panelGeometry() const;

Q_SIGNALS:
    // The chosen entry's index, or -1 when the dialog was closed.
    void chosen(int index);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFrame *m_panel;
    QList<QPushButton *> m_entries;
    QPushButton *m_cancel;
    bool m_closed = false;
};
