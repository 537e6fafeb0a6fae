/*
 * Shows a plot of chosen log curves in its own window, which can be scrolled and zoomed. The
 * constructor fixes the full depth range and reads the log once. Every later change of view goes
 * through SetView, which clamps the range and starts a single-shot timer. The timer's timeout runs
 * Reload, which reads plot data for the current view and the layout's row count. paintEvent only
 * draws what Reload left behind, or the error text. The wheel and the keys all come down to
 * SetView.
 */
#include "PreviewWindow.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "OpenLog.h"
#include "PlotFile.h"
#include "PlotPainter.h"

namespace bw::ui {
namespace {

// One arrow key moves a tenth of the view, a page key nine tenths: a page always keeps a
// strip of the last one in sight.
constexpr double kArrowStep = 0.1;
constexpr double kPageStep = 0.9;
// One zoom step halves the span, and its reciprocal doubles it. The wheel zooms by 0.5 to the
// power of its notches, so two notches in leave a quarter of the span.
constexpr double kZoomStep = 0.5;
// The closest zoom still shows this many frames, so there is always a line to see.
constexpr double kFewestFrames = 8.0;

}  // namespace

// The two depths are put in order here, so a reversed pair still gives top_ <= bottom_. minSpan_
// stays zero until Reload learns the sample interval.
PreviewWindow::PreviewWindow(std::string logPath, std::vector<int> curves, double top,
                             double bottom, QWidget* parent)
    : QWidget(parent, Qt::Window),
      logPath_(std::move(logPath)),
      curves_(std::move(curves)),
      top_(std::min(top, bottom)),
      bottom_(std::max(top, bottom)),
      minSpan_(0.0),
      viewTop_(top_),
      viewBottom_(bottom_),
      reload_(new QTimer(this)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("预览曲线 - ") +
                   QFileInfo(QFile::decodeName(QByteArray::fromStdString(logPath_))).fileName());
    const plot::PageSize page = plot::PageSizeFor(curves_.size());
    // The width follows the page the plot module lays out for this many curves, capped at 1200
    // pixels; the height is fixed.
    resize(static_cast<int>(std::min(page.width, 1200.0)), 760);
    // A burst of wheel steps or key repeats reads the log once, when the burst is over.
    reload_->setSingleShot(true);
    reload_->setInterval(0);
    connect(reload_, &QTimer::timeout, this, &PreviewWindow::Reload);
    // The first read is immediate rather than on the timer, so the window has data before it is
    // first shown.
    Reload();
}

plot::PageLayout PreviewWindow::Layout() const {
    return plot::LayoutPage(plot::OneTrackPerCurve(curves_.size()), width(), height(), true);
}

void PreviewWindow::Reload() {
    try {
        problem_.clear();
        // The log is opened anew on every reload, always in decimetre mode with a full stop as the
        // separator, whatever the main window uses.
        OpenResult opened = OpenLogFile(logPath_, UnitMode::Decimetre, '.');
        const float interval = opened.log.header.SampleInterval;
        // The closest zoom spans eight sample intervals, for example 8 x 0.125 = 1.0. An interval
        // that is not positive sets no limit.
        minSpan_ = interval > 0.0f ? kFewestFrames * interval : 0.0;
        data_ = plot::ReadPlotData(*opened.log.reader, opened.log.header, logPath_, viewTop_,
                                   viewBottom_, curves_, Layout().rows);
    } catch (const std::exception& e) {
        data_ = plot::PlotData{};
        problem_ = QString::fromUtf8(e.what());
    }
    update();
}

void PreviewWindow::SetView(double top, double bottom) {
    const double full = bottom_ - top_;
    // The lower bound is min(minSpan_, full), so std::clamp always gets bounds in order, and a
    // range shorter than the minimum can still be shown whole. A span of zero or NaN falls back to
    // the full range.
    double span = std::clamp(bottom - top, std::min(minSpan_, full), full);
    if (!(span > 0.0)) span = full;
    // For example, with a range of 1000 to 1100, a request for 1095 to 1115 keeps its span of 20,
    // but the top is clamped to 1080.
    top = std::clamp(top, top_, bottom_ - span);
    if (top == viewTop_ && top + span == viewBottom_) return;
    viewTop_ = top;
    viewBottom_ = top + span;
    // Reading waits for the timer, so several changes in one pass of the event loop cost a single
    // Reload.
    reload_->start();
}

void PreviewWindow::ScrollBy(double share) {
    const double span = viewBottom_ - viewTop_;
    SetView(viewTop_ + share * span, viewBottom_ + share * span);
}

void PreviewWindow::ZoomBy(double factor, double anchor) {
    const double span = viewBottom_ - viewTop_;
    // at is the depth under the anchor, and the new view puts it at the same share of the height.
    // For example, a view of 100 to 200 with anchor 0.25 and factor 0.5 gives at = 125 and a new
    // view of 112.5 to 162.5.
    const double at = viewTop_ + anchor * span;
    const double newSpan = span * factor;
    SetView(at - anchor * newSpan, at - anchor * newSpan + newSpan);
}

void PreviewWindow::ShowAll() {
    SetView(top_, bottom_);
}

void PreviewWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!problem_.isEmpty()) {
        painter.drawText(rect().adjusted(12, 12, -12, -12),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, problem_);
        return;
    }
    const std::string name =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(logPath_))).fileName().toStdString();
    plot::DrawPlot(painter, data_, Layout(), {name, plot::TodayText()});
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The rows follow the window's height, so every pixel row keeps its own extremes.
    if (Layout().rows != data_.rows) reload_->start();
}

void PreviewWindow::wheelEvent(QWheelEvent* event) {
    // A standard wheel notch is 120 eighths of a degree, and a fine wheel gives fractions of a
    // step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) return;
    if (event->modifiers() & Qt::ControlModifier) {
        const plot::PageLayout page = Layout();
        const auto& track = page.depthTrack;
        // When the pointer is above or below the depth track, the anchor is that edge of the
        // track.
        const double anchor =
            std::clamp((event->position().y() - track.y) / track.height, 0.0, 1.0);
        ZoomBy(std::pow(kZoomStep, steps), anchor);
    } else {
        // Turning the wheel away from the user gives positive steps and so scrolls up.
        ScrollBy(-steps * kArrowStep);
    }
    event->accept();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            ScrollBy(kArrowStep);
            break;
        case Qt::Key_Up:
            ScrollBy(-kArrowStep);
            break;
        case Qt::Key_PageDown:
            ScrollBy(kPageStep);
            break;
        case Qt::Key_PageUp:
            ScrollBy(-kPageStep);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomBy(kZoomStep);
            break;
        case Qt::Key_Minus:
            ZoomBy(1.0 / kZoomStep);
            break;
        case Qt::Key_Home:
            ShowAll();
            break;
        case Qt::Key_End: {
            // The current span is kept and moved to the bottom of the range.
            const double span = viewBottom_ - viewTop_;
            SetView(bottom_ - span, bottom_);
            break;
        }
        case Qt::Key_Escape:
            close();
            break;
        default:
            // Keys not handled here go to QWidget and are not accepted by this window.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace bw::ui
