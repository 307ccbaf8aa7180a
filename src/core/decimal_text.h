#pragma once

#include <QString>

// A number with a fixed count of decimals and a point, as every screen, report and file of the program prints
// it; a value that rounds to zero is "0.00", never "-0.00".
QString decimalText(double value, int decimals);
