#pragma once

#include <QAccessible>
#include <QObject>

namespace tk::qt {

// Makes every Widget answer assistive technology with an Accessible of its own;
// once per process and kind, however often it is called.
template <class Widget, class Accessible>
void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* widget = qobject_cast<Widget*>(object))
                return new Accessible(widget);
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

}  // namespace tk::qt
