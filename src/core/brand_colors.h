#pragma once

#include <QtGlobal>

// The program's colours, defined once: the window's theme and its style sheet take them from here, and so does
// the PDF report, which has no widgets. Opaque 0xAARRGGBB values, the layout of QRgb.
namespace BrandColors {

inline constexpr quint32 primary = 0xFF004E9B;
inline constexpr quint32 primaryHover = 0xFF0A5DAF;
inline constexpr quint32 primaryPressed = 0xFF003E7C;
inline constexpr quint32 secondary = 0xFFEF943A;
inline constexpr quint32 error = 0xFFA02A2A;
inline constexpr quint32 success = 0xFF105645;
inline constexpr quint32 link = 0xFF1565C0;

inline constexpr quint32 surface = 0xFFFFFFFF;
inline constexpr quint32 black = 0xFF000000;
inline constexpr quint32 nearBlack = 0xFF212121;
inline constexpr quint32 labelGrey = 0xFF424242;
inline constexpr quint32 darkGrey = 0xFF616161;
inline constexpr quint32 grey = 0xFF757575;
inline constexpr quint32 midGrey = 0xFF9E9E9E;
inline constexpr quint32 fieldBorder = 0xFFBDBDBD;
inline constexpr quint32 divider = 0xFFE0E0E0;
inline constexpr quint32 fieldFill = 0xFFF2F2F2;
inline constexpr quint32 track = 0xFFF5F5F5;
inline constexpr quint32 separator = 0xFFCFDDDA;
inline constexpr quint32 messageBackground = 0xFF323232;
inline constexpr quint32 backdrop = 0x8A000000;

// The standard swatches behind the count panels (at 10 % opacity).
inline constexpr quint32 standardBlue = 0xFF2196F3;
inline constexpr quint32 standardRed = 0xFFF44336;

} // namespace BrandColors

namespace BrandColors {

// The six ISI categories in a breakdown's stacked bars: satisfied greens, the undefined grey, dissatisfied orange
// and red, and the contradictory apart in violet.
inline constexpr quint32 isiCategory[6] = {0xFF105645, 0xFF5E9E86, 0xFFBDBDBD, 0xFFEF943A, 0xFFA02A2A, 0xFF6A4C93};

} // namespace BrandColors
