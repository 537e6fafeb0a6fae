#pragma once

#include <QRect>
#include <QStyledItemDelegate>

class QListWidget;

namespace bw::ui {

/// Draws the items of the curve lists: a fixed 13-pixel row, the check box where the style puts
/// it, and the name right after it, never elided. Curve names are at most four bytes, and the
/// lists are narrow, so the name keeps only a one-pixel margin.
class CurveItemDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    /// The fixed row height and the width the name takes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// Paints the row: background, check box, focus frame and the whole name.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    /// The rectangle the name of the item with `option` is drawn in.
    QRect TextRect(const QStyleOptionViewItem& option) const;
};

/// The height of a curve list's rows.
inline constexpr int kCurveItemHeight = 13;

/// Makes `list` a curve list: its delegate, no horizontal scroll bar and no elision.
void MakeCurveList(QListWidget* list);

/// The rectangle, in the viewport of `list`, that the name of row `row` is drawn in.
QRect CurveTextRect(const QListWidget& list, int row);

}  // namespace bw::ui
