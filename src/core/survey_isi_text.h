#pragma once

#include <QString>

// Label of an ISI category; "Desconocido" outside 1..6.
QString getISIText(int isi);
