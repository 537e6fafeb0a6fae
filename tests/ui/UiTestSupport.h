#pragma once

#include <QString>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "LogBuilder.h"
#include "Unit1.h"

namespace bw::uitest {

/// Plays the user's part in the dialogs: answers file dialogs from queues (nothing queued or
/// a null answer means Cancel) and records every dialog and message box shown.
class FakeDialogs final : public ui::Dialogs {
  public:
    struct Box {
        QString kind;  ///< "message", "error" or "warning"
        QString caption;
        QString text;
    };
    /// A file dialog as it was shown, with what the window could see at that moment.
    struct Shown {
        ui::FileDialog dialog;
        bool logWasOpen = false;
    };

    bool ExecuteOpen(QWidget*, ui::FileDialog& dialog) override {
        opened.push_back({dialog, form != nullptr && form->LogIsOpen()});
        return Answer(openAnswers, dialog);
    }
    bool ExecuteSave(QWidget*, ui::FileDialog& dialog) override {
        saved.push_back({dialog, form != nullptr && form->LogIsOpen()});
        return Answer(saveAnswers, dialog);
    }
    void ShowMessage(QWidget*, const QString& caption, const QString& text) override {
        boxes.push_back({QStringLiteral("message"), caption, text});
    }
    void ShowError(QWidget*, const QString& caption, const QString& text) override {
        boxes.push_back({QStringLiteral("error"), caption, text});
    }
    void ShowWarning(QWidget*, const QString& caption, const QString& text) override {
        boxes.push_back({QStringLiteral("warning"), caption, text});
    }

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<Shown> opened;
    std::vector<Shown> saved;
    std::vector<Box> boxes;
    const TForm1* form = nullptr;

  private:
    static bool Answer(std::deque<std::optional<QString>>& answers, ui::FileDialog& dialog) {
        if (answers.empty()) return false;
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        if (!answer) return false;
        dialog.FileName = *answer;
        return true;
    }
};

/// A window with fake dialogs; the animation is stopped so that nothing moves under a test.
struct Window {
    Window() {
        auto owned = std::make_unique<FakeDialogs>();
        dialogs = owned.get();
        form = std::make_unique<TForm1>(std::move(owned));
        dialogs->form = form.get();
        form->Timer1->stop();
    }
    /// Opens `path` through the Open command, the user confirming it in the dialog.
    void Open(const QString& path) {
        dialogs->openAnswers.push_back(path);
        form->Button1->click();
    }
    /// Chooses `path` for the table through Save As.
    void SaveAs(const QString& path) {
        dialogs->saveAnswers.push_back(path);
        form->Button2->click();
    }

    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<TForm1> form;
};

/// Writes the log `spec` to `path` and returns the path as the window sees it.
inline QString WriteLog(const std::string& path, const test::LogSpec& spec) {
    test::WriteFile(path, test::BuildLog(spec));
    return QString::fromStdString(path);
}

/// A log of `curves` curves with every frame from `start` to `end`, each sample its frame
/// number plus the curve index.
inline test::LogSpec SimpleLog(float start, float end, float interval,
                               std::vector<std::string> names) {
    test::LogSpec spec;
    spec.textA = "RUN 1";
    spec.textB = "TEST WELL";
    spec.curveCount = static_cast<std::int16_t>(names.size());
    spec.names = std::move(names);
    spec.startDepth = start;
    spec.endDepth = end;
    spec.sampleInterval = interval;
    float depth = start;
    for (int frame = 0; depth <= end; ++frame) {
        std::vector<float> samples;
        for (std::size_t c = 0; c < spec.names.size(); ++c) {
            samples.push_back(static_cast<float>(frame) + static_cast<float>(c));
        }
        spec.frames.push_back(samples);
        depth += interval;
    }
    return spec;
}

/// Where the conversion's golden tables are kept in the source tree.
inline std::string GoldenPath(const std::string& name) {
    const char* root = std::getenv("BOREWISE_SOURCE_DIR");
    const std::string base = root ? root : BOREWISE_SOURCE_DIR_FALLBACK;
    return base + "/tests/convert/golden/" + name;
}

/// True when the file at `actualPath` holds the golden table `name`. On a mismatch the actual
/// bytes are written beside the golden file (".actual") and the first differing line printed.
inline bool MatchesGolden(const std::string& actualPath, const std::string& name) {
    const auto actual = test::ReadFile(actualPath);
    const std::string golden = GoldenPath(name);
    const auto expected = test::ReadFile(golden);
    if (actual == expected) return true;
    test::WriteFile(golden + ".actual", actual);
    const std::string a(actual.begin(), actual.end());
    const std::string e(expected.begin(), expected.end());
    std::size_t at = 0;
    while (at < a.size() && at < e.size() && a[at] == e[at]) ++at;
    const std::size_t lineStart = e.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
    qWarning(
        "table differs from %s at byte %zu (%zu bytes, expected %zu)\n"
        "  expected line: %s\n  actual line:   %s\n  actual table written to %s.actual",
        golden.c_str(), at, a.size(), e.size(), e.substr(from, e.find('\n', from) - from).c_str(),
        a.substr(from, a.find('\n', from) - from).c_str(), golden.c_str());
    return false;
}

}  // namespace bw::uitest
