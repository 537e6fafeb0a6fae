// ui_screenshot: shows the window on the current display and saves a picture of it.
// Usage: ui_screenshot OUTPUT.png [LOG]  With a log, the picture shows it opened, every curve
// marked and confirmed, as a user sees the window just before Execute.
#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "Appearance.h"
#include "Dialogs.h"
#include "Unit1.h"

namespace {

// Answers the Open dialog with a fixed log and keeps every message box out of the picture.
class ScriptedDialogs final : public bw::ui::Dialogs {
  public:
    explicit ScriptedDialogs(QString log) : log_(std::move(log)) {}
    bool ExecuteOpen(QWidget*, bw::ui::FileDialog& dialog) override {
        dialog.FileName = log_;
        return true;
    }
    bool ExecuteSave(QWidget*, bw::ui::FileDialog&) override { return false; }
    void ShowMessage(QWidget*, const QString&, const QString&) override {}
    void ShowError(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "ui_screenshot: %s\n", text.toUtf8().constData());
        failed = true;
    }
    void ShowWarning(QWidget*, const QString&, const QString&) override {}
    bool failed = false;

  private:
    QString log_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: ui_screenshot OUTPUT.png [LOG]\n");
        return 2;
    }
    bw::ui::UseClassicStyle();
    auto owned = std::make_unique<ScriptedDialogs>(args.size() == 3 ? args[2] : QString());
    ScriptedDialogs* dialogs = owned.get();
    TForm1 form(std::move(owned));
    // The title stands at its start so that every picture is the same.
    form.Timer1->stop();
    form.show();
    if (args.size() == 3) {
        form.Button1->click();
        form.Button3->click();
        form.Button4->click();
        if (dialogs->failed) return 1;
    }
    int status = 1;
    QTimer::singleShot(500, &form, [&] {
        if (form.grab().save(args[1], "PNG")) {
            status = 0;
        } else {
            std::fprintf(stderr, "ui_screenshot: cannot write %s\n", args[1].toUtf8().constData());
        }
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}
