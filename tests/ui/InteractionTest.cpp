// How the user reaches the window besides its buttons: logs dropped on it, Enter on a focused
// button, the window during a run (it paints, takes no input and shows the busy cursor) and Qt's
// own dialogs in the user's language.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <filesystem>

#include "UiTestSupport.h"

using bw::test::TempDir;
using bw::uitest::SimpleLog;
using bw::uitest::Window;
using bw::uitest::WriteLog;

namespace {

// Drags `mime` over the window and drops it there, as the window system delivers a drop.
// Returns whether the window took the drag; the dropped log opens when events are processed.
bool DragAndDrop(TForm1& form, const QMimeData& mime) {
    // The enter event goes first: a widget that does not accept it is never sent the drop, as
    // happens with a real drag.
    const QPointF at(300, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    // A refused enter returns false before any drop is sent, so a refused drag can have no effect
    // on the window.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    // Without this pass the checks that follow would still see the window as it was before the
    // drop.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// The caller owns the returned object; the tests hold it in a std::unique_ptr so it outlives both
// events of DragAndDrop.
QMimeData* Urls(const QList<QUrl>& urls) {
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false passes every event on, paints included, so counting never changes what
        // the widget draws.
        return false;
    }
    // The test zeroes this at the moment counting should begin.
    int paints = 0;
};

}  // namespace

// QTest runs each private slot as its own test; a slot ending in _data supplies the rows for the
// slot of the same name.
class InteractionTest : public QObject {
    Q_OBJECT

  private slots:
    // ---- Drag and drop ----

    void aDroppedLogOpensAsOpenWould() {
        TempDir dir;
        // This log goes through the Open dialog stub, so the stub has recorded one open before the
        // drop.
        const QString first = WriteLog(dir.file("first.LOG"), SimpleLog(0, 10, 1.0f, {"A"}));
        const QString dropped =
            WriteLog(dir.file("demo.ZH"), SimpleLog(850, 900.5f, 0.125f, {"GR", "CALI", "RT"}));
        Window w;
        TForm1& f = *w.form;
        w.Open(first);
        const std::unique_ptr<QMimeData> mime(Urls({QUrl::fromLocalFile(dropped)}));

        QVERIFY(DragAndDrop(f, *mime));

        QCOMPARE(w.dialogs->opened.size(), std::size_t{1});  // no dialog for a drop
        QVERIFY(w.dialogs->boxes.empty());
        QVERIFY(f.LogIsOpen());
        QCOMPARE(f.InputPath(), dropped);
        QCOMPARE(f.Edit1->text(), dropped);
        // The dropped spec's start, end and interval, 850, 900.5 and 0.125, come back as the
        // shortest texts that read as those numbers.
        QCOMPARE(f.Edit3->text(), QStringLiteral("850"));
        QCOMPARE(f.Edit4->text(), QStringLiteral("900.5"));
        QCOMPARE(f.Edit5->text(), QStringLiteral("0.125"));
        QVERIFY(f.RadioButton1->isChecked());
        // GR, CALI and RT give three rows.
        QCOMPARE(f.CheckListBox1->count(), 3);
        // The Open dialog starts from the dropped log next time, as after choosing it there.
        QCOMPARE(f.OpenDialog1.FileName, dropped);
        // The same window as Open shows for that path.
        Window opened;
        opened.Open(dropped);
        // Pointers to members let one loop compare each field of the dropped window with the same
        // field of a window opened by path.
        for (const auto edit : {&TForm1::Edit1, &TForm1::Edit3, &TForm1::Edit4, &TForm1::Edit5}) {
            QCOMPARE((f.*edit)->text(), (opened.form.get()->*edit)->text());
        }
        QCOMPARE(f.Label2->text(), opened.form->Label2->text());
        QCOMPARE(f.Label9->text(), opened.form->Label9->text());
    }

