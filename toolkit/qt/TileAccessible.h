#pragma once

#include <QAccessibleWidget>

namespace tk::qt {

class TileWidget;

// What assistive technology reads of a TileWidget, which paints its texts itself:
// one group named by its heading, described by its state, detail and progress.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(TileWidget* tile);

    QString text(QAccessible::Text kind) const override;

private:
    const TileWidget* tile() const;
};

}  // namespace tk::qt
