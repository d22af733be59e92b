/*
 * Registers one factory with Qt that picks the accessible object for a label, a form window or a
 * tile by the widget's runtime type.
 */
#include "toolkit/qt/AccessibleFactory.h"

#include "toolkit/qt/FormAccessible.h"
#include "toolkit/qt/LabelAccessible.h"
#include "toolkit/qt/QtWidgets.h"
#include "toolkit/qt/TileAccessible.h"
#include "toolkit/qt/TileWidget.h"

namespace tk::qt {

void installAccessibleFactory()
{
    // The static's initialiser runs on the first call only, so repeated calls register nothing
    // more.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* label = qobject_cast<LabelWidget*>(object))
                return new LabelAccessible(label);
            if (auto* window = qobject_cast<FormWindow*>(object))
                return new FormAccessible(window);
            if (auto* tile = qobject_cast<TileWidget*>(object))
                return new TileAccessible(tile);
            // Null leaves the object to other factories and to Qt's own.
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

}  // namespace tk::qt
