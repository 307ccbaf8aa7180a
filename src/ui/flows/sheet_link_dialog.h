#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QLineEdit;

// What was last typed in the link dialog's field for a project, kept by the calling screen.
struct LinkFieldState
{
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
};

// The dialog that asks for a project's published sheet link. It stores and opens nothing itself: it tells
// its flow what the user asked for, and stays open on "Guardar y Actualizar" until the flow has stored the
// link and accepts it. A click outside it, "Cancelar" or Escape reject it.
class SheetLinkDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetLinkDialog)

public:
    SheetLinkDialog(QWidget *parent, const QString &projectName, const LinkFieldState &field);

    // The field's text trimmed of surrounding blanks.
    QString link() const;
    // The field as it stands, for the next time the dialog opens for the same project.
    LinkFieldState fieldState() const;

Q_SIGNALS:
    // "Guardar y Actualizar" with a link that is not blank.
    void saveRequested();
    // One of the example buttons that open a page.
    void openRequested(const QUrl &address);
    // A short message for the window's message bar.
    void notice(const QString &text);

private:
    void save();

    QLineEdit *m_field;
};
