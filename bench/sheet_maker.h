#pragma once

#include <QByteArray>

// One response a second from 1 January 2020, as the sheet writes its time stamp.
inline void appendSheetTime(QByteArray &csv, qint64 t)
{
    csv += QByteArray::number(1 + t / 86400 % 28) + "/" + QByteArray::number(1 + t / (86400 * 28) % 12) + "/"
        + QByteArray::number(2020 + t / (86400 * 28 * 12)) + " " + QByteArray::number(t / 3600 % 24) + ":"
        + QByteArray::number(t / 60 % 60) + ":" + QByteArray::number(t % 60);
}

// A realistic published response sheet: one response a second from 1 January 2020, so every time stamp
// is new, with quoted open answers.
inline QByteArray makeSheet(int responses)
{
    const char *q1[] = {"Sí", "No sé", "No"};
    const char *q3[] = {"Muy buena", "No es tan buena", "Me es indiferente", "Menos calidad de lo esperado",
                        "No tiene ninguna calidad", "No sé qué decir"};
    QByteArray csv = "Marca temporal,Factibilidad,Viabilidad,Calidad,Valioso,Sugerencias,Correo\r\n";
    csv.reserve(responses * 120);
    for (int i = 0; i < responses; ++i) {
        // One response a second from 1 January 2020, so every time stamp is new.
        appendSheetTime(csv, i);
        csv += QByteArray(",") + q1[i % 3] + "," + q1[i / 3 % 3] + "," + q3[i / 9 % 6]
            + ",\"Respuesta abierta, número " + QByteArray::number(i) + "\",sugerencia,persona" + QByteArray::number(i)
            + "@ejemplo.org\r\n";
    }
    return csv;
}

// The same responses without the e-mail column, and with three columns of group data when asked (sex, year and
// one of eight groups), as a real questionnaire has them.
inline QByteArray makeGroupSheet(int responses, bool withGroups)
{
    const char *q1[] = {"Sí", "No sé", "No"};
    const char *q3[] = {"Muy buena", "No es tan buena", "Me es indiferente", "Menos calidad de lo esperado",
                        "No tiene ninguna calidad", "No sé qué decir"};
    const char *sex[] = {"Femenino", "Masculino"};
    const char *year[] = {"1ro", "2do", "3ro", "4to", "5to"};
    QByteArray csv = "Marca temporal,Factibilidad,Viabilidad,Calidad,Valioso,Sugerencias";
    csv += withGroups ? ",Sexo,Año,Grupo\r\n" : "\r\n";
    csv.reserve(responses * 130);
    for (int i = 0; i < responses; ++i) {
        appendSheetTime(csv, i);
        csv += QByteArray(",") + q1[i % 3] + "," + q1[i / 3 % 3] + "," + q3[i / 9 % 6]
            + ",\"Respuesta abierta, número " + QByteArray::number(i) + "\",sugerencia";
        if (withGroups) {
            csv += QByteArray(",") + sex[i / 7 % 2] + "," + year[i / 11 % 5] + ",Grupo "
                + QByteArray::number(i / 13 % 8);
        }
        csv += "\r\n";
    }
    return csv;
}
