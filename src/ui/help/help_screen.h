/*
 * Declares a screen whose helpers each take the target layout first, so the same helper can fill
 * different sections with text, links or questions.
 */
#pragma once

#include "ui/navigation/screen.h"

class CollapsibleSection;
class QVBoxLayout;

// How to prepare the questionnaire and the published sheet, in six collapsible sections.
class HelpScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpScreen)

public:
    explicit HelpScreen(AppContext context, QWidget *parent = nullptr);

    QList<CollapsibleSection *> sections() const;

protected:
    // Qt calls this for objects on which the screen is installed as a filter; returning true stops
    // the event before it reaches them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addText(QVBoxLayout *to, const QString &text, int size = 14, QFont::Weight weight = QFont::Normal,
                 bool italic = false, int indent = 0);
    void addLink(QVBoxLayout *to, const QString &address);
    void addQuestion(QVBoxLayout *to, const QString &numberPart, const QString &namePart, const QString &kind,
                     const QStringList &answers);
};
