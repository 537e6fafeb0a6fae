// What the window shows must be readable whole: curve names in both lists with or without a
// scroll bar, the depths Open proposes in the number fields, the depth labels' glyphs and the
// file name at the end of a long path. Every check measures the text with the control's own
// font against the room the control gives it, so that a change of font cannot cut it again.
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <filesystem>

#include "CurveList.h"
#include "UiTestSupport.h"

using bw::test::TempDir;
using bw::uitest::SimpleLog;
using bw::uitest::Window;
using bw::uitest::WriteLog;

namespace {

// `count` names of four copies of one character each, cycling through `alphabet`.
QByteArrayList FourOfEach(const std::string& alphabet, std::size_t from, std::size_t count) {
    QByteArrayList names;
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back(QByteArray(4, alphabet[(from + i) % alphabet.size()]));
    }
    return names;
}

// The horizontal offset of the cursor when it stands at `position`, as the field paints it.
int CursorX(QLineEdit* edit, int position) {
    edit->setCursorPosition(position);
    edit->grab();  // the field works out its scrolling when it paints
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

// The pixels a line edit gives its text: the contents inside the frame, less the text margins
// and the two pixels Qt keeps on each side.
int TextRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return contents.marginsRemoved(edit->textMargins()).width() - 2 * 2;
}

// The ink of `label`'s caption, underline included, in the label's own coordinates: the caption
// drawn as a top-aligned label draws it, onto a sheet with room around the label on every side.
QRect CaptionInk(const QLabel* label) {
    constexpr int kAround = 40;
    QImage sheet(label->width() + 2 * kAround, label->height() + 2 * kAround, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(kAround, kAround, label->width() + kAround, label->height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label->text());
    }
    QRect ink;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            if (sheet.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.translated(-kAround, -kAround);
}

}  // namespace

class ReadabilityTest : public QObject {
    Q_OBJECT

  private slots:
    void curveNamesShowWhole_data() {
        QTest::addColumn<QByteArrayList>("names");
        const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        std::string printable;
        for (char c = '!'; c <= '~'; ++c) printable += c;
        QTest::newRow("12 curves, no scroll bar") << FourOfEach("WMQ@", 0, 12);
        QTest::newRow("20 curves of WWWW") << FourOfEach("W", 0, 20);
        QTest::newRow("20 well-known names") << QByteArrayList{
            "DTCO", "DTSM", "RMLL", "RHOB", "NPHI", "GR  ", "CALI", "SP  ", "RT  ", "RXO ",
            "PEF ", "DRHO", "LLD ", "LLS ", "MSFL", "AC  ", "CNL ", "DEN ", "WWWW", "MMMM"};
        QTest::newRow("every letter four times") << FourOfEach(letters, 0, letters.size());
        QTest::newRow("printable ASCII, first half") << FourOfEach(printable, 0, 47);
        QTest::newRow("printable ASCII, second half") << FourOfEach(printable, 47, 47);
        // Two GB2312 characters: 中子 密度 声波 井径, repeated past the list's height.
        QByteArrayList chinese;
        for (int i = 0; i < 5; ++i) {
            for (const char* name :
                 {"\xD6\xD0\xD7\xD3", "\xC3\xDC\xB6\xC8", "\xC9\xF9\xB2\xA8", "\xBE\xAE\xBE\xB6"}) {
                chinese.push_back(name);
            }
        }
        QTest::newRow("20 GB2312 names") << chinese;
    }

    void curveNamesShowWhole() {
        QFETCH(QByteArrayList, names);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        f.show();
        const auto count = names.size();
        std::vector<std::string> raw;
        for (const QByteArray& name : names) raw.push_back(name.toStdString());
        w.Open(WriteLog(dir.file("names.LOG"), SimpleLog(0, 4, 1.0f, raw)));
        f.Button3->click();
        f.Button4->click();
        QVERIFY(w.dialogs->boxes.empty());
        QCoreApplication::processEvents();  // the lists lay out their items and scroll bars
        for (const QListWidget* list : {f.CheckListBox1, f.ListBox1}) {
            QCOMPARE(list->count(), static_cast<int>(count));
            const int visibleRows = list->viewport()->height() / bw::ui::kCurveItemHeight;
            QCOMPARE(list->verticalScrollBar()->isVisible(), static_cast<int>(count) > visibleRows);
            QVERIFY(!list->horizontalScrollBar()->isVisible());
            const QFontMetrics metrics(list->font());
            for (int row = 0; row < list->count(); ++row) {
                const QString text = list->item(row)->text();
                const QRect room = bw::ui::CurveTextRect(*list, row);
                QVERIFY(room.left() >= 0);
                QVERIFY2(room.left() + metrics.horizontalAdvance(text) <= list->viewport()->width(),
                         qPrintable(list->objectName() + QStringLiteral(": ") + text +
                                    QStringLiteral(" needs %1 px from %2, the list has %3")
                                        .arg(metrics.horizontalAdvance(text))
                                        .arg(room.left())
                                        .arg(list->viewport()->width())));
                QVERIFY(metrics.height() <= room.height());
            }
        }
    }

