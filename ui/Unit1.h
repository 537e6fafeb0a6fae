#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Dialogs.h"
#include "OpenLog.h"

class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

/// The item data role under which the curve lists keep each name's raw bytes, as the table
/// writes them; the text shown is the name decoded for display.
namespace bw::ui {
class PreviewWindow;
}

inline constexpr int kRawNameRole = Qt::UserRole;

/// The one window of the program: every control of the workflow, with its commands.
/// Controls are laid out at fixed pixel positions and keep their places when it is resized.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    /// Builds the window in its initial state. `dialogs` stands in for the modal dialogs and
    /// message boxes; null means Qt's own.
    explicit TForm1(std::unique_ptr<bw::ui::Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Components, in the order of the layout.
    bw::ui::FileDialog OpenDialog1;
    bw::ui::FileDialog SaveDialog1;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Button5 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label12 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QTimer* Timer1 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QMenu* PopupMenu1 = nullptr;  ///< CheckListBox1's context menu
    QAction* N1 = nullptr;        ///< "预览曲线", also on F3

    // The commands. Each may throw; the controls' connections catch what they throw and show
    // it in the error box, so an error ends the command and the window goes on.

    /// Open: closes the log left open, lets the user choose a log, reads its header and shows it.
    void Button1Click(QObject* Sender);
    /// Save As: lets the user choose the path of the table.
    void Button2Click(QObject* Sender);
    /// Select all: marks every curve of the list.
    void Button3Click(QObject* Sender);
    /// Confirm: takes the marked curves, proposes the table's path and enables Execute.
    void Button4Click(QObject* Sender);
    /// Execute: writes the table, then resets the window for the next log.
    void Button5Click(QObject* Sender);
    /// Metric mode became selected: proposes its output interval.
    void RadioButton1Click(QObject* Sender);
    /// Decimetre mode became selected: proposes "1.0" for a log sampled every 1.0.
    void RadioButton2Click(QObject* Sender);
    /// Preview: plots the marked curves over the depth fields' window in a window of its own.
    void N1Click(QObject* Sender);
    /// One step of the title animation.
    void Timer1Timer(QObject* Sender);

    /// The header of the last log opened; all zero before the first Open.
    const bw::LogHeader& Header() const { return Log_.header; }
    /// True while a log is open and positioned for a run.
    bool LogIsOpen() const { return Log_.IsOpen(); }
    /// The path chosen in the last confirmed Open dialog.
    const QString& InputPath() const { return InputPath_; }
    /// The folder part of Edit1 at the last Confirm, with its trailing '/'.
    const std::string& InputDir() const { return InputDir_; }
    /// The file-name part of Edit1 at the last Confirm.
    const std::string& InputName() const { return InputName_; }
    /// The number of curves marked at the last Confirm.
    std::int16_t SelectedCount() const { return SelectedCount_; }
    /// The preview window opened last, while it is open.
    bw::ui::PreviewWindow* Preview() const;

  protected:
    /// Presses a focused button on Enter.
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Takes a drag that carries one local file.
    void dragEnterEvent(QDragEnterEvent* event) override;
    /// Keeps taking a drag that carries one local file.
    void dragMoveEvent(QDragMoveEvent* event) override;
    /// Opens the dropped file as Open opens a file chosen in its dialog.
    void dropEvent(QDropEvent* event) override;
    /// Refuses to close while a run is writing the table.
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void ConnectEvents();
    void RunHandler(void (TForm1::*handler)(QObject*), QObject* sender) noexcept;
    void RunCommand(const std::function<void()>& command) noexcept;
    void OpenDroppedLog(const QString& path);
    void OpenPath(const QString& path);
    static std::string NumberText(const QLineEdit* field, char decimalSeparator);
    void ShowException(const QString& message) noexcept;
    void ShowNoLog();
    void ShowProgress(int percent);
    bw::UnitMode CurrentMode() const;
    int ListedItems() const;

    std::unique_ptr<bw::ui::Dialogs> Dialogs_;
    bw::OpenedLog Log_;
    QString InputPath_;
    std::string InputDir_;
    std::string InputName_;
    std::int16_t SelectedCount_ = 0;
    bool Busy_ = false;                   // a run is writing the table
    bool ClosedByCancelledOpen_ = false;  // the log was closed by an Open the user cancelled
    QPointer<bw::ui::PreviewWindow> Preview_;
};
