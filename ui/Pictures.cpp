/*
 * Builds the window icon and the picture of Image1 from pixel art held in the program itself, so
 * no image file has to be found at run time. Each function hands its array to QPixmap, which reads
 * it as XPM data and returns a new pixmap on every call. The arrays are constant and live for the
 * whole run. The first string of each array gives the width, the height, the number of colours and
 * the characters per pixel. The colour lines come next, then one string per row.
 */
#include "Pictures.h"

namespace bw::ui {
namespace {

// Pixel art in XPM form, one character per pixel; the space is transparent. Every colour is
// one of the standard 16-colour palette.
const char* const kKnifeXpm[] = {"32 32 7 1",
                                 "  c None",
                                 "a c #808080",
                                 "f c #FF00FF",
                                 "k c #000000",
                                 "m c #800000",
                                 "r c #FF0000",
                                 "s c #C0C0C0",
                                 "                                ",
                                 "                            k   ",
                                 "                           ksk  ",
                                 "                          kssak ",
                                 "                         kssak  ",
                                 "                        ksssak  ",
                                 "  k                    ksssak   ",
                                 " ksk                   ksssak   ",
                                 " kssk                 ksssak    ",
                                 "  kssk               ksssaak    ",
                                 "  ksssk       k      ksssak     ",
                                 "   ksssk     ksk    ksssaak     ",
                                 "   ksssk    ksssk  kssssak      ",
                                 "   kssssk   kssk  kssssaak      ",
                                 "    kssssk  kssk  kssssak       ",
                                 "    kssssk  kssk kssssaak       ",
                                 "     kssssk  kskksssssak        ",
                                 "      kssssk kssksssssk         ",
                                 "       kssk  ksskksskk          ",
                                 "   kkkkkkkkkkkkkkkkkkkkkkk      ",
                                 "  krrrrrrrrrrrrrrrrrrrrrrrk     ",
                                 " krrrfffffffffffffffffffffrk    ",
                                 " krrrrrrrrrrrrrrrrrrrrrrrrrrk   ",
                                 " krrrrsrrrrrrrrrrrrrrrrrsrrrk   ",
                                 " krrrrsrrrrrrrrrrrrrrrrrsrrrk   ",
                                 " krrrrrrrrrrrrrrrrrrrrrrrrrk    ",
                                 "  krrmmmmmmmmmmmmmmmmmmmmmk     ",
                                 "   kkkkkkkkkkkkkkkkkkkkkkk      ",
                                 "                                ",
                                 "                                ",
                                 "                                ",
                                 "                                "};

// The header's colour count must match the colour lines that follow, six here against seven for
// the knife. Every one of the 32 rows must hold exactly 32 characters, each of them a key from
// those lines. If any of these disagree, QPixmap cannot read the data and the result is a null
// pixmap. So an edit to the picture must keep the header, the colour lines and the rows in step.
const char* const kDogXpm[] = {"32 32 6 1",
                               "  c None",
                               "f c #FF00FF",
                               "k c #000000",
                               "m c #800000",
                               "r c #FF0000",
                               "w c #FFFFFF",
                               "                                ",
                               "                                ",
                               "                                ",
                               "                                ",
                               "                                ",
                               "             kkkkkk             ",
                               "      kkk  kkrrrrrrkk  kkk      ",
                               "     kmmmkkrrrrrrrrrrkkmmmk     ",
                               "    kmmmmkrkkkrrrrkkkrkmmmmk    ",
                               "   kmmmmmrkwwwkrrkwwwkrmmmmmk   ",
                               "   kmmmmmkwwwwwkkwwwwwkmmmmmk   ",
                               "  kmmmmmmkwwwwwkkwwwwwkmmmmmmk  ",
                               "  kmmmmmmkwwwwwkkwwwwwkmmmmmmk  ",
                               " kmmmmmmmkwwkkwkkwwkkwkmmmmmmmk ",
                               " kmmmmmmmkwwkkwkkwwkkwkmmmmmmmk ",
                               " kmmmmmmrrkwwwkrrkwwwkrrmmmmmmk ",
                               "kmmmmmmmrrrkkkrrrrkkkrrrmmmmmmmk",
                               "kmmmmmmmrrrrrrrrrrrrrrrrmmmmmmmk",
                               "kmmmmmmrrrrrrrkkkkrrrrrrrmmmmmmk",
                               "kmmmmmmrrrrrrrkkkkrrrrrrrmmmmmmk",
                               "kmmmmmkkrrrrrrkkkkrrrrrrkkmmmmmk",
                               "kmmmmmk krrrrrrrkrrrrrrk kmmmmmk",
                               " kmmmk   krrrrrkkrrrrrk   kmmmk ",
                               "  kkk     krrkkrrkkrrk     kkk  ",
                               "           krrrffrrrk           ",
                               "            kkkkkkkk            ",
                               "                                ",
                               "                                ",
                               "                                ",
                               "                                ",
                               "                                ",
                               "                                "};

}  // namespace

// The XPM data is read again on each call, so a caller that needs the icon many times is better
// off keeping the returned pixmap than calling this repeatedly.
QPixmap MainIconPixmap() {
    return QPixmap(kKnifeXpm);
}

// Like MainIconPixmap, this reads its array anew each time it is called.
QPixmap DogPixmap() {
    return QPixmap(kDogXpm);
}

}  // namespace bw::ui
