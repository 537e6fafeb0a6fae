#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "PlotModel.h"

class QTimer;

namespace bw::ui {

/// A separate, resizable window that plots curves of a log over a depth range. It reads the
/// log through a reader of its own, so the log the main window holds open stays where it is.
/// The wheel and the arrow and page keys scroll; Ctrl+wheel and + and - zoom; Home shows the
/// whole range again.
class PreviewWindow : public QWidget {
    Q_OBJECT

  public:
    /// Plots `curves` (indexes in the log's frames) of the log at `logPath` from `top` to
    /// `bottom` (file depth units). `parent` owns the window; it still opens on its own.
    PreviewWindow(std::string logPath, std::vector<int> curves, double top, double bottom,
                  QWidget* parent = nullptr);

    /// The depth at the top of the tracks now.
    double ViewTop() const { return viewTop_; }
    /// The depth at the bottom of the tracks now.
    double ViewBottom() const { return viewBottom_; }
    /// What is drawn now; its rows are the window's pixel rows.
    const plot::PlotData& Data() const { return data_; }
    /// Why nothing is drawn, when the log could not be read; empty otherwise.
    const QString& Problem() const { return problem_; }

    /// Moves the view down by `share` of its height (up when negative), within the range.
    void ScrollBy(double share);
    /// Shows `factor` times the depth span (below 1 zooms in), keeping the depth at `anchor`
    /// (share of the height from the top) in its place.
    void ZoomBy(double factor, double anchor = 0.5);
    /// Shows the whole range again.
    void ShowAll();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SetView(double top, double bottom);
    void Reload();
    plot::PageLayout Layout() const;

    std::string logPath_;
    std::vector<int> curves_;
    double top_;
    double bottom_;
    double minSpan_;
    double viewTop_;
    double viewBottom_;
    plot::PlotData data_;
    QString problem_;
    QTimer* reload_ = nullptr;
};

}  // namespace bw::ui
