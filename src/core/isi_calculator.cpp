/*
 * Finds the individual index of three answer codes in a nested table, filled from a compact grid
 * the first time it is needed. A combination outside the table throws a Failure that names the
 * three codes.
 */
#include "isi_calculator.h"

#include "failure.h"

#include <array>

using namespace Qt::StringLiterals;

IadovTable buildIadovTable()
{
    // Rows: question 3 code 1..6. Columns: (Q1, Q2) = (1,1) (1,2) (1,3) (2,1) (2,2) (2,3) (3,1) (3,2) (3,3).
    static constexpr std::array<std::array<int, 9>, 6> rows {{
        {1, 2, 6, 2, 2, 6, 6, 6, 6},
        {2, 2, 3, 2, 3, 3, 6, 3, 6},
        {3, 3, 3, 3, 3, 3, 3, 3, 3},
        {6, 3, 6, 3, 4, 4, 3, 4, 4},
        {6, 6, 6, 6, 4, 4, 6, 4, 5},
        {2, 3, 6, 3, 3, 3, 6, 3, 4},
    }};
    IadovTable table;
    for (int q1 = 1; q1 <= 3; ++q1) {
        for (int q2 = 1; q2 <= 3; ++q2) {
            for (int q3 = 1; q3 <= 6; ++q3) {
                // The first two codes together pick the column and the third the row. Codes 2, 3
                // and 5 give column (2 - 1) * 3 + 2 = 5 of row 4, which holds 4.
                table[q1][q2][q3] = rows[size_t(q3 - 1)][size_t((q1 - 1) * 3 + (q2 - 1))];
            }
        }
    }
    return table;
}

int calculateISI(int question1, int question2, int question3)
{
    // Built once and only read afterwards. The lookups use constFind so that an unknown code is
    // seen as missing instead of yielding a default value.
    static const IadovTable table = buildIadovTable();
    const auto byQ1 = table.constFind(question1);
    if (byQ1 != table.cend()) {
        const auto byQ2 = byQ1->constFind(question2);
        if (byQ2 != byQ1->cend()) {
            const auto isi = byQ2->constFind(question3);
            if (isi != byQ2->cend()) {
                return *isi;
            }
        }
    }
    throw Failure(u"Combinación no válida: Q1=%1, Q2=%2, Q3=%3"_s.arg(question1).arg(question2).arg(question3));
}
