// The window as it starts: every control, the pictures, the fonts, the animation, the keyboard
// order, the hints, and the rules of the error box.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "Appearance.h"
#include "Pictures.h"
#include "UiTestSupport.h"

using bw::uitest::Window;
namespace ui = bw::ui;

namespace {

// Reads the text a user sees on a control, whatever its kind: label text, button text, group-box
// title or edit contents. A list's items are joined with '|' so one string compares the whole
// list, and any other widget, such as the progress bar, yields an empty string.
QString Caption(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* list = qobject_cast<const QListWidget*>(w)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        return items.join(QLatin1Char('|'));
    }
    return QString();
}

// Anything that is not a button, such as a label or an edit, counts as unchecked, so data rows can
// give false for every control that has no checkable state.
bool Checked(const QWidget* w) {
    auto* button = qobject_cast<const QAbstractButton*>(w);
    return button != nullptr && button->isChecked();
}

// The standard 16-colour palette.
const QSet<QRgb> kSixteenColours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

// The colours of an image's opaque pixels; fails the test for a pixel outside the palette or
// only partly transparent.
QSet<QRgb> OpaqueColours(const QImage& image) {
    QSet<QRgb> colours;
    // Converting to ARGB32 first makes pixel() carry a real alpha channel whatever format the
    // picture was made in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Fully transparent pixels are background and are left out of the set.
            if (qAlpha(pixel) == 0) continue;
            // A half-transparent pixel or an off-palette colour fails the whole image: the empty
            // set returned then makes the caller's contains checks fail, and the warning names the
            // first offending pixel.
            if (qAlpha(pixel) != 255 || !kSixteenColours.contains(pixel | 0xFF000000u)) {
                qWarning("pixel %d,%d is %08x", x, y, pixel);
                return {};
            }
            colours.insert(pixel | 0xFF000000u);
        }
    }
    return colours;
}

}  // namespace

