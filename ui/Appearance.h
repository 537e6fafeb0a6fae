#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace bw::ui {

/// The font faces the window is laid out with, named as the layout names them.
inline const QString kSongTi = QStringLiteral("宋体");
inline const QString kHeiTi = QStringLiteral("黑体");
inline const QString kMsSansSerif = QStringLiteral("MS Sans Serif");
inline const QString kArial = QStringLiteral("Arial");
/// A narrow sans-serif face for the controls whose texts must fit a few pixels: the curve lists
/// and the number fields, where four-letter names and nine-character depths must show whole.
inline const QString kNarrowSans = QStringLiteral("Liberation Sans Narrow");

/// The colours of the layout, as red, green, blue.
inline const QColor kClBlue{0, 0, 255};
inline const QColor kClPurple{128, 0, 128};
inline const QColor kClMaroon{128, 0, 0};
inline const QColor kClNavy{0, 0, 128};
inline const QColor kClGreen{0, 128, 0};
inline const QColor kClTeal{0, 128, 128};
inline const QColor kClOlive{128, 128, 0};
inline const QColor kClWindowText{0, 0, 0};

/// Maps the layout's faces onto fonts that Debian ships; safe to call more than once.
void InstallFontSubstitutions();

/// Gives the application the classic look the window was laid out for: bevelled controls and
/// group box captions set into the frame line. Call once, after the application is created.
void UseClassicStyle();

/// Font style bits of the layout.
enum FontStyle : unsigned { kRegular = 0, kBold = 1, kItalic = 2, kUnderline = 4 };

/// A font of `face` whose characters are `pixelHeight` pixels high, with every style bit set
/// explicitly so that nothing is inherited from the parent.
QFont LayoutFont(const QString& face, int pixelHeight, unsigned style);

}  // namespace bw::ui
