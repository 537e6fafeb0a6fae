/*
 * Drives the curve preview from the main form: opening it from the curve list's context menu or by
 * F3, scrolling and zooming it by keys and wheel, and refusing it when no log is open or no curve
 * is marked. Each test opens the QC log through the Window helper and marks curves with Button3.
 * It then triggers action N1 and reads back the view range and loaded Data() from f.Preview().
 * Settle lets Data() catch up with a changed view before the two are compared.
 */
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "PreviewWindow.h"
#include "QcLog.h"
#include "UiTestSupport.h"

using bw::test::TempDir;
using bw::ui::PreviewWindow;
using bw::uitest::Window;
using bw::uitest::WriteLog;

namespace {

// Lets the preview read the log again after a change of view.
void Settle() {
    // Work posted while the first pass runs may wait for the second pass.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Opens the analyst's curves in `w` and marks them all.
void OpenQcLog(Window& w, const TempDir& dir) {
    // The file name qc.LOG is what the preview's title shows.
    w.Open(WriteLog(dir.file("qc.LOG"), bw::test::QcCurvesLog()));
    // Button3 marks every curve; the preview shows only marked curves.
    w.form->Button3->click();
}

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void opensFromTheCurveListsContextMenu() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        OpenQcLog(w, dir);
        // Unchecking row 1 leaves four of the five curves marked.
        f.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        // Emitting the signal opens the menu without a real right-click.
        emit f.CheckListBox1->customContextMenuRequested(QPoint(10, 10));
        // QTRY_VERIFY polls, since the popup may show only after events run.
        QTRY_VERIFY(f.PopupMenu1->isVisible());
        QCOMPARE(f.PopupMenu1->actions().size(), 1);
        QCOMPARE(f.PopupMenu1->actions()[0]->text(), QStringLiteral("预览曲线"));
        f.N1->trigger();
        // Triggering the action leaves the popup open, so it is closed here.
        f.PopupMenu1->close();

        PreviewWindow* p = f.Preview();
        QVERIFY(p != nullptr);
        QVERIFY(p->isVisible());
        QVERIFY(p->isWindow());
        QVERIFY(p->Problem().isEmpty());
        QCOMPARE(p->windowTitle(), QStringLiteral("预览曲线 - qc.LOG"));
        // The marked curves, over the depth fields' window.
        QCOMPARE(p->Data().curves.size(), std::size_t{4});
        QCOMPARE(p->Data().curves[1].rawName, std::string("SPIK"));
        QCOMPARE(p->ViewTop(), 1000.0);
        QCOMPARE(p->ViewBottom(), 1499.5);
        // 1000 to 1499.5 at 0.5 per frame: 499.5 / 0.5 + 1 = 1000 frames.
        QCOMPARE(p->Data().frames, std::uint64_t{1000});
        p->close();
    }

    void f3OpensItOverTheEditedDepthsAndResizingRedraws() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        OpenQcLog(w, dir);
        f.Edit3->setText(QStringLiteral("1100"));
        // 1100 to 1149.5 at 0.5 per frame gives 49.5 / 0.5 + 1 = 100 frames.
        f.Edit4->setText(QStringLiteral("1149.5"));
        QCOMPARE(f.N1->shortcut(), QKeySequence(Qt::Key_F3));
        // A window shortcut fires from anywhere in the form, not only from the curve list.
        QCOMPARE(f.N1->shortcutContext(), Qt::WindowShortcut);
        QVERIFY(f.actions().contains(f.N1));
        f.show();
        QApplication::setActiveWindow(&f);
        // A display without a window manager may never activate the window; the shortcut
        // then cannot fire, and the action stands in for the key.
        if (QTest::qWaitForWindowActive(&f)) {
            QTest::keyClick(&f, Qt::Key_F3);
        } else {
            f.N1->trigger();
        }
        PreviewWindow* p = f.Preview();
        QVERIFY(p != nullptr);
        QCOMPARE(p->ViewTop(), 1100.0);
        QCOMPARE(p->ViewBottom(), 1149.5);
        QCOMPARE(p->Data().frames, std::uint64_t{100});

