// The window program: creates the one window and handles its events until it is closed.
#include <QApplication>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "About.h"
#include "Appearance.h"
#include "Dialogs.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    // --version alone is answered without a display, as packagers and users expect of any
    // program; every other command line is ignored as before.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        const std::string text = bw::VersionText("borewise", BOREWISE_VERSION);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
    // The program reads no other command line: Qt sees the program's name and nothing else.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    // Qt has switched the C library to the user's locale; numbers are never formatted through
    // it, and keeping it at "C" makes sure nothing parses or prints them the user's way by
    // accident.
    std::setlocale(LC_NUMERIC, "C");
    bw::ui::UseClassicStyle();
    // The dialogs Qt draws speak the user's language, as the window does.
    bw::ui::InstallQtTranslations(QLocale());
    try {
        TForm1 Form1;
        Form1.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        bw::ui::QtDialogs().ShowError(nullptr, bw::ui::MessageCaption(),
                                      bw::ui::ErrorBoxText(QString::fromUtf8(error.what())));
    } catch (...) {
        bw::ui::QtDialogs().ShowError(
            nullptr, bw::ui::MessageCaption(),
            bw::ui::ErrorBoxText(QStringLiteral("unexpected failure of unknown kind")));
    }
    return 0;
}
