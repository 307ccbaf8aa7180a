#pragma once

#include "services/questionnaire.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// The choices of a printed questionnaire, asked before it is laid out: the instruction paragraph, how many copies
// and from which number, the order of the closed questions, the paper and the pages of each form. Nothing when
// cancelled.
QCoro::Task<std::optional<Questionnaire::Options>> askQuestionnaireOptions(QWidget *parent,
                                                                           Questionnaire::Options defaults);