        p->resize(500, 400);
        // Five marked curves, one track each, laid out on the new 500 by 400 page.
        QTRY_COMPARE(p->Data().rows,
                     bw::plot::LayoutPage(bw::plot::OneTrackPerCurve(5), 500, 400, true).rows);
        p->close();
    }

    void wheelAndKeysScrollAndZoomWithinTheWindow() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        OpenQcLog(w, dir);
        f.N1->trigger();
        PreviewWindow* p = f.Preview();
        QVERIFY(p != nullptr);

        // Middle 1249.75, half span 249.75: top 1249.75 - 124.875 = 1124.875, bottom 1249.75 +
        // 124.875 = 1374.625.
        QTest::keyClick(p, Qt::Key_Plus);  // half the span, about the middle
        QCOMPARE(p->ViewTop(), 1124.875);
        QCOMPARE(p->ViewBottom(), 1374.625);
        // Down moves a tenth of the span: 1124.875 + 24.975 = 1149.85.
        QTest::keyClick(p, Qt::Key_Down);
        QCOMPARE(p->ViewTop(), 1149.85);
        QTest::keyClick(p, Qt::Key_PageDown);
        QTest::keyClick(p, Qt::Key_PageDown);
        QCOMPARE(p->ViewBottom(), 1499.5);  // never past the window's end
        QTest::keyClick(p, Qt::Key_Home);
        QCOMPARE(p->ViewTop(), 1000.0);
        QCOMPARE(p->ViewBottom(), 1499.5);
        QTest::keyClick(p, Qt::Key_Minus);  // never beyond the whole window
        QCOMPARE(p->ViewBottom() - p->ViewTop(), 499.5);

        const QPointF at(100, 300);
        // One notch (120) up with Ctrl zooms in, halving the span from 499.5 to 249.75.
        QWheelEvent zoom(at, p->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p, &zoom);
        QCOMPARE(p->ViewBottom() - p->ViewTop(), 249.75);
        const double top = p->ViewTop();
        // One notch down without modifiers scrolls by a tenth of the span, 24.975.
        QWheelEvent scroll(at, p->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p, &scroll);
        QCOMPARE(p->ViewTop(), top + 24.975);
        Settle();
        // After Settle the loaded data covers the same range the view shows.
        QCOMPARE(p->Data().top, p->ViewTop());
        QCOMPARE(p->Data().bottom, p->ViewBottom());

        for (int i = 0; i < 20; ++i) QTest::keyClick(p, Qt::Key_Plus);
        // Twenty halvings would fall far below 4.0; the span stops at eight frames of 0.5.
        QCOMPARE(p->ViewBottom() - p->ViewTop(), 4.0);  // eight frames at the closest
        Settle();
        QVERIFY(p->Data().frames >= 8);
        p->close();
    }

    void aPreviewLeavesTheOpenLogForExecute() {
        TempDir dir;
        const QString log = WriteLog(dir.file("qc.LOG"), bw::test::QcCurvesLog());
        // Each call builds a fresh Window, so the two runs differ only in the preview.
        auto convert = [&](bool preview, const std::string& table) {
            Window w;
            TForm1& f = *w.form;
            w.Open(log);
            f.Button3->click();
            f.Button4->click();
            // SaveAs sets the output table's path.
            w.SaveAs(QString::fromStdString(table));
            if (preview) {
                f.N1->trigger();
                QVERIFY(f.Preview() != nullptr);
                // PageDown moves only the preview's view.
                QTest::keyClick(f.Preview(), Qt::Key_PageDown);
                Settle();
            }
            // The log must still be open after the preview, or Button5 would have nothing to
            // convert.
            QVERIFY(f.LogIsOpen());
            f.Button5->click();
        };
        convert(false, dir.file("plain.txt"));
        convert(true, dir.file("previewed.txt"));
        // Identical output shows the preview changed nothing Execute reads.
        QCOMPARE(bw::test::ReadFile(dir.file("previewed.txt")),
                 bw::test::ReadFile(dir.file("plain.txt")));
    }

    void nothingMarkedOrNoLog() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        f.N1->trigger();  // no log: nothing happens
        QVERIFY(f.Preview() == nullptr);
        QVERIFY(w.dialogs->boxes.empty());
        w.Open(WriteLog(dir.file("qc.LOG"), bw::test::QcCurvesLog()));
        // A log is open but nothing is marked yet, so a message box replaces the preview.
        f.N1->trigger();
        QVERIFY(f.Preview() == nullptr);
        QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("message"));
        QCOMPARE(w.dialogs->boxes[0].text, QStringLiteral("请先勾选要预览的曲线"));
        // Bad depth fields are the error Execute would show.
        f.Button3->click();
        // A depth field that does not read as a number stops the preview with an error box.
        f.Edit3->setText(QStringLiteral("abc"));
        f.N1->trigger();
        QVERIFY(f.Preview() == nullptr);
        QCOMPARE(w.dialogs->boxes.back().kind, QStringLiteral("error"));
    }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
