#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

// A titled section that opens below its bold title when the title is pressed, and closes again.
class CollapsibleSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollapsibleSection)

public:
    explicit CollapsibleSection(const QString &title, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_bodyLayout; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton *titleButton() const { return m_title; }

private:
    QToolButton *m_title;
    QLabel *m_arrow;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
};