    void depthsShowWhole_data() {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("endText");
        QTest::newRow("the demo log") << 1000.0f << 1249.875f << "1000"
                                      << "1249.875";
        QTest::newRow("negative to zero") << -1234.567f << 0.0f << "-1234.567"
                                          << "0";
        QTest::newRow("the widest of the range") << -9999.875f << 99999.875f << "-9999.875"
                                                 << "99999.88";
        QTest::newRow("five digits and three decimals") << 88888.875f << 99999.875f << "88888.88"
                                                        << "99999.88";
        QTest::newRow("negative both") << -8888.875f << -8888.125f << "-8888.875"
                                       << "-8888.125";
    }

    void depthsShowWhole() {
        QFETCH(float, start);
        QFETCH(float, end);
        QFETCH(QString, startText);
        QFETCH(QString, endText);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        bw::test::LogSpec spec = SimpleLog(start, start, 0.125f, {"GR"});
        spec.endDepth = end;
        w.Open(WriteLog(dir.file("deep.LOG"), spec));
        QVERIFY(w.dialogs->boxes.empty());
        QCOMPARE(f.Edit3->text(), startText);
        QCOMPARE(f.Edit4->text(), endText);
        // The interval field shows the same texts whole, should the user type them there.
        for (const QString& text : {startText, endText}) {
            for (QLineEdit* edit : {f.Edit3, f.Edit4, f.Edit5}) {
                edit->setText(text);
                const QFontMetrics metrics(edit->font());
                const int first = CursorX(edit, 0);
                const int last = CursorX(edit, static_cast<int>(text.size()));
                // Not scrolled with the cursor at the end: the whole text shows.
                QVERIFY2(last - first == metrics.horizontalAdvance(text),
                         qPrintable(edit->objectName() + QStringLiteral(": ") + text));
                // And the cursor after it fits too.
                QVERIFY2(metrics.horizontalAdvance(text) + 1 <= TextRoom(edit),
                         qPrintable(edit->objectName() + QStringLiteral(": ") + text));
            }
        }
    }

    void captionsShowTheirInk() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("deep.LOG"), SimpleLog(-1234.567f, -1200, 0.125f, {"GR"})));
        const QList<const QLabel*> headings = {f.Label4, f.Label7, f.Label10, f.Label11, f.Label12};
        for (const QLabel* label : f.findChildren<QLabel*>()) {
            if (label->text().isEmpty() || label == f.Label1 || label == f.Label8) {
                continue;  // the animated title runs off the window on purpose
            }
            const QRect ink = CaptionInk(label);
            if (headings.contains(label)) {
                QEXPECT_FAIL("", "the underlined 12-pixel headings rise above their labels",
                             Continue);
            }
            QVERIFY2(ink.top() >= 0 && ink.bottom() < label->height(),
                     qPrintable(label->objectName() +
                                QStringLiteral(": ink rows %1 to %2, label %3 high")
                                    .arg(ink.top())
                                    .arg(ink.bottom())
                                    .arg(label->height())));
            QVERIFY2(ink.right() < label->width(), qPrintable(label->objectName()));
        }
    }

    void pathFieldsShowTheFileName() {
        TempDir dir;
        std::string folder = dir.path();
        for (int i = 0; i < 8; ++i) {
            folder += "/folder-" + std::to_string(i);
            std::filesystem::create_directory(folder);
        }
        Window w;
        TForm1& f = *w.form;
        const QString log = WriteLog(folder + "/well-42.LOG", SimpleLog(0, 4, 1.0f, {"GR"}));
        w.Open(log);
        f.Button4->click();
        QCOMPARE(f.Edit1->text(), log);
        QCOMPARE(f.Edit2->text(), QString::fromStdString(folder + "/well-42.txt"));
        for (QLineEdit* edit : {f.Edit1, f.Edit2}) {
            const QString text = edit->text();
            const QFontMetrics metrics(edit->font());
            QVERIFY(metrics.horizontalAdvance(text) > edit->width());
            const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            QCOMPARE(edit->cursorPosition(), static_cast<int>(text.size()));
            edit->grab();
            const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            // The file name, at the end, lies inside the frame; the whole path is the hint.
            const int nameWidth = metrics.horizontalAdvance(text.section(QLatin1Char('/'), -1));
            QVERIFY(end - nameWidth >= frame);
            QVERIFY(end + 1 <= edit->width() - frame);
            QCOMPARE(edit->toolTip(), text);
        }
        // A path that fits has no hint.
        f.Edit1->setText(QStringLiteral("/logs/a.LOG"));
        QVERIFY(f.Edit1->toolTip().isEmpty());
        f.Button4->click();
        QCOMPARE(f.Edit2->text(), QStringLiteral("/logs/a.txt"));
        QVERIFY(f.Edit2->toolTip().isEmpty());
    }
};

QTEST_MAIN(ReadabilityTest)
#include "ReadabilityTest.moc"
