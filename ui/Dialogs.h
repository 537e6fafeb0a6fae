#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QLocale;
class QTranslator;
class QWidget;

namespace bw::ui {

/// What a file dialog keeps from one showing to the next (the window's OpenDialog1 and
/// SaveDialog1).
struct FileDialog {
    QString Filter;       ///< label and pattern pairs separated by '|'
    QString FileName;     ///< the name it starts with, and the full path it returned last
    int FilterIndex = 0;  ///< the filter entry it starts with, and the one it returned last
};

/// The modal dialogs and message boxes of the window. The window talks to them only through
/// this interface, so that tests can play the user's part without a modal loop.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    /// Shows `dialog` for choosing a file to read; on confirmation stores the chosen path and
    /// filter entry in it and returns true. A typed name of a missing file counts as chosen.
    virtual bool ExecuteOpen(QWidget* parent, FileDialog& dialog) = 0;
    /// Shows `dialog` for choosing a file to write, asking nothing about existing files and
    /// adding no extension; on confirmation stores the chosen path in it and returns true.
    virtual bool ExecuteSave(QWidget* parent, FileDialog& dialog) = 0;
    /// A plain message with an OK button and no icon.
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
    /// A message with the error icon.
    virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
    /// A message with the warning icon.
    virtual void ShowWarning(QWidget* parent, const QString& caption, const QString& text) = 0;
};

/// The dialogs and message boxes of Qt.
class QtDialogs final : public Dialogs {
  public:
    bool ExecuteOpen(QWidget* parent, FileDialog& dialog) override;
    bool ExecuteSave(QWidget* parent, FileDialog& dialog) override;
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& caption, const QString& text) override;
};

/// One entry of a '|'-separated filter: the label the user sees and its ';'-separated patterns.
struct FilterEntry {
    QString label;
    QStringList patterns;
    bool operator==(const FilterEntry&) const = default;
};

/// Splits "label|patterns|label|patterns..." into its entries; a trailing label without
/// patterns is dropped.
std::vector<FilterEntry> ParseFilter(const QString& filter);

/// The patterns as a dialog on this platform must match them: each letter pattern in upper and
/// lower case (file names here are case-sensitive, the log files come from systems that are
/// not), and "*.*" as "*", since a name without a dot is a file too.
QStringList PlatformPatterns(const QStringList& patterns);

/// The entries of `filter` in Qt's "label (patterns)" form, with the platform's patterns.
QStringList QtNameFilters(const QString& filter);

/// The text of the error box for `message`: a full stop is added when the message's last
/// character sorts after "." (compared by its first byte).
QString ErrorBoxText(const QString& message);

/// Installs Qt's own translations for `locale` (the file dialogs, the message-box buttons), so
/// that they speak the language of the window. Returns the translator, owned by the
/// application, or null when Qt has none for that language.
QTranslator* InstallQtTranslations(const QLocale& locale);

/// The caption of the window's message boxes: the program's file name without extension.
QString MessageCaption();

}  // namespace bw::ui
