#include "Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "Appearance.h"
#include "ConversionSettings.h"
#include "CurveList.h"
#include "DisplayText.h"
#include "Error.h"
#include "OutputPath.h"
#include "Pictures.h"
#include "PreviewWindow.h"
#include "RunConversion.h"
#include "TextCodec.h"

using bw::ui::kArial;
using bw::ui::kBold;
using bw::ui::kHeiTi;
using bw::ui::kItalic;
using bw::ui::kMsSansSerif;
using bw::ui::kNarrowSans;
using bw::ui::kRegular;
using bw::ui::kSongTi;
using bw::ui::kUnderline;
using bw::ui::LayoutFont;

namespace {

const QString kOpenFilter = QStringLiteral(
    "综合文件(*.ZH)|*.ZH|标准文件(*.BZ)|*.BZ|测井文件(*.LOG)|*.LOG|固井质量(*.CCL)|*.CCL|"
    "成果文件(*.CG)|*.CG|所有文件(*.*)|*.*");
const QString kSaveFilter = QStringLiteral("Text files (*.txt)|*.TXT");
const QString kCompletionMessage = QStringLiteral("  转换完毕! ");

// The width an auto-sized label takes when its caption is empty.
constexpr int kEmptyLabelWidth = 3;
// 开始深度 and 结束深度 in 11-pixel 宋体 stand on a baseline 11 pixels down and put ink on the
// row below it: their labels need 13 pixels, not the 11 of the layout.
constexpr int kDepthLabelHeight = 13;

// The title bounds of the animation; fixed numbers, not derived from any width.
constexpr int kTitleWrapAt = 440;
constexpr int kTitleRestart = -150;
constexpr int kVersionWrapAt = 488;
constexpr int kVersionRestart = -102;

// Qt keeps two pixels between a line edit's frame and its text; the number fields keep one, so
// that a nine-character depth such as "-9999.875" fits their 49 pixels whole.
constexpr int kNumberFieldMargin = -1;
// Qt's own gap between the contents of a line edit and its text, on each side.
constexpr int kLineEditGap = 2;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The user's decimal separator; a separator that is not one ASCII character cannot be typed
// back into the number fields reliably, so the full stop stands in for it.
char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() > 32 && point[0].unicode() < 127) {
        return static_cast<char>(point[0].unicode());
    }
    return '.';
}

template <class Widget>
Widget* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The colour of a control's text, for the roles that its kind paints text with. Disabled
// controls keep the style's grey.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(palette);
}

void Style(QWidget* widget, const QFont& font, const QColor& colour) {
    widget->setFont(font);
    SetTextColour(widget, colour);
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption) {
    auto* label = Place<QLabel>(parent, name, left, top, width, height);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(caption);
    return label;
}

// An edit box shows the start of its text, as a number is read from the left.
void SetText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

// The pixels a line edit has for its text, the cursor included.
int TextRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    return contents.width() - 2 * kLineEditGap;
}

// A path field shows the end of its path, where the file name is; the whole path is its hint
// when it does not fit.
void UpdatePathHint(QLineEdit* edit) {
    const QString text = edit->text();
    const bool fits = edit->fontMetrics().horizontalAdvance(text) + 1 <= TextRoom(edit);
    edit->setToolTip(fits ? QString() : text);
}

void SetPath(QLineEdit* edit, const QString& path) {
    edit->setText(path);
    edit->setCursorPosition(static_cast<int>(path.size()));
}

// Full-width forms typed through a Chinese input method ("１２．５", the ideographic blank) stand
// for their ASCII characters. Other compatibility forms that NFKC would also turn into digits
// (superscripts, circled digits) are left alone: "1²" is not the number 12.
QString FullWidthToAscii(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000) {
            out += QString(c).normalized(QString::NormalizationForm_KC);
        } else {
            out += c;
        }
    }
    return out;
}

// The one local file a drag carries, or nothing when it carries anything else.
QString DroppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    return urls.front().toLocalFile();
}