// Each slot builds its own Window, so no test sees state left by another. The Window helper stops
// the animation timer, and the two tests that need it running construct a TForm1 directly.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Pins the form's name, class name, title, position and size, title-bar buttons, base font and
    // icon; the icon must offer exactly one size, 32 by 32.
    void window() {
        Window w;
        TForm1& form = *w.form;
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(QString::fromLatin1(form.metaObject()->className()), QStringLiteral("TForm1"));
        QCOMPARE(form.windowTitle(), QStringLiteral("测井数据转换工具"));
        QCOMPARE(form.geometry(), QRect(243, 112, 442, 427));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(form.font().family(), ui::kMsSansSerif);
        QCOMPARE(form.font().pixelSize(), 11);
        QCOMPARE(form.windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
        // Sizeable: nothing fixes the size.
        QCOMPARE(form.minimumSize(), QSize(0, 0));
        QCOMPARE(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    // The form is shown so that geometry is real. Every child's rectangle is recorded first and
    // must be unchanged after growing, shrinking and restoring the form, which holds only while
    // nothing repositions the controls on resize.
    void controlsKeepTheirPlacesWhenResized() {
        Window w;
        TForm1& form = *w.form;
        form.show();
        const QList<QWidget*> controls = form.findChildren<QWidget*>();
        QList<QRect> before;
        for (const QWidget* c : controls) before << c->geometry();
        for (const QSize size : {QSize(700, 600), QSize(200, 150), QSize(442, 427)}) {
            form.resize(size);
            // Resize requests are delivered as events, so they are processed before the rectangles
            // are compared.
            QCoreApplication::processEvents();
            for (qsizetype i = 0; i < controls.size(); ++i) {
                QCOMPARE(controls[i]->geometry(), before[i]);
            }
        }
    }

    // One row per control, tagged by its object name; initialControls looks the control up by that
    // tag, so a row's tag must match the name exactly.
    void initialControls_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<unsigned>("style");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("hint");

        const QString form = QStringLiteral("Form1");
        const QString ms = ui::kMsSansSerif;
        const QString song = ui::kSongTi;
        const QString narrow = ui::kNarrowSans;
        const QColor black(0, 0, 0);
        // The lambda keeps each row on one line and converts the UTF-8 caption and hint literals
        // to QString, so rows can hold Chinese text directly.
        const auto row = [](const char* name, const QString& parent, QRect geometry,
                            const char* caption, const QString& face, int pixels, unsigned style,
                            QColor colour, bool enabled, bool checked, const char* hint) {
            QTest::newRow(name) << parent << geometry << QString::fromUtf8(caption) << face
                                << pixels << style << colour << enabled << checked
                                << QString::fromUtf8(hint);
        };
        const unsigned R = ui::kRegular, B = ui::kBold, I = ui::kItalic, U = ui::kUnderline;
        const QColor blue = ui::kClBlue, purple = ui::kClPurple, maroon = ui::kClMaroon,
                     navy = ui::kClNavy, green = ui::kClGreen, teal = ui::kClTeal,
                     olive = ui::kClOlive;

        row("Label1", form, {0, 0, 129, 29}, "Borewise", song, 29, B | I, blue, true, false, "");
        row("Label8", form, {136, 16, 105, 14}, "V1.2 by Pembrot", song, 14, R, purple, true, false,
            "超COOL :-) !");
        // Image1 is a label that shows a picture, so its caption is empty.
        row("Image1", form, {8, 384, 33, 41}, "", ms, 11, R, black, true, false, "有骨头吗？");
        row("GroupBox1", form, {8, 32, 425, 49}, " 打开文件 ", ms, 13, B, maroon, true, false, "");
        row("GroupBox2", form, {224, 88, 209, 233}, " 选择曲线 ", ms, 13, B, maroon, true, false,
            "");
        row("GroupBox3", form, {8, 328, 425, 49}, " 存入文件 ", ms, 13, B, maroon, true, false, "");
        row("GroupBox4", form, {8, 88, 121, 185}, " 选择深度 ", ms, 13, B, maroon, true, false, "");
        // Button5 is the only row expected disabled at start, which disabledExecuteDoesNothing
        // relies on.
        row("Button5", form, {56, 384, 41, 33}, "执行", ui::kHeiTi, 12, B, olive, false, false,
            "干吧!");
        row("ProgressBar1", form, {120, 392, 297, 17}, "", ms, 11, R, black, true, false, "");
        row("GroupBox5", form, {136, 88, 81, 233}, "选择方式", ms, 13, B, maroon, true, false, "");
        row("GroupBox6", form, {8, 280, 121, 41}, "", ms, 11, R, black, true, false, "");

        const QString box1 = QStringLiteral("GroupBox1");
        row("Button1", box1, {48, 16, 41, 25}, "打开 ", ms, 11, R, purple, true, false,
            "开始吧，你还等什么？");
        row("Edit1", box1, {112, 16, 297, 24}, "", ms, 13, B, navy, true, false, "");

        const QString box2 = QStringLiteral("GroupBox2");
        row("CheckListBox1", box2, {16, 16, 73, 209}, "", narrow, 11, B, green, true, false, "");
        row("ListBox1", box2, {136, 16, 57, 209}, "", narrow, 11, B, teal, true, false, "");
        row("Button3", box2, {96, 48, 33, 25}, "全选", ms, 11, R, navy, true, false,
            "真的全部都选？");
        row("Button4", box2, {96, 136, 33, 25}, "确定", ms, 11, R, maroon, true, false,
            "就这样啦!");

        const QString box3 = QStringLiteral("GroupBox3");
        row("Button2", box3, {48, 16, 41, 25}, "存为", ms, 11, R, maroon, true, false,
            "选个好文件名吧!");
        row("Edit2", box3, {112, 16, 297, 24}, "", ms, 13, B, navy, true, false, "");

        const QString box4 = QStringLiteral("GroupBox4");
        row("Label7", box4, {8, 16, 72, 12}, "此文件井深度", song, 12, U, navy, true, false, "");
        row("Label2", box4, {8, 48, 3, 13}, "", ms, 11, R, navy, true, false, "");
        row("Label3", box4, {8, 64, 3, 13}, "", ms, 11, R, navy, true, false, "");
        row("Label9", box4, {8, 80, 3, 13}, "", ms, 11, R, navy, true, false, "");
        row("Label4", box4, {8, 112, 72, 12}, "选择转换深度", song, 12, U, navy, true, false, "");
        row("Label5", box4, {8, 136, 44, 13}, "开始深度", song, 11, R, navy, true, false, "");
        row("Edit3", box4, {64, 128, 49, 21}, "", narrow, 11, B, green, true, false, "");
        row("Label6", box4, {8, 160, 44, 13}, "结束深度", song, 11, R, navy, true, false, "");
        row("Edit4", box4, {64, 152, 49, 21}, "", narrow, 11, B, green, true, false, "");

        const QString box5 = QStringLiteral("GroupBox5");
        row("Label10", box5, {8, 16, 36, 12}, "制式：", song, 12, U, navy, true, false, "");
        row("RadioButton1", box5, {8, 32, 57, 17}, "米制", ms, 11, R, navy, true, false, "");
        // RadioButton2 starts checked, so the window opens in decimetre mode; CheckBox3 is the
        // only other control expected checked.
        row("RadioButton2", box5, {8, 48, 57, 17}, "分米制", ms, 11, R, navy, true, true, "");
        row("Label13", box5, {8, 72, 55, 13}, "采样间隔：", ms, 11, R, navy, true, false, "");
        row("Edit5", box5, {16, 88, 49, 21}, "", narrow, 11, B, green, true, false, "");
        row("Label11", box5, {8, 136, 60, 12}, "数据间隔：", song, 12, U, navy, true, false, "");
        row("CheckBox1", box5, {8, 152, 65, 17}, "TAB间隔", ui::kArial, 11, R, navy, true, false,
            "");
        row("Label12", box5, {8, 192, 48, 12}, "头信息：", song, 12, U, navy, true, false, "");
        row("CheckBox2", box5, {8, 208, 65, 17}, "简捷方式", ms, 11, R, navy, true, false, "");

        row("CheckBox3", QStringLiteral("GroupBox6"), {32, 16, 81, 17}, "完毕提示", ms, 11, R, navy,
            true, true, "转多个文件时关闭可节省时间");
    }

    // Compares a control against its row: parent by object name, exact geometry in its parent's
    // coordinates, caption, font family, pixel size and each style bit, enabled and checked state,
    // and tooltip. The colour is checked in all three text roles, so it holds whichever role the
    // control's style paints with.
    void initialControls() {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, face);
        QFETCH(int, pixels);
        QFETCH(unsigned, style);
        QFETCH(QColor, colour);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        QFETCH(QString, hint);

        Window w;
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // A missing control fails here rather than crashing at the next dereference.
        const QWidget* control = w.form->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(Caption(control), caption);
        QCOMPARE(control->font().family(), face);
        QCOMPARE(control->font().pixelSize(), pixels);
        QCOMPARE(control->font().bold(), (style & ui::kBold) != 0);
        QCOMPARE(control->font().italic(), (style & ui::kItalic) != 0);
        QCOMPARE(control->font().underline(), (style & ui::kUnderline) != 0);
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            QCOMPARE(control->palette().color(QPalette::Active, role), colour);
        }
        QCOMPARE(control->isEnabled(), enabled);
        QCOMPARE(Checked(control), checked);
        QCOMPARE(control->toolTip(), hint);
    }

    // Each public member of the form must point at a control whose object name is the matching
    // entry, so the two lists must stay in the same order.
    void membersAreTheNamedControls() {
        Window w;
        TForm1& f = *w.form;
        const QList<QObject*> members = {
            f.GroupBox1, f.Button1,   f.GroupBox2, f.CheckListBox1, f.ListBox1,     f.Button3,
            f.Button4,   f.Edit1,     f.Label1,    f.GroupBox3,     f.Button2,      f.Edit2,
            f.GroupBox4, f.Edit3,     f.Edit4,     f.Label2,        f.Label3,       f.Label4,
            f.Label5,    f.Label6,    f.Label7,    f.Button5,       f.ProgressBar1, f.Label8,
            f.Label9,    f.Image1,    f.GroupBox5, f.RadioButton1,  f.RadioButton2, f.Label10,
            f.Label11,   f.CheckBox1, f.Label12,   f.CheckBox2,     f.Label13,      f.Edit5,
            f.Timer1,    f.GroupBox6, f.CheckBox3};
        const QStringList names = {
            "GroupBox1", "Button1",   "GroupBox2", "CheckListBox1", "ListBox1",     "Button3",
            "Button4",   "Edit1",     "Label1",    "GroupBox3",     "Button2",      "Edit2",
            "GroupBox4", "Edit3",     "Edit4",     "Label2",        "Label3",       "Label4",
            "Label5",    "Label6",    "Label7",    "Button5",       "ProgressBar1", "Label8",
            "Label9",    "Image1",    "GroupBox5", "RadioButton1",  "RadioButton2", "Label10",
            "Label11",   "CheckBox1", "Label12",   "CheckBox2",     "Label13",      "Edit5",
            "Timer1",    "GroupBox6", "CheckBox3"};
        for (qsizetype i = 0; i < names.size(); ++i) {
            QVERIFY2(members[i] != nullptr, qPrintable(names[i]));
            QCOMPARE(members[i]->objectName(), names[i]);
        }
        // Nothing else carries a component name.
        int named = 0;
        // Counting every descendant whose name is in the list catches a second object reusing a
        // name: one duplicate makes the count one more than the list's length.
        for (const QObject* child : f.findChildren<QObject*>()) {
            if (names.contains(child->objectName())) ++named;
        }
        QCOMPARE(named, names.size());
    }

    // Checks the start state beyond the layout: the progress bar at 0 in a 0 to 100 range and
    // taking no focus, empty curve lists, an empty header and no open log, no selection or input
    // path, empty dialog file names, and no default button, so Enter presses nothing.
    void otherInitialState() {
        Window w;
        TForm1& f = *w.form;
        QCOMPARE(f.ProgressBar1->minimum(), 0);
        QCOMPARE(f.ProgressBar1->maximum(), 100);
        QCOMPARE(f.ProgressBar1->value(), 0);
        QCOMPARE(f.ProgressBar1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(f.CheckListBox1->count(), 0);
        QCOMPARE(f.ListBox1->count(), 0);
        QCOMPARE(f.Header(), bw::LogHeader{});
        QVERIFY(!f.LogIsOpen());
        QCOMPARE(f.SelectedCount(), std::int16_t{0});
        QVERIFY(f.InputPath().isEmpty());
        QVERIFY(f.InputDir().empty());
        QVERIFY(f.InputName().empty());
        QVERIFY(f.OpenDialog1.FileName.isEmpty());
        QVERIFY(f.SaveDialog1.FileName.isEmpty());
        for (QPushButton* button : f.findChildren<QPushButton*>()) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        // The timer of a fresh window runs at 50 ms.
        TForm1 running(std::make_unique<bw::uitest::FakeDialogs>());
        QVERIFY(running.Timer1->isActive());
        QCOMPARE(running.Timer1->interval(), 50);
    }

    // A simulated click on a disabled button is not delivered, so no handler runs and no message
    // box is recorded.
    void disabledExecuteDoesNothing() {
        Window w;
        QTest::mouseClick(w.form->Button5, Qt::LeftButton);
        QVERIFY(w.dialogs->boxes.empty());
        QVERIFY(!w.form->Button5->isEnabled());
    }

    // Exactly the eight controls in the set carry a tooltip and the form itself has none; any
    // other child with a tooltip, or one of the eight without one, fails.
    void hintsOnlyOnTheEight() {
        Window w;
        const QSet<QString> hinted = {"Label8",  "Image1",  "Button1", "Button3",
                                      "Button4", "Button2", "Button5", "CheckBox3"};
        QVERIFY(w.form->toolTip().isEmpty());
        for (const QWidget* child : w.form->findChildren<QWidget*>()) {
            QCOMPARE(!child->toolTip().isEmpty(), hinted.contains(child->objectName()));
        }
    }

    // Only the checked radio button of a group takes tab focus, so the order lists RadioButton2 in
    // decimetre mode and RadioButton1 in metric mode. The final Button1 shows that tabbing from
    // the last control wraps round to the first.
    void tabOrder_data() {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QStringList>("order");
        const QStringList head = {"Button1", "Edit1",   "CheckListBox1", "ListBox1", "Button3",
                                  "Button4", "Button2", "Edit2",         "Edit3",    "Edit4"};
        const QStringList tail = {"CheckBox1", "CheckBox2", "Edit5", "CheckBox3", "Button1"};
        QTest::newRow("decimetre mode") << false << head + QStringList{"RadioButton2"} + tail;
        QTest::newRow("metric mode") << true << head + QStringList{"RadioButton1"} + tail;
    }

    void tabOrder() {
        QFETCH(bool, metric);
        QFETCH(QStringList, order);
        Window w;
        TForm1& f = *w.form;
        // Checking RadioButton1 unchecks RadioButton2, which moves the group's tab stop.
        if (metric) f.RadioButton1->setChecked(true);
        f.show();
        // Key clicks only move focus in the active window, so the test waits for activation before
        // it starts.
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.Button1->setFocus(Qt::TabFocusReason);
        // The starting control is recorded before any Tab, so the loop needs one key press fewer
        // than the order's length.
        QStringList visited = {QApplication::focusWidget()->objectName()};
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }

    // Each tick moves both labels one pixel right, with the version label 136 pixels ahead of the
    // title, and each jumps back by 590 when it wraps. After 352 ticks the version label would
    // stand at 136 + 352 = 488, past the 487 limit, and is shown at 488 - 590 = -102. After 440
    // ticks the title is at 440 - 590 = -150, and after 590 ticks both are back at 0 and 136.
    void animation_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("version");
        QTest::newRow("1 tick") << 1 << 1 << 137;
        QTest::newRow("352 ticks: the version label wraps") << 352 << 352 << -102;
        QTest::newRow("440 ticks: the title wraps") << 440 << -150 << -14;
        QTest::newRow("590 ticks: back at the start") << 590 << 0 << 136;
        QTest::newRow("1180 ticks: the same again") << 1180 << 0 << 136;
    }

    // Ticks are driven by calling the handler directly, so the test does not depend on time. Every
    // tick also checks that the labels stay on their rows and, across all ticks, within -150 to
    // 487.
    void animation() {
        QFETCH(int, ticks);
        QFETCH(int, title);
        QFETCH(int, version);
        Window w;
        int lowest = 0, highest = 0;
        for (int i = 0; i < ticks; ++i) {
            w.form->Timer1Timer(w.form->Timer1);
            lowest = std::min({lowest, w.form->Label1->x(), w.form->Label8->x()});
            highest = std::max({highest, w.form->Label1->x(), w.form->Label8->x()});
            QCOMPARE(w.form->Label1->y(), 0);
            QCOMPARE(w.form->Label8->y(), 16);
        }
        QCOMPARE(w.form->Label1->x(), title);
        QCOMPARE(w.form->Label8->x(), version);
        QVERIFY(lowest >= -150);
        QVERIFY(highest <= 487);
    }

    // The real timer must move the title within five seconds. The wait ends soon after the first
    // move, long before 352 ticks, so neither label has wrapped and the version label still leads
    // by 136 pixels.
    void timerDrivesTheAnimation() {
        TForm1 form(std::make_unique<bw::uitest::FakeDialogs>());
        QTRY_VERIFY_WITH_TIMEOUT(form.Label1->x() > 0, 5000);
        QCOMPARE(form.Label8->x() - form.Label1->x(), 136);
    }

    // Each face the window asks for must resolve, after substitution, to one of the listed
    // installed families; the Chinese faces accept any of three related CJK families.
    void fontsMapToDebianFonts_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QStringList>("resolved");
        const QStringList cjk = {"WenQuanYi Zen Hei Sharp", "WenQuanYi Zen Hei",
                                 "WenQuanYi Micro Hei"};
        QTest::newRow("宋体") << ui::kSongTi << cjk;
        QTest::newRow("黑体") << ui::kHeiTi << cjk;
        QTest::newRow("MS Sans Serif") << ui::kMsSansSerif << QStringList{"Liberation Sans"};
        QTest::newRow("Arial") << ui::kArial << QStringList{"Liberation Sans"};
        QTest::newRow("narrow") << ui::kNarrowSans << QStringList{"Liberation Sans Narrow"};
    }

    void fontsMapToDebianFonts() {
        QFETCH(QString, face);
        QFETCH(QStringList, resolved);
        // Substitutions must be installed before the font is resolved; QFontInfo reports the
        // family actually matched, not the one requested.
        ui::InstallFontSubstitutions();
        const QString family = QFontInfo(ui::LayoutFont(face, 12, ui::kRegular)).family();
        QVERIFY2(resolved.contains(family), qPrintable(family));
    }

    // Every code point of each control's caption and tooltip, and of the window title in the
    // form's font, must have a glyph in the font it is drawn with, so no character shows as a
    // missing-glyph box.
    void everyCaptionRendersInItsFont() {
        Window w;
        for (const QWidget* control : w.form->findChildren<QWidget*>()) {
            const QString text = Caption(control) + control->toolTip();
            const QFontMetrics metrics(control->font());
            // toUcs4 yields whole code points, so a character outside the basic plane is tested as
            // one value rather than as two surrogate halves.
            for (const char32_t c : text.toUcs4()) {
                QVERIFY2(metrics.inFontUcs4(c),
                         qPrintable(control->objectName() + QStringLiteral(": ") + text));
            }
        }
        const QFontMetrics title(w.form->font());
        for (const char32_t c : w.form->windowTitle().toUcs4()) QVERIFY(title.inFontUcs4(c));
    }

    // Both pictures must be 32 by 32 and use only the sixteen palette colours, with no partial
    // transparency. The dog must be transparent at its corners and edge midpoints, and Image1 must
    // show that exact picture, unscaled, at the top left.
    void pictures() {
        const QImage icon = ui::MainIconPixmap().toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        const QSet<QRgb> iconColours = OpaqueColours(icon);
        QVERIFY(iconColours.contains(qRgb(255, 0, 0)));
        QVERIFY(iconColours.contains(qRgb(192, 192, 192)));

        const QImage dog = ui::DogPixmap().toImage();
        QCOMPARE(dog.size(), QSize(32, 32));
        const QSet<QRgb> dogColours = OpaqueColours(dog);
        for (const QRgb c : {qRgb(255, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0)}) {
            QVERIFY(dogColours.contains(c));
        }
        // Transparent outside the outline: the corners and the edges' middles.
        for (const QPoint p : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31),
                               QPoint(16, 0), QPoint(16, 31)}) {
            QCOMPARE(qAlpha(dog.pixel(p)), 0);
        }

        Window w;
        const QPixmap shown = w.form->Image1->pixmap();
        QCOMPARE(shown.size(), QSize(32, 32));
        // Comparing images rather than pixmaps compares the pixel content.
        QCOMPARE(shown.toImage(), ui::DogPixmap().toImage());
        QCOMPARE(w.form->Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QVERIFY(!w.form->Image1->hasScaledContents());
    }

    // The mode handlers react only to a button becoming checked: setChecked on the button already
    // checked emits no change, so Edit5 keeps its text, while switching to metric writes 0.125
    // into it. None of these steps may show a message box.
    void radioHandlersRunOnlyWhenABecomesChecked() {
        Window w;
        TForm1& f = *w.form;
        f.Edit5->setText(QStringLiteral("x"));
        f.RadioButton2->setChecked(true);  // already checked: nothing runs
        QCOMPARE(f.Edit5->text(), QStringLiteral("x"));
        f.RadioButton1->setChecked(true);  // a change: its handler runs
        QCOMPARE(f.Edit5->text(), QStringLiteral("0.125"));
        QVERIFY(!f.RadioButton2->isChecked());
        f.Edit5->setText(QStringLiteral("y"));
        f.RadioButton1->setChecked(true);  // already checked again
        QCOMPARE(f.Edit5->text(), QStringLiteral("y"));
        f.RadioButton2->click();  // the user: decimetre mode, no log of interval 1.0 in memory
        QVERIFY(f.RadioButton2->isChecked());
        QCOMPARE(f.Edit5->text(), QStringLiteral("y"));
        f.RadioButton1->click();
        QCOMPARE(f.Edit5->text(), QStringLiteral("0.125"));
        QVERIFY(w.dialogs->boxes.empty());
    }

    // The rows pin the rule by character code: a full stop is added only when the last character
    // sorts after '.', U+002E. So "a -" stays as it is, since '-' is U+002D, while "in /" gets
    // one, since '/' is U+002F. Letters, digits and Chinese characters all sort after the full
    // stop, and an empty message gets nothing.
    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter gets a full stop") << "no log"
                                                   << "no log.";
        QTest::newRow("a digit gets one") << "need 512"
                                          << "need 512.";
        QTest::newRow("a closing parenthesis gets none") << "List index out of bounds (0)"
                                                         << "List index out of bounds (0)";
        QTest::newRow("a full stop gets none") << "done."
                                               << "done.";
        QTest::newRow("a quote gets none") << "'/x/w.LOG'"
                                           << "'/x/w.LOG'";
        QTest::newRow("a hyphen sorts before the full stop") << "a -"
                                                             << "a -";
        QTest::newRow("a slash sorts after it") << "in /"
                                                << "in /.";
        QTest::newRow("a Chinese character gets one") << "转换完毕"
                                                      << "转换完毕.";
        QTest::newRow("a full-width exclamation gets one") << "好！"
                                                           << "好！.";
        QTest::newRow("an empty message stays empty") << ""
                                                      << "";
    }

    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ui::ErrorBoxText(message), shown);
    }

    // The caption is the running executable's file name, so the expected value follows the name of
    // this test program's binary.
    void messageCaptionIsTheProgramsFileName() {
        QCOMPARE(ui::MessageCaption(), QStringLiteral("ui_window_tests"));
    }

    // A filter is a run of label|pattern pairs. Each pattern list, split on ';', becomes the
    // pattern as written, then its upper-case and lower-case forms, with repeats dropped: "*.Log"
    // gives "*.Log *.LOG *.log" and "*.zh" gives "*.zh *.ZH". "*.*" becomes "*", and a trailing
    // label with no pattern is dropped.
    void filters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("qt");
        QTest::newRow("open") << QStringLiteral(
                                     "综合文件(*.ZH)|*.ZH|标准文件(*.BZ)|*.BZ|测井文件(*.LOG)|*."
                                     "LOG|固井质量(*.CCL)|*.CCL|"
                                     "成果文件(*.CG)|*.CG|所有文件(*.*)|*.*")
                              << QStringList{"综合文件(*.ZH) (*.ZH *.zh)",
                                             "标准文件(*.BZ) (*.BZ *.bz)",
                                             "测井文件(*.LOG) (*.LOG *.log)",
                                             "固井质量(*.CCL) (*.CCL *.ccl)",
                                             "成果文件(*.CG) (*.CG *.cg)",
                                             "所有文件(*.*) (*)"};
        QTest::newRow("save") << QStringLiteral("Text files (*.txt)|*.TXT")
                              << QStringList{"Text files (*.txt) (*.TXT *.txt)"};
        QTest::newRow("several patterns, mixed case")
            << QStringLiteral("Logs|*.Log;*.zh")
            << QStringList{"Logs (*.Log *.LOG *.log *.zh *.ZH)"};
        QTest::newRow("a label without patterns is dropped")
            << QStringLiteral("A|*.A|B") << QStringList{"A (*.A *.a)"};
    }

    void filters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, qt);
        QCOMPARE(ui::QtNameFilters(filter), qt);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot, each
// *_data slot feeding rows to the slot of the same name.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
