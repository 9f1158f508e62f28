#include "data/widgets/DBGridHeader.h"

#include <QIcon>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QStyleOptionHeaderV2>

DBGridHeader::DBGridHeader(const QHeaderView &made, QWidget *parent) : QHeaderView(made.orientation(), parent)
{
    setSectionsClickable(made.sectionsClickable());
    setHighlightSections(made.highlightSections());
    setDefaultAlignment(made.defaultAlignment());
}

QSize DBGridHeader::sizeHint() const
{
    // Qt's header keeps its hint until the sections or titles change.
    const QScopedValueRollback sizing(m_sizing, true);
    return QHeaderView::sizeHint();
}

QSize DBGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel *titles = model();
    if (!m_sizing || !titles)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // As Qt's header measures a section, in the title's own font.
    ensurePolished();
    const Qt::Orientation way = orientation();
    if (const QVariant hint = titles->headerData(logicalIndex, way, Qt::SizeHintRole); hint.isValid())
        return hint.toSize();
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    option.section = logicalIndex;
    const QVariant font = titles->headerData(logicalIndex, way, Qt::FontRole);
    option.fontMetrics = QFontMetrics(font.canConvert<QFont>() ? font.value<QFont>() : this->font());
    option.text = titles->headerData(logicalIndex, way, Qt::DisplayRole).toString();
    const QVariant decoration = titles->headerData(logicalIndex, way, Qt::DecorationRole);
    option.icon = decoration.value<QIcon>();
    if (option.icon.isNull())
        option.icon = QIcon(decoration.value<QPixmap>());
    if (isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}
