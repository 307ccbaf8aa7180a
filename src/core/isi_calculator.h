#pragma once

#include <QHash>

// Iadov logical table: question 1 code -> question 2 code -> question 3 code -> ISI.
using IadovTable = QHash<int, QHash<int, QHash<int, int>>>;

IadovTable buildIadovTable();

// The individual satisfaction index of three answer codes; fails with "Combinación no válida: ...".
int calculateISI(int question1, int question2, int question3);
