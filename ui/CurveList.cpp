#include "CurveList.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyle>

namespace bw::ui {
namespace {

// The gap between the check box and the name, and before a name without check box.
constexpr int kTextGap = 2;
constexpr int kTextMargin = 1;

QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

}  // namespace

QSize CurveItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QRect text = TextRect(opt);
    const int width = text.left() - opt.rect.left() + opt.fontMetrics.horizontalAdvance(opt.text);
    return {width, kCurveItemHeight};
}

QRect CurveItemDelegate::TextRect(const QStyleOptionViewItem& option) const {
    QRect text = option.rect;
    if (option.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) {
        // The check box stays where the style puts it, so that a click on it is the style's.
        const QRect check = StyleOf(option)->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                            &option, option.widget);
        text.setLeft(check.right() + 1 + kTextGap);
    } else {
        text.setLeft(option.rect.left() + kTextMargin);
    }
    return text;
}

void CurveItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const QRect textRect = TextRect(opt);
    QStyle* style = StyleOf(opt);

    // The style paints the background, the selection, the check box and the focus frame; the
    // name is painted here, since the style would elide it to the margins it keeps.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group =
        !opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
        : opt.state.testFlag(QStyle::State_Active) ? QPalette::Normal
                                                   : QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void MakeCurveList(QListWidget* list) {
    list->setItemDelegate(new CurveItemDelegate(list));
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
}

QRect CurveTextRect(const QListWidget& list, int row) {
    const QListWidgetItem* item = list.item(row);
    const auto* delegate = dynamic_cast<const CurveItemDelegate*>(list.itemDelegate());
    if (item == nullptr || delegate == nullptr) return {};
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.widget = &list;
    option.font = list.font();
    option.fontMetrics = QFontMetrics(list.font());
    option.rect = list.visualItemRect(item);
    // A list item draws a check box when it carries a check state, whatever its flags say.
    if (item->data(Qt::CheckStateRole).isValid()) {
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    }
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.decorationSize = QSize();
    return delegate->TextRect(option);
}

}  // namespace bw::ui