    void aDroppedBadLogIsRefusedAsOpenWould() {
        TempDir dir;
        auto bytes = bw::test::BuildLog(SimpleLog(0, 10, 1.0f, {"A"}));
        // A valid log cut to 300 bytes has a header too short for the 512 the error message asks
        // for.
        bytes.resize(300);
        bw::test::WriteFile(dir.file("short.LOG"), bytes);
        const QString path = QString::fromStdString(dir.file("short.LOG"));
        Window w;
        const std::unique_ptr<QMimeData> mime(Urls({QUrl::fromLocalFile(path)}));
        QVERIFY(DragAndDrop(*w.form, *mime));
        // One error box and an empty path field: a refused drop leaves nothing half opened.
        QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(w.dialogs->boxes[0].text, "'" + path + "': header: file has 300 bytes, need 512.");
        QVERIFY(!w.form->LogIsOpen());
        QVERIFY(w.form->Edit1->text().isEmpty());
    }

    // Text that merely looks like a file URL, two local files, and one URL that is not a local
    // file; each must be refused.
    void dragsThatCarryNoSingleFileAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("two files") << "two";
        QTest::newRow("a web address") << "web";
    }

    void dragsThatCarryNoSingleFileAreRefused() {
        QFETCH(QString, kind);
        Window w;
        QMimeData mime;
        if (kind == QLatin1String("text")) mime.setText(QStringLiteral("file:///tmp/demo.ZH"));
        if (kind == QLatin1String("two")) {
            mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.ZH")),
                          QUrl::fromLocalFile(QStringLiteral("/tmp/b.ZH"))});
        }
        if (kind == QLatin1String("web")) {
            mime.setUrls({QUrl(QStringLiteral("https://example.com/a.ZH"))});
        }
        // False means the enter or the drop was not accepted, so nothing opens and no box is
        // shown.
        QVERIFY(!DragAndDrop(*w.form, mime));
        QVERIFY(w.dialogs->boxes.empty());
        QVERIFY(w.form->Edit1->text().isEmpty());
    }

    void noFieldTakesDroppedText() {
        Window w;
        // A line edit that took drops would take a dropped file as text instead of letting it
        // reach the form.
        for (const QLineEdit* edit : w.form->findChildren<QLineEdit*>()) {
            QVERIFY2(!edit->acceptDrops(), qPrintable(edit->objectName()));
        }
        QVERIFY(w.form->acceptDrops());
    }

    // ---- Enter on a focused button ----

    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    }

    void enterPressesTheFocusedButton() {
        QFETCH(int, key);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        f.show();
        // Key clicks reach the focused widget only when its window is active, so the test waits
        // for that first.
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        w.Open(WriteLog(dir.file("a.LOG"), SimpleLog(0, 4, 1.0f, {"A", "B"})));
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;

        f.Button3->setFocus();
        QTest::keyClick(f.Button3, Qt::Key(key), modifiers);
        // With curves A and B, Button3 has marked both, so row 1 is checked.
        QCOMPARE(f.CheckListBox1->item(1)->checkState(), Qt::Checked);
        f.Button4->setFocus();
        QTest::keyClick(f.Button4, Qt::Key(key), modifiers);
        // Button4 has moved both marked curves to ListBox1, which enables Button5.
        QCOMPARE(f.ListBox1->count(), 2);
        QVERIFY(f.Button5->isEnabled());
        f.Button1->setFocus();
        QTest::keyClick(f.Button1, Qt::Key(key), modifiers);
        // The second recorded open follows the one made by w.Open.
        QCOMPARE(w.dialogs->opened.size(), std::size_t{2});
        QVERIFY(w.dialogs->boxes.empty());
    }

    // ---- The window during a run ----

    void aRunPaintsButTakesNothingElse() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        w.Open(WriteLog(dir.file("long.LOG"), SimpleLog(1000, 1100, 0.125f, {"GR", "CALI"})));
        f.Button3->click();
        f.Button4->click();
        f.CheckBox3->setChecked(false);
        PaintCounter counter;
        // Only the paints of GroupBox4 are counted.
        f.GroupBox4->installEventFilter(&counter);
        // Paints from showing the window and opening the log are flushed before counting starts.
        QCoreApplication::processEvents();

        int ticks = 0;
        // Counting timer ticks shows whether the event loop keeps running timers during the run.
        connect(f.Timer1, &QTimer::timeout, this, [&ticks] { ++ticks; });
        int paintsDuringRun = -1;
        int cursorShape = -1;
        bool first = true;
        // The first progress value arrives while the run is going, so the steps below act as a
        // user acting in the middle of a run.
        connect(f.ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (first) {
                first = false;
                // -1 records that no override cursor was set at that moment.
                cursorShape = QApplication::overrideCursor() != nullptr
                                  ? QApplication::overrideCursor()->shape()
                                  : -1;
                // Zeroing here leaves only the paints made during the run in the count.
                counter.paints = 0;
                f.GroupBox4->update();  // something covered the window
                f.Timer1->start(0);     // a tick waits at every chance
                f.Button1->click();     // a second command
                f.close();              // and the close box
            }
            // At 100 the run is at its end, so the count then holds every paint the run allowed.
            if (value == 100) paintsDuringRun = counter.paints;
        });

        // The click returns only when the run is over, so every check below sees the finished run.
        f.Button5->click();

        QVERIFY(w.dialogs->boxes.empty());
        QVERIFY2(paintsDuringRun > 0, "the window repaints during the run");
        QCOMPARE(cursorShape, int(Qt::WaitCursor));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(ticks > 0);
        QCOMPARE(f.Label1->x(), 0);                          // the title stands still
        QCOMPARE(w.dialogs->opened.size(), std::size_t{1});  // no second command ran
        QVERIFY(f.isVisible());
        // The run closes the log when it is done and writes long.txt beside it.
        QVERIFY(!f.LogIsOpen());
        QVERIFY(std::filesystem::exists(dir.file("long.txt")));
        // After the run the window takes commands and closes again.
        f.Timer1->stop();
        // This second open shows the window takes commands again; the close below shows it closes
        // again.
        f.Button1->click();
        QCOMPARE(w.dialogs->opened.size(), std::size_t{2});
        f.close();
        QVERIFY(!f.isVisible());
    }

    void aFailedRunGivesTheCursorBack() {
        Window w;
        TForm1& f = *w.form;
        f.Edit1->setText(QStringLiteral("/logs/a.LOG"));
        f.Button4->click();
        // With a path typed but no log open, the run fails with one box.
        f.Button5->click();  // no log is open
        QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});
        // The cursor is restored on the failure path as well as after a good run.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        f.Button1->click();  // the window is not left busy
        QCOMPARE(w.dialogs->opened.size(), std::size_t{1});
    }

    // ---- Qt's dialogs in the user's language ----

    void qtDialogsSpeakTheUsersLanguage() {
        QTranslator* chinese =
            bw::ui::InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
        // A null translator means Qt's translation files were not found.
        QVERIFY2(chinese != nullptr, "Qt's translations are installed (scripts/setup)");
        // These are translated while Chinese is installed and compared only after it is removed,
        // which shows the texts were fixed when translate was called.
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        const QString open = QCoreApplication::translate("QFileDialog", "&Open");
        {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("x"), QStringLiteral("y"),
                            QMessageBox::Ok | QMessageBox::Cancel);
            // The standard buttons of QMessageBox take their texts from the installed translation.
            QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
            QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        }
        // Removing and deleting the translator keeps Chinese out of the English check and of later
        // tests.
        QCoreApplication::removeTranslator(chinese);
        delete chinese;
        QCOMPARE(lookIn, QStringLiteral("查找范围："));
        // Only the absence of the English word is checked, not an exact translated text.
        QVERIFY(!open.contains(QLatin1String("Open")));
        // English keeps Qt's own texts.
        QTranslator* english =
            bw::ui::InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        // With English, translate hands back the source text unchanged.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Look in:"));
        QCoreApplication::removeTranslator(english);
        delete english;
    }
};

QTEST_MAIN(InteractionTest)
#include "InteractionTest.moc"
