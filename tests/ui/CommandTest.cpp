// The commands of the window, driven through its buttons with the dialogs played by a fake:
// Open, the unit-mode handlers, Select all, Confirm, Save As and Execute.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "RunConversion.h"
#include "UiTestSupport.h"

using bw::test::LogSpec;
using bw::test::TempDir;
using bw::test::WorkedExampleLog;
using bw::uitest::FakeDialogs;
using bw::uitest::MatchesGolden;
using bw::uitest::SimpleLog;
using bw::uitest::Window;
using bw::uitest::WriteLog;

namespace {

// The exact filter Open's dialog must carry, in description|pattern pairs with all files last. It
// is compared as one string, so any change to the text shows.
const QString kOpenFilter = QStringLiteral(
    "综合文件(*.ZH)|*.ZH|标准文件(*.BZ)|*.BZ|测井文件(*.LOG)|*.LOG|固井质量(*.CCL)|*.CCL|"
    "成果文件(*.CG)|*.CG|所有文件(*.*)|*.*");
// The caption every message box checked below must carry.
const QString kCaption = QStringLiteral("ui_command_tests");

// Shorthand so std::string results compare with QString values.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

bool Exists(const QString& path) {
    return std::filesystem::exists(path.toStdString());
}

// Everything the user sees of the window's state, as text, to tell whether a command changed it.
QStringList Snapshot(const TForm1& f) {
    // The order is fixed: edits, labels, curve items with their marks, a '--' divider, the
    // confirmed list, both radio buttons' checked and enabled states, the three option boxes,
    // Execute, progress and count. Two snapshots are equal only if every part matches.
    QStringList s;
    for (const QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5}) s << e->text();
    for (const QLabel* l : {f.Label2, f.Label3, f.Label9}) s << l->text();
    // Each item carries [x] or [ ], so a change of mark alone changes the snapshot.
    for (int i = 0; i < f.CheckListBox1->count(); ++i) {
        s << f.CheckListBox1->item(i)->text() +
                 (f.CheckListBox1->item(i)->checkState() == Qt::Checked ? "[x]" : "[ ]");
    }
    s << QStringLiteral("--");
    for (int i = 0; i < f.ListBox1->count(); ++i) s << f.ListBox1->item(i)->text();
    s << QStringLiteral("RB1 %1 %2")
             .arg(f.RadioButton1->isChecked())
             .arg(f.RadioButton1->isEnabled());
    s << QStringLiteral("RB2 %1 %2")
             .arg(f.RadioButton2->isChecked())
             .arg(f.RadioButton2->isEnabled());
    for (const QCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3}) {
        s << QString::number(c->isChecked());
    }
    s << QStringLiteral("Execute %1").arg(f.Button5->isEnabled());
    s << QStringLiteral("progress %1").arg(f.ProgressBar1->value());
    s << QStringLiteral("count %1").arg(f.SelectedCount());
    return s;
}

// Checks the listed items only; items already checked stay checked, and none is unchecked.
void Mark(TForm1& f, std::initializer_list<int> items) {
    for (int i : items) f.CheckListBox1->item(i)->setCheckState(Qt::Checked);
}

QStringList Items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The state a finished Execute leaves: both lists empty, all five edits and three labels cleared,
// the bar at 0, decimetre mode usable again, Execute off and no log open.
void ExpectReset(const TForm1& f) {
    QCOMPARE(f.CheckListBox1->count(), 0);
    QCOMPARE(f.ListBox1->count(), 0);
    for (const QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5}) {
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    }
    for (const QLabel* l : {f.Label2, f.Label3, f.Label9}) {
        QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));
        QCOMPARE(l->size(), QSize(3, 13));  // sized to the empty caption again
    }
    QCOMPARE(f.ProgressBar1->value(), 0);
    QVERIFY(f.RadioButton2->isEnabled());
    QVERIFY(!f.Button5->isEnabled());
    QVERIFY(!f.LogIsOpen());
}

}  // namespace

