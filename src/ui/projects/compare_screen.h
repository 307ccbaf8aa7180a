#pragma once

#include "core/comparison.h"
#include "ui/navigation/screen.h"

class QBoxLayout;
class QFrame;
class QGridLayout;
class QPushButton;

// Two to four projects (or periods of them) side by side: one card per item with N, ISG, its interval, the ISI
// distribution as shares and the contradictory share; below them the tests in words, and the two exports.
// Built from a comparison already read, so it shows at once.
class CompareScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareScreen)

public:
    CompareScreen(AppContext context, Comparison comparison, QWidget *parent = nullptr);

    const Comparison &comparison() const { return m_comparison; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *buildCard(const ComparedItem &entry);
    QWidget *buildTests();
    void placeCards();
    void placeExports();
    bool isStillShown();

    Comparison m_comparison;
    QList<QFrame *> m_cards;
    QGridLayout *m_grid;
    int m_columns = 0;
    QPushButton *m_pdf;
    QPushButton *m_csv;
    QPushButton *m_sav;
    QPushButton *m_word;
    QBoxLayout *m_exports = nullptr;
};
