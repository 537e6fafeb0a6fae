#include "Appearance.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace bw::ui {

void InstallFontSubstitutions() {
    // The CJK faces come first so that Chinese captions never fall back to boxes; the Latin
    // faces carry a CJK face after them because several of their captions are Chinese.
    // Zen Hei Sharp has hand-tuned bitmaps at the small sizes, which read like a Song face.
    const QString zenHei = QStringLiteral("WenQuanYi Zen Hei");
    const QString zenHeiSharp = QStringLiteral("WenQuanYi Zen Hei Sharp");
    const QString microHei = QStringLiteral("WenQuanYi Micro Hei");
    const QString liberation = QStringLiteral("Liberation Sans");
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    QFont::removeSubstitutions(kSongTi);
    QFont::removeSubstitutions(kHeiTi);
    QFont::removeSubstitutions(kMsSansSerif);
    QFont::removeSubstitutions(kArial);
    QFont::removeSubstitutions(kNarrowSans);
    QFont::insertSubstitutions(kSongTi, {zenHeiSharp, zenHei, microHei});
    QFont::insertSubstitutions(kHeiTi, {zenHei, microHei});
    QFont::insertSubstitutions(kMsSansSerif, {liberation, dejaVu, zenHei, microHei});
    QFont::insertSubstitutions(kArial, {liberation, dejaVu, zenHei, microHei});
    // Curve names may be GB2312, so the narrow face is followed by the CJK faces too.
    QFont::insertSubstitutions(kNarrowSans, {zenHei, microHei});
}

void UseClassicStyle() {
    // Qt always carries its "Windows" style; should it be missing, the default stays.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(style);
    }
}

QFont LayoutFont(const QString& face, int pixelHeight, unsigned style) {
    QFont font(face);
    font.setPixelSize(pixelHeight);
    font.setBold((style & kBold) != 0);
    font.setItalic((style & kItalic) != 0);
    font.setUnderline((style & kUnderline) != 0);
    font.setStrikeOut(false);
    return font;
}

}  // namespace bw::ui