// A Qt Test class: each private slot is a test, a slot ending in _data gives the rows of its test,
// and init and cleanup run around every test.
class CommandTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test starts and ends in the C locale, so one that switches to German cannot change how
    // another formats numbers.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void init() { QLocale::setDefault(QLocale::c()); }

    // ---- Open ----

    void openAcrossIntervalsAndModes_data() {
        // The rows show how Open sets the mode and the step from the log's interval. Below 1, as
        // with 0.125 and 0.5, it switches to metric with step 0.125, whatever mode was chosen
        // before.
        QTest::addColumn<float>("interval");
        QTest::addColumn<bool>("metricBefore");
        QTest::addColumn<QString>("edit5");
        QTest::addColumn<bool>("metricAfter");
        QTest::addColumn<QString>("label9");
        QTest::newRow("0.125 after decimetre")
            << 0.125f << false << "0.125" << true << "采样间隔：0.125";
        QTest::newRow("0.125 after metric")
            << 0.125f << true << "0.125" << true << "采样间隔：0.125";
        QTest::newRow("0.5 after decimetre") << 0.5f << false << "0.125" << true << "采样间隔：0.5";
        QTest::newRow("0.5 after metric") << 0.5f << true << "0.125" << true << "采样间隔：0.5";
        // From 1 up Open selects decimetre and the step is the interval itself. Only the 1.0 log
        // opened after metric shows the step as 1.0.
        QTest::newRow("1.0 after decimetre") << 1.0f << false << "1" << false << "采样间隔：1";
        QTest::newRow("1.0 after metric") << 1.0f << true << "1.0" << false << "采样间隔：1";
        QTest::newRow("2.0 after decimetre") << 2.0f << false << "2" << false << "采样间隔：2";
        QTest::newRow("2.0 after metric") << 2.0f << true << "2" << false << "采样间隔：2";
    }

    // A first log is opened, so the second Open happens with a log already open and, in the metric
    // rows, with metric chosen by the user.
    void openAcrossIntervalsAndModes() {
        QFETCH(float, interval);
        QFETCH(bool, metricBefore);
        QFETCH(QString, edit5);
        QFETCH(bool, metricAfter);
        QFETCH(QString, label9);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        // An earlier log is open and the mode is chosen by the user before the second Open.
        w.Open(WriteLog(dir.file("first.LOG"), SimpleLog(10, 20, 2.0f, {"A"})));
        QVERIFY(f.LogIsOpen());
        if (metricBefore) f.RadioButton1->click();
        QCOMPARE(f.RadioButton1->isChecked(), metricBefore);

        const QString path =
            WriteLog(dir.file("well.LOG"), SimpleLog(850, 900.5f, interval, {"GR", "CALI", "RT"}));
        w.Open(path);

        // One dialog is shown per Open, and the second must carry the exact filter.
        QCOMPARE(w.dialogs->opened.size(), std::size_t{2});
        const FakeDialogs::Shown& shown = w.dialogs->opened.back();
        QCOMPARE(shown.dialog.Filter, kOpenFilter);
        QVERIFY2(!shown.logWasOpen, "the earlier log is closed before the dialog is shown");
        QVERIFY(w.dialogs->boxes.empty());
        QVERIFY(f.LogIsOpen());
        // InputPath and Edit1 both hold the chosen path, and the labels and Edit3, Edit4 show the
        // header's start and end depths.
        QCOMPARE(f.InputPath(), path);
        QCOMPARE(f.Edit1->text(), path);
        QCOMPARE(f.Label2->text(), QStringLiteral("起始深度：850"));
        QCOMPARE(f.Label3->text(), QStringLiteral("结束深度：900.5"));
        QCOMPARE(f.Label9->text(), label9);
        // The label is at least as wide as its text, so a longer interval caption is not cut off.
        QVERIFY(f.Label9->width() >= f.Label9->fontMetrics().horizontalAdvance(label9));
        QCOMPARE(f.Edit3->text(), QStringLiteral("850"));
        QCOMPARE(f.Edit4->text(), QStringLiteral("900.5"));
        QCOMPARE(f.Edit5->text(), edit5);
        // Metric checked disables decimetre; otherwise decimetre is both checked and enabled.
        QCOMPARE(f.RadioButton1->isChecked(), metricAfter);
        QCOMPARE(f.RadioButton2->isChecked(), !metricAfter);
        QCOMPARE(f.RadioButton2->isEnabled(), !metricAfter);
        QCOMPARE(Items(f.CheckListBox1), (QStringList{"GR", "CALI", "RT"}));
        // The new items start unchecked but can be checked.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.CheckListBox1->item(i)->checkState(), Qt::Unchecked);
            QVERIFY(f.CheckListBox1->item(i)->flags().testFlag(Qt::ItemIsUserCheckable));
        }
        // The same view as the Open logic works out on its own.
        const bw::OpenView view =
            bw::OpenLogFile(path.toStdString(),
                            metricBefore ? bw::UnitMode::Metric : bw::UnitMode::Decimetre, '.')
                .view;
        QCOMPARE(f.Edit5->text(), Q(view.Edit5));
        QCOMPARE(f.Label9->text(), Q(view.Label9));
    }

    // A second Open replaces only the curve list. The output path, the confirmed list, the count
    // and Execute keep what the first log's Confirm gave them.
    void openLeavesConfirmAndExecuteAlone() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("a.LOG"), SimpleLog(0, 10, 1.0f, {"A", "B"})));
        Mark(f, {1});
        f.Button4->click();
        const QString edit2 = f.Edit2->text();
        w.Open(WriteLog(dir.file("b.LOG"), SimpleLog(0, 10, 1.0f, {"C"})));
        QCOMPARE(f.Edit2->text(), edit2);
        QCOMPARE(Items(f.ListBox1), QStringList{"B"});
        QCOMPARE(f.SelectedCount(), std::int16_t{1});
        QVERIFY(f.Button5->isEnabled());
        QCOMPARE(Items(f.CheckListBox1), QStringList{"C"});
        // The dialog starts empty on its first showing, then from the last confirmed name.
        QVERIFY(w.dialogs->opened.front().dialog.FileName.isEmpty());
        QCOMPARE(w.dialogs->opened.front().dialog.FilterIndex, 0);
        // The second showing starts from the path the first Open returned.
        QCOMPARE(w.dialogs->opened.back().dialog.FileName, Q(dir.file("a.LOG")));
    }

    // The curve list shows each name decoded where it decodes and escaped as \xNN where it does
    // not, and keeps the raw header bytes under kRawNameRole. Confirm carries both into ListBox1.
    void openShowsNamesDecodedAndKeepsTheirBytes() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        // GB2312 中子, a four-byte name, an empty slot, bytes that do not decode, trailing blanks.
        const std::vector<std::string> raw = {"\xD6\xD0\xD7\xD3", "CALI", "", "\xFF\x01", "G  "};
        w.Open(WriteLog(dir.file("names.ZH"), SimpleLog(0, 4, 1.0f, raw)));
        QCOMPARE(Items(f.CheckListBox1),
                 (QStringList{"中子", "CALI", "", QStringLiteral("\\xFF\\x01"), "G  "}));
        for (int i = 0; i < 5; ++i) {
            const auto& name = raw[static_cast<std::size_t>(i)];
            // The raw role holds the exact bytes, the empty name and trailing blanks included.
            QCOMPARE(f.CheckListBox1->item(i)->data(kRawNameRole).toByteArray(),
                     QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        }
        // Rows 0 and 3 are marked and confirmed, so ListBox1 gets their shown text and their raw
        // bytes.
        Mark(f, {0, 3});
        f.Button4->click();
        QCOMPARE(Items(f.ListBox1), (QStringList{"中子", QStringLiteral("\\xFF\\x01")}));
        QCOMPARE(f.ListBox1->item(0)->data(kRawNameRole).toByteArray(),
                 QByteArray("\xD6\xD0\xD7\xD3"));
    }

    // A negative curve count gives an empty curve list and no error. Select all and Confirm on
    // that list show no box and leave the count at 0.
    void openOfALogWithoutCurves() {
        TempDir dir;
        Window w;
        LogSpec spec = SimpleLog(0, 4, 1.0f, {});
        spec.curveCount = -3;
        w.Open(WriteLog(dir.file("none.LOG"), spec));
        QVERIFY(w.dialogs->boxes.empty());
        QCOMPARE(w.form->CheckListBox1->count(), 0);
        w.form->Button3->click();
        w.form->Button4->click();
        QVERIFY(w.dialogs->boxes.empty());
        QCOMPARE(w.form->SelectedCount(), std::int16_t{0});
    }

    // Button1 with no file queued in the fake plays a cancelled Open. The log is closed, but every
    // control keeps its text, marks and state.
    void openCancelledClosesTheLogAndKeepsTheControls() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("a.LOG"), SimpleLog(0, 10, 0.5f, {"A", "B"})));
        Mark(f, {0});
        const QStringList before = Snapshot(f);
        f.Button1->click();  // nothing queued: the user cancels
        QVERIFY(!f.LogIsOpen());
        QCOMPARE(Snapshot(f), before);
        // The filter is set on the dialog even when the user cancels it.
        QCOMPARE(f.OpenDialog1.Filter, kOpenFilter);
        QVERIFY(w.dialogs->boxes.empty());
    }

    // Reopening the file that is already open works and gives one item, not two.
    void openTheSameFileTwice() {
        TempDir dir;
        Window w;
        const QString path = WriteLog(dir.file("a.LOG"), SimpleLog(0, 10, 1.0f, {"A"}));
        w.Open(path);
        w.Open(path);
        QVERIFY(w.form->LogIsOpen());
        QVERIFY(w.dialogs->boxes.empty());
        QCOMPARE(w.form->CheckListBox1->count(), 1);
    }

    // A fine interval switches to metric and disables decimetre. A later log with interval 1
    // enables and checks decimetre again, and the step shows 1.0 because metric was in force
    // before.
    void aCoarserLogMakesDecimetreModeUsableAgain() {
        TempDir dir;
        Window w;
        w.Open(WriteLog(dir.file("fine.LOG"), SimpleLog(0, 10, 0.125f, {"A"})));
        QVERIFY(!w.form->RadioButton2->isEnabled());
        w.Open(WriteLog(dir.file("coarse.LOG"), SimpleLog(0, 10, 1.0f, {"A"})));
        QVERIFY(w.form->RadioButton2->isEnabled());
        QVERIFY(w.form->RadioButton2->isChecked());
        QCOMPARE(w.form->Edit5->text(), QStringLiteral("1.0"));
    }

    void openRefused_data() {
        // Each row names a file the test prepares: missing, a folder, a 300-byte file against a
        // 512-byte header, 65 curves against a limit of 64, and a zero interval. Only the reason
        // after the quoted path is listed.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "missing.LOG"
                                      << ": cannot open: No such file or directory.";
        QTest::newRow("a folder") << "folder.LOG"
                                  << ": cannot open: it is a folder.";
        QTest::newRow("short file") << "short.LOG"
                                    << ": header: file has 300 bytes, need 512.";
        QTest::newRow("too many curves") << "wide.LOG"
                                         << ": header: curve count is 65, need at most 64.";
        QTest::newRow("zero interval") << "flat.LOG"
                                       << ": header: sample interval is 0, need a positive number.";
    }

    // Builds every bad file, opens a good log and confirms its first curve, then tries the bad
    // file.
    void openRefused() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        TempDir dir;
        // A folder named like a log.
        std::filesystem::create_directory(dir.file("folder.LOG"));
        auto bytes = bw::test::BuildLog(SimpleLog(0, 10, 1.0f, {"A"}));
        // Cut short at 300 bytes, inside the 512-byte header.
        bytes.resize(300);
        bw::test::WriteFile(dir.file("short.LOG"), bytes);
        LogSpec wide = SimpleLog(0, 1, 1.0f, {"A"});
        wide.curveCount = 65;
        WriteLog(dir.file("wide.LOG"), wide);
        LogSpec flat = SimpleLog(0, 1, 1.0f, {"A"});
        flat.sampleInterval = 0.0f;
        WriteLog(dir.file("flat.LOG"), flat);

        Window w;
        TForm1& f = *w.form;
        const LogSpec earlier = SimpleLog(0, 10, 1.0f, {"A", "B"});
        w.Open(WriteLog(dir.file("good.LOG"), earlier));
        Mark(f, {0});
        f.Button4->click();
        const QString path = Q(dir.file(file.toStdString()));
        w.Open(path);

        // Exactly one error box: the path in quotes, then the reason.
        QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(w.dialogs->boxes[0].caption, kCaption);
        QCOMPARE(w.dialogs->boxes[0].text, "'" + path + "'" + reason);
        // Nothing claims a log: the earlier one is closed and the refused one shows nowhere.
        QVERIFY(!f.LogIsOpen());
        QVERIFY(f.Edit1->text().isEmpty());
        for (const QLabel* l : {f.Label2, f.Label3, f.Label9}) QVERIFY(l->text().isEmpty());
        for (const QLineEdit* e : {f.Edit3, f.Edit4, f.Edit5}) QVERIFY(e->text().isEmpty());
        QCOMPARE(f.CheckListBox1->count(), 0);
        // What Open never touches stays, and the header in memory is the earlier one.
        QCOMPARE(Items(f.ListBox1), QStringList{"A"});
        QVERIFY(f.Button5->isEnabled());
        QCOMPARE(f.Header(), bw::test::DecodeSpec(earlier));
        // The window goes on: the next Open works.
        w.Open(Q(dir.file("good.LOG")));
        QVERIFY(f.LogIsOpen());
        QCOMPARE(f.CheckListBox1->count(), 2);
    }

    // With German separators, Open shows depths with commas and the fields accept 0,5. The table
    // written is byte for byte the one a metric run with full-stop text gives, so the separator
    // changes the fields, not the table.
    void numbersUseTheUsersDecimalSeparator() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        const QString path =
            WriteLog(dir.file("a.LOG"), SimpleLog(1000.5f, 1002.25f, 0.25f, {"A", "B"}));
        w.Open(path);
        QCOMPARE(f.Label2->text(), QStringLiteral("起始深度：1000,5"));
        QCOMPARE(f.Label3->text(), QStringLiteral("结束深度：1002,25"));
        QCOMPARE(f.Label9->text(), QStringLiteral("采样间隔：0,25"));
        QCOMPARE(f.Edit3->text(), QStringLiteral("1000,5"));
        QCOMPARE(f.Edit4->text(), QStringLiteral("1002,25"));
        f.Edit5->setText(QStringLiteral("0,5"));
        f.Button3->click();
        f.Button4->click();
        // The completion prompt is off, so no box at all is expected.
        f.CheckBox3->setChecked(false);
        f.Button5->click();
        QVERIFY(w.dialogs->boxes.empty());

        // The table is the run's own for the same settings typed with full stops.
        bw::RunRequest request;
        // The same settings written with full stops, in the metric mode Open chose for the 0.25
        // interval.
        request.startText = "1000.5";
        request.endText = "1002.25";
        request.stepText = "0.5";
        request.mode = bw::UnitMode::Metric;
        request.selected = {true, true};
        request.selectedCount = 2;
        // The log is reopened from disk, so the expected table comes from the same file.
        bw::OpenResult again = bw::OpenLogFile(path.toStdString(), bw::UnitMode::Metric, '.');
        const bw::MemoryTable expected = bw::ConvertToMemory(request, again.log);
        const auto actual = bw::test::ReadFile(dir.file("a.txt"));
        QCOMPARE(std::string(actual.begin(), actual.end()), expected.bytes);
        // Inside the table, numbers keep full stops and fields are split by commas. Here that
        // means start, end and step to three decimals, then the count 2.
        QVERIFY(expected.bytes.find("1000.500,1002.250,0.500,2\r\n") != std::string::npos);
    }

    // ---- Select all and Confirm ----

    void selectAllThenConfirm() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("five.LOG"),
                        SimpleLog(0, 10, 1.0f, {"GR", "CALI", "RT", "SP", "AC"})));
        // One item is already checked. Select all checks the other four and changes nothing else.
        f.CheckListBox1->item(2)->setCheckState(Qt::Checked);
        f.Button3->click();
        for (int i = 0; i < 5; ++i) QCOMPARE(f.CheckListBox1->item(i)->checkState(), Qt::Checked);
        QCOMPARE(f.ListBox1->count(), 0);  // Select all touches nothing else
        QVERIFY(!f.Button5->isEnabled());
        f.Button4->click();
        f.Button4->click();  // twice: the same list, not a doubled one
        QCOMPARE(Items(f.ListBox1), (QStringList{"GR", "CALI", "RT", "SP", "AC"}));
        QCOMPARE(f.SelectedCount(), std::int16_t{5});
        QVERIFY(f.Button5->isEnabled());
        // Marks changed afterwards change neither the list nor the count.
        f.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(f.SelectedCount(), std::int16_t{5});
        QCOMPARE(f.ListBox1->count(), 5);
        QVERIFY(w.dialogs->boxes.empty());
    }

    // Confirm with no marks still enables Execute, with an empty list and a count of 0.
    void confirmWithNothingMarked() {
        TempDir dir;
        Window w;
        w.Open(WriteLog(dir.file("a.LOG"), SimpleLog(0, 10, 1.0f, {"A", "B"})));
        w.form->Button4->click();
        QCOMPARE(w.form->ListBox1->count(), 0);
        QCOMPARE(w.form->SelectedCount(), std::int16_t{0});
        QVERIFY(w.form->Button5->isEnabled());
    }

    void confirmPaths_data() {
        // Confirm derives the table path from Edit1. The last extension of the file name, if any,
        // becomes .txt, and a name without one gets .txt appended. A dot in a folder name is left
        // alone, and the folder part keeps its trailing slash.
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("inputDir");
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<bool>("executeEnabled");
        const auto row = [](const char* edit1, const char* edit2, const char* dir, const char* name,
                            bool enabled) {
            // A row is named by its Edit1 text, or (empty) when that is blank.
            QTest::newRow(*edit1 ? edit1 : "(empty)")
                << QString::fromUtf8(edit1) << QString::fromUtf8(edit2) << QString::fromUtf8(dir)
                << QString::fromUtf8(name) << enabled;
        };
        row("/logs/well1.LOG", "/logs/well1.txt", "/logs/", "well1.LOG", true);
        row("/logs/well1", "/logs/well1.txt", "/logs/", "well1", true);
        // The only dot is in the folder name, so .txt is appended to well1.
        row("/logs.old/well1", "/logs.old/well1.txt", "/logs.old/", "well1", true);
        row("/logs/well1.a.ZH", "/logs/well1.a.txt", "/logs/", "well1.a.ZH", true);
        row("/logs/well1.", "/logs/well1.txt", "/logs/", "well1.", true);
        // A name that is all extension still has it replaced, giving .txt.
        row(".LOG", ".txt", "", ".LOG", true);
        row("well1.CG", "well1.txt", "", "well1.CG", true);
        row("/logs/well1.TXT", "/logs/well1.txt", "/logs/", "well1.TXT", true);
        // A non-ASCII folder, name and extension are treated the same way.
        row("/测井/井一.测井", "/测井/井一.txt", "/测井/", "井一.测井", true);
        // An empty Edit1 gives .txt and, on a fresh window, leaves Execute off.
        row("", ".txt", "", "", false);
    }

    void confirmPaths() {
        QFETCH(QString, edit1);
        QFETCH(QString, edit2);
        QFETCH(QString, inputDir);
        QFETCH(QString, inputName);
        QFETCH(bool, executeEnabled);
        Window w;
        TForm1& f = *w.form;
        f.Edit1->setText(edit1);  // typed, no Open
        f.Button4->click();
        QCOMPARE(f.Edit2->text(), edit2);
        QCOMPARE(Q(f.InputDir()), inputDir);
        QCOMPARE(Q(f.InputName()), inputName);
        QCOMPARE(f.Button5->isEnabled(), executeEnabled);
        QCOMPARE(f.ListBox1->count(), 0);
        QCOMPARE(f.SelectedCount(), std::int16_t{0});
        QVERIFY(w.dialogs->boxes.empty());
    }

    // Once on, Execute stays on even after a Confirm with an empty Edit1. In the empty row above
    // it had never been on.
    void confirmNeverDisablesExecute() {
        Window w;
        TForm1& f = *w.form;
        f.Edit1->setText(QStringLiteral("/logs/a.LOG"));
        f.Button4->click();
        QVERIFY(f.Button5->isEnabled());
        f.Edit1->clear();
        f.Button4->click();
        QVERIFY(f.Button5->isEnabled());
        QCOMPARE(f.Edit2->text(), QStringLiteral(".txt"));
    }

    // After a finished run the curve list is empty, though the header stays. Select all and
    // Confirm then give an empty list, a count of 0 and .txt from the cleared Edit1, show no box,
    // and leave Execute off.
    void selectAllAndConfirmAfterExecuteWorkOnTheEmptyList() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("a.LOG"), SimpleLog(0, 4, 1.0f, {"A", "B", "C"})));
        Mark(f, {0});
        f.Button4->click();
        f.CheckBox3->setChecked(false);
        f.Button5->click();
        QVERIFY(w.dialogs->boxes.empty());
        QCOMPARE(f.Header().CurveCount, std::int16_t{3});  // the header stays in memory
        QCOMPARE(f.CheckListBox1->count(), 0);

        f.Button3->click();
        f.Button4->click();
        QVERIFY2(w.dialogs->boxes.empty(), "no error for a list that is empty");
        QCOMPARE(f.ListBox1->count(), 0);
        QCOMPARE(f.SelectedCount(), std::int16_t{0});
        QCOMPARE(f.Edit2->text(), QStringLiteral(".txt"));
        QVERIFY(!f.Button5->isEnabled());
    }

    // ---- Save As ----

    void saveAsCancelledChangesNothing() {
        // Button2 with nothing queued plays a cancelled Save As, and the window must stay as it
        // was.
        Window w;
        TForm1& f = *w.form;
        f.Edit1->setText(QStringLiteral("/logs/a.LOG"));
        f.Button4->click();
        const QStringList before = Snapshot(f);
        f.Button2->click();  // cancelled
        QCOMPARE(Snapshot(f), before);
        QCOMPARE(w.dialogs->saved.size(), std::size_t{1});
        // Save As has its own filter, for text files only.
        QCOMPARE(w.dialogs->saved[0].dialog.Filter, QStringLiteral("Text files (*.txt)|*.TXT"));
        // The dialog starts in the folder of the proposed table, with its name.
        QCOMPARE(w.dialogs->saved[0].dialog.FileName, QStringLiteral("/logs/a.txt"));
    }

    // The first Save As starts with no name. After a confirmed one, with Edit2 cleared, the dialog
    // starts from the name last chosen.
    void saveAsWithNothingProposedStartsFromItsLastName() {
        Window w;
        w.form->Button2->click();
        QVERIFY(w.dialogs->saved.back().dialog.FileName.isEmpty());
        w.SaveAs(QStringLiteral("/tables/out.txt"));
        w.form->Edit2->clear();
        w.form->Button2->click();
        QCOMPARE(w.dialogs->saved.back().dialog.FileName, QStringLiteral("/tables/out.txt"));
    }

    // The chosen path is taken as given, with no extension added, and the input folder stays that
    // of Edit1.
    void saveAsConfirmedTakesThePathAsChosen() {
        Window w;
        TForm1& f = *w.form;
        f.Edit1->setText(QStringLiteral("/logs/a.LOG"));
        f.Button4->click();
        w.SaveAs(QStringLiteral("/tables/out"));
        QCOMPARE(f.Edit2->text(), QStringLiteral("/tables/out"));  // no ".txt" added
        QVERIFY(f.Button5->isEnabled());
        QCOMPARE(Q(f.InputDir()), QStringLiteral("/logs/"));
        // The next Save As starts from the name it returned; Confirm replaces the path again.
        f.Button2->click();
        QCOMPARE(w.dialogs->saved.back().dialog.FileName, QStringLiteral("/tables/out"));
        f.Button4->click();
        QCOMPARE(f.Edit2->text(), QStringLiteral("/logs/a.txt"));
    }

    // Save As alone does not enable Execute, and a later Confirm overwrites Edit2 with the path
    // derived from Edit1.
    void saveAsBeforeConfirmIsReplaced() {
        Window w;
        w.form->Edit1->setText(QStringLiteral("/logs/a.LOG"));
        w.SaveAs(QStringLiteral("/tables/out.txt"));
        QCOMPARE(w.form->Edit2->text(), QStringLiteral("/tables/out.txt"));
        QVERIFY(!w.form->Button5->isEnabled());
        w.form->Button4->click();
        QCOMPARE(w.form->Edit2->text(), QStringLiteral("/logs/a.txt"));
    }

    // ---- Execute ----

    void executeWritesTheTableThenResets_data() {
        // Four golden tables: fixed width or TAB separated, each in full or concise form.
        QTest::addColumn<bool>("tab");
        QTest::addColumn<bool>("concise");
        QTest::addColumn<QString>("golden");
        QTest::newRow("fixed") << false << false << "worked-example-fixed.txt";
        QTest::newRow("TAB") << true << false << "worked-example-tab.txt";
        QTest::newRow("fixed, concise") << false << true << "worked-example-fixed-concise.txt";
        QTest::newRow("TAB, concise") << true << true << "worked-example-tab-concise.txt";
    }

    // Runs the worked example log into a file that already exists, then checks the table against a
    // golden file and checks the boxes, the progress values and the reset.
    void executeWritesTheTableThenResets() {
        QFETCH(bool, tab);
        QFETCH(bool, concise);
        QFETCH(QString, golden);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        const QString log = WriteLog(dir.file("demo.LOG"), WorkedExampleLog());
        w.Open(log);
        // The 0.125 interval makes Open choose metric with step 0.125.
        QCOMPARE(f.Edit5->text(), QStringLiteral("0.125"));
        QVERIFY(f.RadioButton1->isChecked());
        Mark(f, {0, 1});
        f.Button4->click();
        const QString out = Q(dir.file("tables/demo.txt"));
        // The output's folder must exist before the run.
        std::filesystem::create_directory(dir.file("tables"));
        bw::test::WriteFile(out.toStdString(), {'o', 'l', 'd'});  // replaced whole
        w.SaveAs(out);
        f.CheckBox1->setChecked(tab);
        f.CheckBox2->setChecked(concise);
        // Records each value the bar takes during Execute.
        QList<int> progress;
        connect(f.ProgressBar1, &QProgressBar::valueChanged, this,
                [&progress](int value) { progress << value; });

        f.Button5->click();

        QVERIFY(MatchesGolden(out.toStdString(), golden.toStdString()));
        // Two boxes, in order: the short-log warning, then the completion message.
        QCOMPARE(w.dialogs->boxes.size(), std::size_t{2});
        // The log holds two frames of a window that goes on to 1010: the run says so, before it
        // says that it is done.
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("warning"));
        QCOMPARE(w.dialogs->boxes[0].caption, kCaption);
        QCOMPARE(w.dialogs->boxes[0].text,
                 "'" + log +
                     "': frames: the file ends before the frame at depth 1000.25; the table "
                     "stops at the last whole frame");
        QCOMPARE(w.dialogs->boxes[1].kind, QStringLiteral("message"));
        QCOMPARE(w.dialogs->boxes[1].caption, kCaption);
        QCOMPARE(w.dialogs->boxes[1].text, QStringLiteral("  转换完毕! "));
        // Only two values: 1 during the pass, then 0 from the reset.
        QCOMPARE(progress, (QList<int>{1, 0}));
        ExpectReset(f);
        // SaveDialog1 keeps the output path, which the next Save As starts from.
        QCOMPARE(f.SaveDialog1.FileName, out);
        // The reset leaves the marks of the options, the mode and the count alone.
        QCOMPARE(f.CheckBox1->isChecked(), tab);
        QCOMPARE(f.CheckBox2->isChecked(), concise);
        QVERIFY(f.CheckBox3->isChecked());
        QVERIFY(f.RadioButton1->isChecked());
        QCOMPARE(f.SelectedCount(), std::int16_t{2});
        QCOMPARE(f.Header(), bw::test::DecodeSpec(WorkedExampleLog()));
        // Save As now starts from the table just written, Edit2 being empty.
        f.Button2->click();
        QCOMPARE(w.dialogs->saved.back().dialog.FileName, out);
    }

    // With the prompt off there are no boxes, and the bar climbs without falling to 100 before the
    // reset's 0.
    void executeWithThePromptOffShowsNothing() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("full.LOG"), SimpleLog(1000, 1010, 0.125f, {"GR", "CALI"})));
        f.Button3->click();
        f.Button4->click();
        f.CheckBox3->setChecked(false);
        QList<int> progress;
        connect(f.ProgressBar1, &QProgressBar::valueChanged, this,
                [&progress](int value) { progress << value; });
        f.Button5->click();
        QVERIFY(w.dialogs->boxes.empty());
        QVERIFY(Exists(Q(dir.file("full.txt"))));
        // The bar follows the pass up to 100, then the reset brings it back to 0.
        QVERIFY(progress.size() > 2);
        // Every value but the reset's final 0 is in non-decreasing order.
        QVERIFY(std::is_sorted(progress.begin(), progress.end() - 1));
        QCOMPARE(progress[progress.size() - 2], 100);
        QCOMPARE(progress.back(), 0);
        ExpectReset(f);
    }

    void executeGivesEveryDepthOfAStepFinerThanTheFrames() {
        // A 0.5 m log of 1,000 frames with Open's metric step of 0.125: every 0.125 m of the
        // log gets its row, not just the first few.
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("coarse.LOG"), SimpleLog(2500, 2999.5f, 0.5f, {"GR"})));
        // With the 0.5 interval, Open chooses metric with step 0.125, four rows per frame.
        QCOMPARE(f.Edit5->text(), QStringLiteral("0.125"));
        f.Button3->click();
        f.Button4->click();
        f.CheckBox2->setChecked(true);
        f.CheckBox3->setChecked(false);
        f.Button5->click();
        QVERIFY(w.dialogs->boxes.empty());
        const auto bytes = bw::test::ReadFile(dir.file("coarse.txt"));
        const std::string table(bytes.begin(), bytes.end());
        std::vector<std::string> depths;
        // Each row's depth is the 13 characters after a CRLF past the DEPTH heading. A CRLF at the
        // very end adds nothing.
        for (std::size_t at = table.find("DEPTH"); (at = table.find("\r\n", at)) != table.npos;) {
            at += 2;
            if (at < table.size()) depths.push_back(table.substr(at, 13));
        }
        // (2999.5 - 2500) / 0.125 + 1 = 3997 rows, the last at the log's last frame.
        QCOMPARE(depths.size(), std::size_t{3997});
        QCOMPARE(depths.front(), std::string("     2500.000"));
        QCOMPARE(depths[1], std::string("     2500.125"));
        QCOMPARE(depths.back(), std::string("     2999.500"));
        // Frame k holds the value k, so the row at 2500.125 k lies a quarter of the way on.
        QVERIFY(table.find("     2500.125        0.250\r\n") != table.npos);
    }

    // Confirm fixes the count at 1, but Execute reads the marks as they are at the click, A and C.
    // The file must equal a run given those marks and that count.
    void executeUsesTheMarksOfNowAndTheCountOfConfirm() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        const QString path = WriteLog(dir.file("a.LOG"), SimpleLog(0, 3, 1.0f, {"A", "B", "C"}));
        w.Open(path);
        Mark(f, {0});
        f.Button4->click();
        // C is marked after Confirm, so ListBox1 and the count still say A alone.
        Mark(f, {2});
        f.CheckBox3->setChecked(false);
        f.Button5->click();
        QVERIFY(w.dialogs->boxes.empty());

        bw::RunRequest request;
        request.startText = "0";
        request.endText = "3";
        request.stepText = "1";
        request.selected = {true, false, true};
        request.selectedCount = 1;
        bw::OpenResult again = bw::OpenLogFile(path.toStdString(), bw::UnitMode::Decimetre, '.');
        const auto actual = bw::test::ReadFile(dir.file("a.txt"));
        QCOMPARE(std::string(actual.begin(), actual.end()),
                 bw::ConvertToMemory(request, again.log).bytes);
    }

    // A step that does not parse gives one error, writes no file, and leaves every control and the
    // open log as they were.
    void aBadIntervalWritesNothingAndChangesNothing() {
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("demo.LOG"), WorkedExampleLog()));
        Mark(f, {0, 1});
        f.Button4->click();
        f.Edit5->setText(QStringLiteral("abc"));
        const QStringList before = Snapshot(f);

        f.Button5->click();

        QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(w.dialogs->boxes[0].caption, kCaption);
        QCOMPARE(w.dialogs->boxes[0].text,
                 QStringLiteral("'abc' is not a valid floating point value."));
        // The table file is not created.
        QVERIFY(!Exists(Q(dir.file("demo.txt"))));
        QCOMPARE(Snapshot(f), before);
        QVERIFY(f.LogIsOpen());

        // Corrected, the next Execute writes the whole table.
        f.Edit5->setText(QStringLiteral("0.125"));
        // The prompt is turned off again, so only the run's short-log warning is added.
        f.CheckBox3->setChecked(false);
        f.Button5->click();
        QCOMPARE(w.dialogs->boxes.size(), std::size_t{2});  // the run's warning only
        QCOMPARE(w.dialogs->boxes[1].kind, QStringLiteral("warning"));
        QVERIFY(MatchesGolden(dir.file("demo.txt"), "worked-example-fixed.txt"));
        ExpectReset(f);
    }

    // Full-width digits, point, sign, exponent letter and ideographic spaces are read as their
    // ASCII forms, alone or mixed. Each row means start 1000, end 1005.5 and step 0.25.
    void numberFieldsTakeFullWidthForms_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("step");
        QTest::newRow("full-width digits and stop") << "１０００"
                                                    << "１００５．５"
                                                    << "０．２５";
        QTest::newRow("full-width sign, exponent and blanks") << "＋１０００"
                                                              << "　1.0055Ｅ３　"
                                                              << "２５ｅ－２";
        QTest::newRow("mixed with ASCII") << "10００"
                                          << "１005.5"
                                          << "0.2５";
    }

    void numberFieldsTakeFullWidthForms() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, step);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        const QString path = WriteLog(dir.file("a.LOG"), SimpleLog(1000, 1010, 0.125f, {"A"}));
        w.Open(path);
        f.Button3->click();
        f.Button4->click();
        f.CheckBox3->setChecked(false);
        f.Edit3->setText(start);
        f.Edit4->setText(end);
        f.Edit5->setText(step);
        f.Button5->click();
        QVERIFY(w.dialogs->boxes.empty());

        // The file must equal a run given the ASCII spellings.
        bw::RunRequest request;
        request.startText = "1000";
        request.endText = "1005.5";
        request.stepText = "0.25";
        request.mode = bw::UnitMode::Metric;
        request.selected = {true};
        request.selectedCount = 1;
        bw::OpenResult again = bw::OpenLogFile(path.toStdString(), bw::UnitMode::Metric, '.');
        const auto actual = bw::test::ReadFile(dir.file("a.txt"));
        QCOMPARE(std::string(actual.begin(), actual.end()),
                 bw::ConvertToMemory(request, again.log).bytes);
    }

    // Other digit-like characters and full-width letters stay refused, and the message quotes the
    // text exactly as typed.
    void otherFormsOfDigitsStayRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("superscript") << "1²"
                                     << "'1²' is not a valid floating point value.";
        QTest::newRow("circled digit") << "①"
                                       << "'①' is not a valid floating point value.";
        QTest::newRow("ideographic full stop") << "１２。５"
                                               << "'１２。５' is not a valid floating point value.";
        QTest::newRow("full-width letters") << "１２ａ"
                                            << "'１２ａ' is not a valid floating point value.";
    }

    void otherFormsOfDigitsStayRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        w.Open(WriteLog(dir.file("a.LOG"), SimpleLog(1000, 1010, 0.125f, {"A"})));
        // Confirm with no marks, enough to enable Execute.
        f.Button4->click();
        f.Edit5->setText(typed);
        f.Button5->click();
        QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(w.dialogs->boxes[0].text, message);
        QVERIFY(f.LogIsOpen());
    }

    void executeRefusals_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        // In the messages, %1 stands for the log's path and %2 for the temporary folder.
        QTest::newRow("no log was ever opened")
            << "typed"
            << "cannot convert: no log file is open; open one first.";
        QTest::newRow("the Open was cancelled")
            << "cancelled"
            << "'%1': cannot convert: the log was closed when Open was cancelled; open it "
               "again.";
        QTest::newRow("a run closed it, then the Open was cancelled")
            << "run, then cancelled"
            << "'%1': cannot convert: the log is not open (a finished run closes it); open it "
               "again.";
        QTest::newRow("the output is the log")
            << "input"
            << "'%1': cannot write the table: it is the open log file itself; choose "
               "another output file.";
        QTest::newRow("the output's folder is missing")
            << "missing folder"
            << "'%2/no/such.txt': cannot create the table: No such file or directory.";
        QTest::newRow("the output is a folder") << "folder"
                                                << "'%2': cannot write the table: it is a folder.";
        QTest::newRow("no output named") << "empty"
                                         << "cannot write the table: no output file is named.";
    }

    // Sets up one situation and records the window and the log's bytes. It then checks that
    // Execute refuses with one error, leaves the window and the log unchanged, and writes no
    // demo.txt.
    void executeRefusals() {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        TempDir dir;
        Window w;
        TForm1& f = *w.form;
        const QString log = WriteLog(dir.file("demo.LOG"), WorkedExampleLog());
        // Edit1 names the log, but no Open ran, so no log is open.
        if (situation == QLatin1String("typed")) {
            f.Edit1->setText(log);
            f.Button4->click();
        } else {
            w.Open(log);
            Mark(f, {0});
            f.Button4->click();
        }
        if (situation == QLatin1String("cancelled")) f.Button1->click();
        // A full run first, which closes the log. Its warning and its table are removed, so the
        // later checks see only the refusal.
        if (situation == QLatin1String("run, then cancelled")) {
            f.CheckBox3->setChecked(false);
            f.Button5->click();
            QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});  // the short log's warning
            w.dialogs->boxes.clear();
            std::filesystem::remove(dir.file("demo.txt"));
            f.Button1->click();
            f.Edit1->setText(log);
            f.Button4->click();
        }
        // The output path is set to the log's own path.
        if (situation == QLatin1String("input")) f.Edit2->setText(log);
        if (situation == QLatin1String("missing folder"))
            f.Edit2->setText(Q(dir.file("no/such.txt")));
        // The output path is set to the temporary folder itself.
        if (situation == QLatin1String("folder")) f.Edit2->setText(Q(dir.path()));
        if (situation == QLatin1String("empty")) f.Edit2->clear();
        // Execute is on in every situation, so the refusal comes from Execute's own checks.
        QVERIFY(f.Button5->isEnabled());
        const QStringList before = Snapshot(f);
        const auto inputBefore = bw::test::ReadFile(log.toStdString());

        f.Button5->click();

        QCOMPARE(w.dialogs->boxes.size(), std::size_t{1});
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(w.dialogs->boxes[0].caption, kCaption);
        message.replace(QStringLiteral("%1"), log).replace(QStringLiteral("%2"), Q(dir.path()));
        QCOMPARE(w.dialogs->boxes[0].text, message);
        QCOMPARE(Snapshot(f), before);  // no reset
        // The log's bytes are unchanged, including when the output named the log itself.
        QCOMPARE(bw::test::ReadFile(log.toStdString()), inputBefore);
        QVERIFY(!Exists(Q(dir.file("demo.txt"))));
    }
};

// QTEST_MAIN supplies main and creates the application object the widgets need. The class declares
// Q_OBJECT in this .cpp, so its meta-object code is included right after.
QTEST_MAIN(CommandTest)
#include "CommandTest.moc"
