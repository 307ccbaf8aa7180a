/*
 * Gives the Spanish label of an ISI category, looked up by its number.
 */
#include "survey_isi_text.h"

#include "code_label.h"

namespace {

// The order is the numbering, from 1: "Clara satisfacción" is 1 and "Contradictoria" is 6, so a
// label cannot be moved without changing its category.
constexpr std::array<QStringView, 6> kIsiTexts {u"Clara satisfacción",
                                                u"Más satisfecho que insatisfecho",
                                                u"No definida",
                                                u"Más insatisfecho que satisfecho",
                                                u"Clara insatisfacción",
                                                u"Contradictoria"};

} // namespace

QString getISIText(int isi)
{
    return codeLabel(kIsiTexts, isi, u"Desconocido");
}
