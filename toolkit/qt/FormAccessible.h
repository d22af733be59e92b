#pragma once

#include <QAccessibleWidget>
#include <QList>

class QWidget;

namespace tk::qt {

class FormWindow;

// What assistive technology reads of a FormWindow: the window as Qt reads a plain
// widget, whose children are only the controls that show. The slots of a window
// whose rows come and go are hidden while unused; a screen reader that walks the
// tree would otherwise meet each of them, unnamed.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWindow* window);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QList<QWidget*> shownControls() const;
};

}  // namespace tk::qt
