/*
 * Answers name and description queries from the copy the tile widget holds at that moment, and
 * leaves other texts to Qt.
 */
#include "toolkit/qt/TileAccessible.h"

#include "toolkit/qt/TileWidget.h"

namespace tk::qt {

TileAccessible::TileAccessible(TileWidget* tile) : QAccessibleWidget(tile, QAccessible::Grouping) {}

const TileWidget* TileAccessible::tile() const
{
    // The constructor accepts only a TileWidget, so the cast holds.
    return static_cast<const TileWidget*>(widget());
}

QString TileAccessible::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name: return tile()->shown().heading;
    case QAccessible::Description: return tile()->shown().description;
    default: return QAccessibleWidget::text(kind);
    }
}

}  // namespace tk::qt
