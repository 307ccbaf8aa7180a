#pragma once

#include <QList>
#include <QString>

class Survey;

// Group satisfaction index: (C1 + 0.5*C2 - 0.5*C4 - C5) / N over every survey of a project, 0 for none.
double computeISG(const QList<Survey> &surveys);

enum class IsgClass { Satisfactory, Neutral, Unsatisfactory };

IsgClass classifyISG(double isg);
QString isgClassLabel(IsgClass cls);
// Panel value: two decimals with a point, " - ", the class label ("-0.20 - Neutral").
QString isgPanelText(double isg);
int countContradictory(const QList<Survey> &surveys);