// Shows the busy cursor for its lifetime.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Labels size themselves to their captions, so that a value shown by Open is never cut off.
void SetCaption(QLabel* label, const QString& caption) {
    label->setText(caption);
    const int width =
        caption.isEmpty() ? kEmptyLabelWidth : label->fontMetrics().horizontalAdvance(caption);
    label->resize(width, label->height());
}

QListWidget* MakeList(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* list = Place<QListWidget>(parent, name, left, top, width, height);
    bw::ui::MakeCurveList(list);
    return list;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* edit = Place<QLineEdit>(parent, name, left, top, width, height);
    // A drop anywhere on the window opens the dropped log; no field takes dropped text.
    edit->setAcceptDrops(false);
    return edit;
}

QLineEdit* MakeNumberField(QWidget* parent, const char* name, int left, int top, int width,
                           int height) {
    auto* edit = MakeEdit(parent, name, left, top, width, height);
    edit->setTextMargins(kNumberFieldMargin, 0, kNumberFieldMargin, 0);
    return edit;
}

QListWidgetItem* AddName(QListWidget* list, const QByteArray& raw, bool checkable) {
    auto* item = new QListWidgetItem(FromUtf8(bw::DecodeForDisplay(std::string_view(
                                         raw.constData(), static_cast<std::size_t>(raw.size())))),
                                     list);
    item->setData(kRawNameRole, raw);
    if (checkable) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return item;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const QString& caption) {
    auto* button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    // No button is a default button: Enter and Esc click nothing by themselves.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

template <class Box>
Box* MakeCheck(QWidget* parent, const char* name, int left, int top, int width, int height,
               const QString& caption) {
    auto* box = Place<Box>(parent, name, left, top, width, height);
    box->setText(caption);
    return box;
}

}  // namespace

