/*
 * Wraps Qt's file dialogs and message boxes behind QtDialogs and supplies the helpers they rely
 * on. A filter string of alternating labels and pattern lists passes through ParseFilter, then
 * PlatformPatterns, then QtNameFilters. ExecuteFileDialog uses the result to set up the box,
 * reading the FileDialog's FileName and FilterIndex before showing it and writing them back when
 * the user accepts. The remaining functions give error text its closing period, load Qt's own
 * translations and supply the message caption.
 */
#include "Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace bw::ui {
namespace {

// Returns false and leaves `dialog` untouched on cancel or an empty selection. On success,
// FileName always takes the first chosen file, while FilterIndex changes only if the chosen filter
// is found in the list.
bool ExecuteFileDialog(QWidget* parent, FileDialog& dialog, QFileDialog::AcceptMode mode) {
    QFileDialog box(parent);
    box.setAcceptMode(mode);
    // A typed name of a missing file comes back as chosen; Open reports what is wrong with it.
    box.setFileMode(QFileDialog::AnyFile);
    // With DontConfirmOverwrite, Save returns an existing file without asking, so any overwrite
    // check is the caller's.
    box.setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(dialog.Filter);
    box.setNameFilters(filters);
    // An out-of-range FilterIndex, such as -1, leaves Qt's default selection, which is the first
    // filter.
    if (dialog.FilterIndex >= 0 && dialog.FilterIndex < filters.size()) {
        box.selectNameFilter(filters[dialog.FilterIndex]);
    }
    if (!dialog.FileName.isEmpty()) box.selectFile(dialog.FileName);
    if (box.exec() != QDialog::Accepted) return false;
    const QStringList chosen = box.selectedFiles();
    if (chosen.isEmpty()) return false;
    dialog.FileName = chosen.front();
    const auto index = filters.indexOf(box.selectedNameFilter());
    if (index >= 0) dialog.FilterIndex = static_cast<int>(index);
    return true;
}

// Modal: exec blocks until the user presses Ok.
void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

bool QtDialogs::ExecuteOpen(QWidget* parent, FileDialog& dialog) {
    return ExecuteFileDialog(parent, dialog, QFileDialog::AcceptOpen);
}

bool QtDialogs::ExecuteSave(QWidget* parent, FileDialog& dialog) {
    return ExecuteFileDialog(parent, dialog, QFileDialog::AcceptSave);
}

void QtDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
    ShowBox(parent, QMessageBox::NoIcon, caption, text);
}

void QtDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, caption, text);
}

void QtDialogs::ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
    ShowBox(parent, QMessageBox::Warning, caption, text);
}

// Parts are taken in label/patterns pairs, and a trailing label without patterns is dropped. For
// example, "Logs (*.ZH)|*.ZH;;*.zh|All|*.*" gives two entries, the first with patterns *.ZH and
// *.zh, since SkipEmptyParts drops the empty piece.
std::vector<FilterEntry> ParseFilter(const QString& filter) {
    std::vector<FilterEntry> entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries.push_back({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    }
    return entries;
}

// Keeps first-seen order and drops duplicates. For example, "*.Zh" gives "*.Zh *.ZH *.zh", "*.ZH"
// gives "*.ZH *.zh", and "*.*" becomes "*".
QStringList PlatformPatterns(const QStringList& patterns) {
    QStringList out;
    const auto add = [&out](const QString& pattern) {
        if (!out.contains(pattern)) out.push_back(pattern);
    };
    for (const QString& pattern : patterns) {
        if (pattern == QLatin1String("*.*")) {
            add(QStringLiteral("*"));
            continue;
        }
        add(pattern);
        add(pattern.toUpper());
        add(pattern.toLower());
    }
    return out;
}

QStringList QtNameFilters(const QString& filter) {
    QStringList out;
    for (const FilterEntry& entry : ParseFilter(filter)) {
        // The label keeps its own "(*.ZH)"; Qt reads the patterns from the last parentheses
        // and, with HideNameFilterDetails, shows the label alone.
        out.push_back(entry.label + QStringLiteral(" (") +
                      PlatformPatterns(entry.patterns).join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return out;
}

// Walks back over UTF-8 continuation bytes to the lead byte of the last character. A period is
// added only when that byte is above '.', so "Cannot open" becomes "Cannot open." while "Done!"
// stays as it is. Any non-ASCII last character has a lead byte of at least 0xC2, so it also gets a
// period. Empty text is returned unchanged.
QString ErrorBoxText(const QString& message) {
    const QByteArray bytes = message.toUtf8();
    if (bytes.isEmpty()) return message;
    qsizetype last = bytes.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(bytes[last]) & 0xC0) == 0x80) --last;
    if (static_cast<unsigned char>(bytes[last]) > static_cast<unsigned char>('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

QTranslator* InstallQtTranslations(const QLocale& locale) {
    // Parented to the application object, so the installed translator lives as long as the
    // application does and the caller need not delete it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Looks for "qtbase_" plus the locale's name in Qt's translation directory. On failure nothing
    // is installed and nullptr is returned.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

// Every box caption is the application name, as set on QCoreApplication.
QString MessageCaption() {
    return QCoreApplication::applicationName();
}

}  // namespace bw::ui
