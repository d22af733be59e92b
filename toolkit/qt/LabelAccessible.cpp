/*
 * Answers accessibility queries straight from the label widget, storing no text of its own, so a
 * reader gets the current text. The constructor fixes the role, and interface_cast() is how Qt
 * finds the text interface beside the ordinary one.
 */
#include "toolkit/qt/LabelAccessible.h"

#include "toolkit/qt/AccessibleFactory.h"
#include "toolkit/qt/QtWidgets.h"

namespace tk::qt {

LabelAccessible::LabelAccessible(LabelWidget* label)
    : QAccessibleWidget(label, label->isStatusLine() ? QAccessible::StatusBar : QAccessible::StaticText) {}

LabelWidget* LabelAccessible::label() const
{
    // The cast holds because the constructor accepts nothing but a LabelWidget.
    return static_cast<LabelWidget*>(widget());
}

QString LabelAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return label()->text();
    return QAccessibleWidget::text(kind);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> LabelAccessible::relations(
    QAccessible::Relation match) const
{
    auto found = QAccessibleWidget::relations(match);
    // match is a set of flags, so the link is added only when asked for, after the relations Qt
    // found itself.
    if ((match & QAccessible::Labelled) && label()->namedWidget()) {
        if (QAccessibleInterface* named = QAccessible::queryAccessibleInterface(label()->namedWidget()))
            found.append({named, QAccessible::Labelled});
    }
    return found;
}

void* LabelAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the second base must come before the pointer turns into void*, since that base
    // may lie at another address than this.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LabelAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString LabelAccessible::text(int startOffset, int endOffset) const
{
    // endOffset is exclusive: 2 and 5 on "Ready" give "ady".
    return label()->text().mid(startOffset, endOffset - startOffset);
}

int LabelAccessible::characterCount() const
{
    return int(label()->text().size());
}

// Reports no formatting, over an empty range at offset.
QString LabelAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

}  // namespace tk::qt