TForm1::TForm1(std::unique_ptr<bw::ui::Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Dialogs_(dialogs ? std::move(dialogs) : std::make_unique<bw::ui::QtDialogs>()) {
    bw::ui::InstallFontSubstitutions();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("测井数据转换工具"));
    setWindowIcon(QIcon(bw::ui::MainIconPixmap()));
    setAcceptDrops(true);
    setGeometry(243, 112, 442, 427);
    Style(this, LayoutFont(kMsSansSerif, 11, kRegular), bw::ui::kClWindowText);
    BuildControls();
    ConnectEvents();
    Timer1->start();
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
    using namespace bw::ui;

    // Directly on the window, in the order of creation.
    Label1 = MakeLabel(this, "Label1", 0, 0, 129, 29, QStringLiteral("Borewise"));
    Style(Label1, LayoutFont(kSongTi, 29, kBold | kItalic), kClBlue);
    Label8 = MakeLabel(this, "Label8", 136, 16, 105, 14, QStringLiteral("V1.2 by Pembrot"));
    Style(Label8, LayoutFont(kSongTi, 14, kRegular), kClPurple);
    Image1 = MakeLabel(this, "Image1", 8, 384, 33, 41, QString());
    Image1->setPixmap(DogPixmap());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QFont frameFont = LayoutFont(kMsSansSerif, 13, kBold);
    GroupBox1 = Place<QGroupBox>(this, "GroupBox1", 8, 32, 425, 49);
    GroupBox1->setTitle(QStringLiteral(" 打开文件 "));
    Style(GroupBox1, frameFont, kClMaroon);
    GroupBox2 = Place<QGroupBox>(this, "GroupBox2", 224, 88, 209, 233);
    GroupBox2->setTitle(QStringLiteral(" 选择曲线 "));
    Style(GroupBox2, frameFont, kClMaroon);
    GroupBox3 = Place<QGroupBox>(this, "GroupBox3", 8, 328, 425, 49);
    GroupBox3->setTitle(QStringLiteral(" 存入文件 "));
    Style(GroupBox3, frameFont, kClMaroon);
    GroupBox4 = Place<QGroupBox>(this, "GroupBox4", 8, 88, 121, 185);
    GroupBox4->setTitle(QStringLiteral(" 选择深度 "));
    Style(GroupBox4, frameFont, kClMaroon);
    Button5 = MakeButton(this, "Button5", 56, 384, 41, 33, QStringLiteral("执行"));
    Style(Button5, LayoutFont(kHeiTi, 12, kBold), kClOlive);
    Button5->setEnabled(false);
    ProgressBar1 = Place<QProgressBar>(this, "ProgressBar1", 120, 392, 297, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);
    GroupBox5 = Place<QGroupBox>(this, "GroupBox5", 136, 88, 81, 233);
    GroupBox5->setTitle(QStringLiteral("选择方式"));
    Style(GroupBox5, frameFont, kClMaroon);
    GroupBox6 = Place<QGroupBox>(this, "GroupBox6", 8, 280, 121, 41);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);

    // GroupBox1: the input file.
    Button1 = MakeButton(GroupBox1, "Button1", 48, 16, 41, 25, QStringLiteral("打开 "));
    Style(Button1, LayoutFont(kMsSansSerif, 11, kRegular), kClPurple);
    Edit1 = MakeEdit(GroupBox1, "Edit1", 112, 16, 297, 24);
    Style(Edit1, LayoutFont(kMsSansSerif, 13, kBold), kClNavy);

    // GroupBox2: the curves.
    CheckListBox1 = MakeList(GroupBox2, "CheckListBox1", 16, 16, 73, 209);
    Style(CheckListBox1, LayoutFont(kNarrowSans, 11, kBold), kClGreen);
    ListBox1 = MakeList(GroupBox2, "ListBox1", 136, 16, 57, 209);
    Style(ListBox1, LayoutFont(kNarrowSans, 11, kBold), kClTeal);
    Button3 = MakeButton(GroupBox2, "Button3", 96, 48, 33, 25, QStringLiteral("全选"));
    Style(Button3, LayoutFont(kMsSansSerif, 11, kRegular), kClNavy);
    Button4 = MakeButton(GroupBox2, "Button4", 96, 136, 33, 25, QStringLiteral("确定"));
    Style(Button4, LayoutFont(kMsSansSerif, 11, kRegular), kClMaroon);

    // GroupBox3: the output file.
    Button2 = MakeButton(GroupBox3, "Button2", 48, 16, 41, 25, QStringLiteral("存为"));
    Style(Button2, LayoutFont(kMsSansSerif, 11, kRegular), kClMaroon);
    Edit2 = MakeEdit(GroupBox3, "Edit2", 112, 16, 297, 24);
    Style(Edit2, LayoutFont(kMsSansSerif, 13, kBold), kClNavy);

    // GroupBox4: the depth window, top to bottom.
    const QFont heading = LayoutFont(kSongTi, 12, kUnderline);
    const QFont small = LayoutFont(kMsSansSerif, 11, kRegular);
    const QFont field = LayoutFont(kNarrowSans, 11, kBold);
    Label7 = MakeLabel(GroupBox4, "Label7", 8, 16, 72, 12, QStringLiteral("此文件井深度"));
    Style(Label7, heading, kClNavy);
    Label2 = MakeLabel(GroupBox4, "Label2", 8, 48, 3, 13, QString());
    Style(Label2, small, kClNavy);
    Label3 = MakeLabel(GroupBox4, "Label3", 8, 64, 3, 13, QString());
    Style(Label3, small, kClNavy);
    Label9 = MakeLabel(GroupBox4, "Label9", 8, 80, 3, 13, QString());
    Style(Label9, small, kClNavy);
    Label4 = MakeLabel(GroupBox4, "Label4", 8, 112, 72, 12, QStringLiteral("选择转换深度"));
    Style(Label4, heading, kClNavy);
    Label5 =
        MakeLabel(GroupBox4, "Label5", 8, 136, 44, kDepthLabelHeight, QStringLiteral("开始深度"));
    Style(Label5, LayoutFont(kSongTi, 11, kRegular), kClNavy);
    Edit3 = MakeNumberField(GroupBox4, "Edit3", 64, 128, 49, 21);
    Style(Edit3, field, kClGreen);
    Label6 =
        MakeLabel(GroupBox4, "Label6", 8, 160, 44, kDepthLabelHeight, QStringLiteral("结束深度"));
    Style(Label6, LayoutFont(kSongTi, 11, kRegular), kClNavy);
    Edit4 = MakeNumberField(GroupBox4, "Edit4", 64, 152, 49, 21);
    Style(Edit4, field, kClGreen);

    // GroupBox5: unit mode, interval and layout options, top to bottom.
    Label10 = MakeLabel(GroupBox5, "Label10", 8, 16, 36, 12, QStringLiteral("制式："));
    Style(Label10, heading, kClNavy);
    RadioButton1 =
        MakeCheck<QRadioButton>(GroupBox5, "RadioButton1", 8, 32, 57, 17, QStringLiteral("米制"));
    Style(RadioButton1, small, kClNavy);
    RadioButton2 =
        MakeCheck<QRadioButton>(GroupBox5, "RadioButton2", 8, 48, 57, 17, QStringLiteral("分米制"));
    Style(RadioButton2, small, kClNavy);
    RadioButton2->setChecked(true);
    // Only the checked button of the group is a tab stop; the other takes focus by click.
    RadioButton1->setFocusPolicy(Qt::ClickFocus);
    RadioButton2->setFocusPolicy(Qt::StrongFocus);
    Label13 = MakeLabel(GroupBox5, "Label13", 8, 72, 55, 13, QStringLiteral("采样间隔："));
    Style(Label13, small, kClNavy);
    Edit5 = MakeNumberField(GroupBox5, "Edit5", 16, 88, 49, 21);
    Style(Edit5, field, kClGreen);
    Label11 = MakeLabel(GroupBox5, "Label11", 8, 136, 60, 12, QStringLiteral("数据间隔："));
    Style(Label11, heading, kClNavy);
    CheckBox1 =
        MakeCheck<QCheckBox>(GroupBox5, "CheckBox1", 8, 152, 65, 17, QStringLiteral("TAB间隔"));
    Style(CheckBox1, LayoutFont(kArial, 11, kRegular), kClNavy);
    Label12 = MakeLabel(GroupBox5, "Label12", 8, 192, 48, 12, QStringLiteral("头信息："));
    Style(Label12, heading, kClNavy);
    CheckBox2 =
        MakeCheck<QCheckBox>(GroupBox5, "CheckBox2", 8, 208, 65, 17, QStringLiteral("简捷方式"));
    Style(CheckBox2, small, kClNavy);

    // GroupBox6: the completion prompt.
    CheckBox3 =
        MakeCheck<QCheckBox>(GroupBox6, "CheckBox3", 32, 16, 81, 17, QStringLiteral("完毕提示"));
    Style(CheckBox3, small, kClNavy);
    CheckBox3->setChecked(true);

    // The eight hints; no other control has one.
    Label8->setToolTip(QStringLiteral("超COOL :-) !"));
    Image1->setToolTip(QStringLiteral("有骨头吗？"));
    Button1->setToolTip(QStringLiteral("开始吧，你还等什么？"));
    Button3->setToolTip(QStringLiteral("真的全部都选？"));
    Button4->setToolTip(QStringLiteral("就这样啦!"));
    Button2->setToolTip(QStringLiteral("选个好文件名吧!"));
    Button5->setToolTip(QStringLiteral("干吧!"));
    CheckBox3->setToolTip(QStringLiteral("转多个文件时关闭可节省时间"));

    // Keyboard order: container by container, each by its own tab order.
    QWidget* const chain[] = {Button1, Edit1,        CheckListBox1, ListBox1,  Button3,
                              Button4, Button2,      Edit2,         Edit3,     Edit4,
                              Button5, RadioButton1, RadioButton2,  CheckBox1, CheckBox2,
                              Edit5,   CheckBox3};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        setTabOrder(chain[i], chain[i + 1]);
    }
}

