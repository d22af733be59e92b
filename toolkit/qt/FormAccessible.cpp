/*
 * Narrows the window's accessible children to the controls that are not hidden, gathering the list
 * anew on each query so that it follows rows as they come and go.
 */
#include "toolkit/qt/FormAccessible.h"

#include "toolkit/qt/QtWidgets.h"

namespace tk::qt {

FormAccessible::FormAccessible(FormWindow* window) : QAccessibleWidget(window) {}

QList<QWidget*> FormAccessible::shownControls() const
{
    // Hidden by the model, not merely unseen because the window is.
    QList<QWidget*> shown;
    for (QObject* child : widget()->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Dialogs parented to the window are children too, but count as windows of their own.
        if (control && !control->isWindow() && !control->isHidden())
            shown.append(control);
    }
    return shown;
}

int FormAccessible::childCount() const
{
    return int(shownControls().size());
}

QAccessibleInterface* FormAccessible::child(int index) const
{
    const QList<QWidget*> shown = shownControls();
    // An index from an earlier count may be past the end by now.
    if (index < 0 || index >= shown.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(shown.at(index));
}

int FormAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr)
        return -1;
    // An object that is not a widget casts to null, which is not in the list and gives -1.
    return int(shownControls().indexOf(qobject_cast<QWidget*>(child->object())));
}

}  // namespace tk::qt