void TForm1::ConnectEvents() {
    const auto click = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this,
                [this, button, handler] { RunHandler(handler, button); });
    };
    click(Button1, &TForm1::Button1Click);
    click(Button2, &TForm1::Button2Click);
    click(Button3, &TForm1::Button3Click);
    click(Button4, &TForm1::Button4Click);
    click(Button5, &TForm1::Button5Click);
    // A radio button's handler runs when it becomes checked, whether the user or the code
    // checks it; checking the button that is already checked changes nothing and runs nothing.
    const auto radio = [this](QRadioButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QRadioButton::toggled, this, [this, button, handler](bool checked) {
            button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            if (checked) RunHandler(handler, button);
        });
    };
    radio(RadioButton1, &TForm1::RadioButton1Click);
    radio(RadioButton2, &TForm1::RadioButton2Click);
    connect(Timer1, &QTimer::timeout, this, [this] { RunHandler(&TForm1::Timer1Timer, Timer1); });
    for (QLineEdit* path : {Edit1, Edit2}) {
        connect(path, &QLineEdit::textChanged, this, [path] { UpdatePathHint(path); });
    }
    for (QPushButton* button : {Button1, Button2, Button3, Button4, Button5}) {
        button->installEventFilter(this);
    }

    // The curve preview: a context menu on the curve list and F3 anywhere in the window.
    // Neither takes focus or a place in the tab order.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("预览曲线"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::Key_F3));
    connect(N1, &QAction::triggered, this, [this] { RunHandler(&TForm1::N1Click, N1); });
    CheckListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CheckListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1->popup(CheckListBox1->viewport()->mapToGlobal(at));
    });
    // Held by the window as well, so that its F3 works while the menu is closed.
    N1->setShortcutContext(Qt::WindowShortcut);
    addAction(N1);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a focused button presses it, as Space does; no button is a default button.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (button->isEnabled() && !key->isAutoRepeat()) button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!Busy_ && !DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!Busy_ && !DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (Busy_ || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The log opens once the drop has finished, so that an error box does not hold up the
    // program the file was dragged from.
    QMetaObject::invokeMethod(
        this, [this, path] { RunCommand([this, &path] { OpenDroppedLog(path); }); },
        Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the window in the middle of a run would pull the window out from under it.
    if (Busy_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::RunHandler(void (TForm1::*handler)(QObject*), QObject* sender) noexcept {
    RunCommand([this, handler, sender] { (this->*handler)(sender); });
}

void TForm1::RunCommand(const std::function<void()>& command) noexcept {
    // A run lets the window paint itself; nothing else may start while it holds the log.
    if (Busy_) return;
    // Nothing may escape into Qt's event loop: an error ends the command, is shown, and the
    // window goes on.
    try {
        command();
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("unexpected failure of unknown kind"));
    }
}

void TForm1::ShowException(const QString& message) noexcept {
    try {
        Dialogs_->ShowError(this, bw::ui::MessageCaption(), bw::ui::ErrorBoxText(message));
    } catch (...) {
        // The error box itself failed (out of memory); there is nothing left to tell it with.
    }
}

bw::UnitMode TForm1::CurrentMode() const {
    return RadioButton1->isChecked() ? bw::UnitMode::Metric : bw::UnitMode::Decimetre;
}

int TForm1::ListedItems() const {
    // The loops over the curves run while the index is below the header's count, and also
    // below the list's own count: after Execute has emptied the list, the header still holds
    // the last log's count, and no item lies beyond the end of the list.
    return std::min<int>(Log_.header.CurveCount, CheckListBox1->count());
}

void TForm1::ShowNoLog() {
    Edit1->clear();
    SetCaption(Label2, QString());
    SetCaption(Label3, QString());
    SetCaption(Label9, QString());
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    CheckListBox1->clear();
}

void TForm1::Button1Click(QObject* /*Sender*/) {
    const bool wasOpen = Log_.IsOpen();
    Log_.Close();
    OpenDialog1.Filter = kOpenFilter;
    if (!Dialogs_->ExecuteOpen(this, OpenDialog1)) {
        if (wasOpen) ClosedByCancelledOpen_ = true;
        return;
    }
    OpenPath(OpenDialog1.FileName);
}

void TForm1::OpenDroppedLog(const QString& path) {
    // The same as Open with the dialog confirming `path`.
    Log_.Close();
    OpenDialog1.Filter = kOpenFilter;
    OpenDialog1.FileName = path;
    OpenPath(path);
}

void TForm1::OpenPath(const QString& path) {
    ClosedByCancelledOpen_ = false;
    InputPath_ = path;
    SetPath(Edit1, InputPath_);

    const char separator = DecimalSeparator();
    bw::OpenResult opened;
    try {
        opened = bw::OpenLogFile(ToPath(InputPath_), CurrentMode(), separator);
    } catch (...) {
        // The earlier log is closed and the chosen one was refused: show no file at all, so
        // that nothing on the window claims a log that is not open.
        ShowNoLog();
        throw;
    }
    Log_ = std::move(opened.log);
    const bw::OpenView& view = opened.view;

    SetCaption(Label2, FromUtf8(view.Label2));
    SetCaption(Label3, FromUtf8(view.Label3));
    SetCaption(Label9, FromUtf8(view.Label9));
    SetText(Edit3, FromUtf8(view.Edit3));
    SetText(Edit4, FromUtf8(view.Edit4));
    SetText(Edit5, FromUtf8(bw::DisplayText(Log_.header.SampleInterval, separator)));

    // Decimetre mode first: its handler runs only when that is a change of mode. A log that
    // allows decimetre mode makes its button usable again after an earlier finer log.
    if (view.radioButton2Enabled) RadioButton2->setEnabled(true);
    RadioButton2->setChecked(true);
    if (view.mode == bw::UnitMode::Metric) {
        RadioButton2->setEnabled(false);
        RadioButton1->setChecked(true);
    }

    CheckListBox1->clear();
    for (const std::string& name : view.curveNames) {
        AddName(CheckListBox1, QByteArray(name.data(), static_cast<qsizetype>(name.size())), true);
    }
}

void TForm1::Button2Click(QObject* /*Sender*/) {
    SaveDialog1.Filter = kSaveFilter;
    // The dialog starts in the folder of the proposed table, with its name.
    if (!Edit2->text().isEmpty()) SaveDialog1.FileName = Edit2->text();
    if (Dialogs_->ExecuteSave(this, SaveDialog1)) SetPath(Edit2, SaveDialog1.FileName);
}

void TForm1::Button3Click(QObject* /*Sender*/) {
    const int items = ListedItems();
    for (int i = 0; i < items; ++i) CheckListBox1->item(i)->setCheckState(Qt::Checked);
}

void TForm1::Button4Click(QObject* /*Sender*/) {
    ListBox1->clear();
    SelectedCount_ = 0;
    const int items = ListedItems();
    for (int i = 0; i < items; ++i) {
        const QListWidgetItem* item = CheckListBox1->item(i);
        if (item->checkState() != Qt::Checked) continue;
        ++SelectedCount_;
        AddName(ListBox1, item->data(kRawNameRole).toByteArray(), false);
    }
    const std::string input = ToUtf8(Edit1->text());
    InputDir_ = bw::ExtractFilePath(input);
    InputName_ = bw::ExtractFileName(input);
    SetPath(Edit2, FromUtf8(InputDir_ + bw::ChangeFileExt(InputName_, ".txt")));
    if (!Edit2->text().isEmpty() && !Edit1->text().isEmpty()) Button5->setEnabled(true);
}

void TForm1::ShowProgress(int percent) {
    ProgressBar1->setValue(std::clamp(percent, 0, 100));
    // The window repaints what was covered, but takes no input: clicks and keys wait in the
    // queue until the run ends, a timer tick or a second command finds the window busy, and a
    // close is refused.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

std::string TForm1::NumberText(const QLineEdit* field, char decimalSeparator) {
    const std::string typed = ToUtf8(field->text());
    const std::string ascii = ToUtf8(FullWidthToAscii(field->text()));
    if (ascii == typed) return typed;
    // The ASCII form only when it is a number: a text that is none is refused as typed.
    try {
        static_cast<void>(bw::TextToFloat(ascii, decimalSeparator));
        return ascii;
    } catch (const bw::Error&) {
        return typed;
    }
}

void TForm1::Button5Click(QObject* /*Sender*/) {
    SaveDialog1.FileName = Edit2->text();
    if (!Log_.IsOpen() && ClosedByCancelledOpen_) {
        throw bw::Error(bw::QuotePath(Log_.path) +
                        ": cannot convert: the log was closed when Open was cancelled; open it "
                        "again");
    }

    bw::RunRequest request;
    request.outputPath = ToPath(Edit2->text());
    const char separator = DecimalSeparator();
    request.startText = NumberText(Edit3, separator);
    request.endText = NumberText(Edit4, separator);
    request.stepText = NumberText(Edit5, separator);
    request.mode = CurrentMode();
    request.tabMode = CheckBox1->isChecked();
    request.conciseMode = CheckBox2->isChecked();
    const int items = ListedItems();
    request.selected.resize(static_cast<std::size_t>(std::max(items, 0)));
    for (int i = 0; i < items; ++i) {
        request.selected[static_cast<std::size_t>(i)] =
            CheckListBox1->item(i)->checkState() == Qt::Checked;
    }
    request.selectedCount = SelectedCount_;
    request.decimalSeparator = separator;
    // The window converts one file at a time: a second core formats its rows.
    request.threads = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);

    bw::RunReport report;
    {
        const BusyCursor busyCursor;
        Busy_ = true;
        try {
            report =
                bw::RunConversion(request, Log_, [this](int percent) { ShowProgress(percent); });
        } catch (...) {
            Busy_ = false;
            throw;
        }
        Busy_ = false;
    }

    // A note about the table comes before the message that it is done.
    if (!report.warnings.empty()) {
        QStringList lines;
        for (const bw::Warning& warning : report.warnings) {
            lines.push_back(FromUtf8(warning.message));
        }
        Dialogs_->ShowWarning(this, bw::ui::MessageCaption(), lines.join(QLatin1Char('\n')));
    }
    if (CheckBox3->isChecked()) {
        Dialogs_->ShowMessage(this, bw::ui::MessageCaption(), kCompletionMessage);
    }

    CheckListBox1->clear();
    ListBox1->clear();
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    SetCaption(Label2, QString());
    SetCaption(Label3, QString());
    SetCaption(Label9, QString());
    ProgressBar1->setValue(0);
    RadioButton2->setEnabled(true);
    Button5->setEnabled(false);
}

void TForm1::RadioButton1Click(QObject* /*Sender*/) {
    if (auto text = bw::MetricSelectedEdit5(RadioButton1->isChecked())) {
        SetText(Edit5, FromUtf8(*text));
    }
}

void TForm1::RadioButton2Click(QObject* /*Sender*/) {
    if (auto text = bw::DecimetreSelectedEdit5(Log_.header.SampleInterval)) {
        SetText(Edit5, FromUtf8(*text));
    }
}

bw::ui::PreviewWindow* TForm1::Preview() const {
    return Preview_;
}

void TForm1::N1Click(QObject* /*Sender*/) {
    const int items = ListedItems();
    std::vector<int> marked;
    for (int i = 0; i < items; ++i) {
        if (CheckListBox1->item(i)->checkState() == Qt::Checked) marked.push_back(i);
    }
    if (Log_.path.empty() || items <= 0) return;
    if (marked.empty()) {
        Dialogs_->ShowMessage(this, bw::ui::MessageCaption(),
                              QStringLiteral("请先勾选要预览的曲线"));
        return;
    }
    // The depth fields are read as Execute reads them, so the preview shows what it would write.
    const bw::ConversionSettings window = bw::ReadConversionSettings(
        ToUtf8(Edit3->text()), ToUtf8(Edit4->text()), ToUtf8(Edit5->text()), CurrentMode(),
        Log_.header.StartDepth, Log_.header.EndDepth, Log_.header.SampleInterval,
        DecimalSeparator());
    if (Preview_) Preview_->close();
    Preview_ = new bw::ui::PreviewWindow(Log_.path, std::move(marked), window.WindowStart,
                                         window.WindowEnd, this);
    Preview_->show();
    Preview_->activateWindow();
}

void TForm1::Timer1Timer(QObject* /*Sender*/) {
    Label1->move(Label1->x() + 1, Label1->y());
    Label8->move(Label8->x() + 1, Label8->y());
    if (Label1->x() >= kTitleWrapAt) Label1->move(kTitleRestart, Label1->y());
    if (Label8->x() >= kVersionWrapAt) Label8->move(kVersionRestart, Label8->y());
}
