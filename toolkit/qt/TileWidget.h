#pragma once

#include "toolkit/Tile.h"
#include "toolkit/TileLayout.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QPaintEvent;
class QPainter;

namespace tk::qt {

// What a tile shows, copied from the model on every change: the widget paints it
// and TileAccessible reads it without reaching into a model that may be gone.
struct TileShown {
    QString heading;
    TileLook look = TileLook::Waiting;
    QString symbol;
    QString words;
    QString detail;
    QString description;
    int progress = 0;
};

// A tile paints itself at the sizes tileParts gives, its symbol in kSymbolFamily,
// which has every look's symbol, and reads as one object (TileAccessible).
class TileWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSymbolFamily = "DejaVu Sans";

    explicit TileWidget(QWidget* parent);

    const TileShown& shown() const { return shown_; }
    // Repaints, and tells assistive technology of a new name or description.
    void showTile(const Tile& tile);

    // The fonts of the heading, the state line's words, its symbol and the detail
    // line at the widget's present size, before any narrowing.
    QFont headingFont() const;
    QFont stateFont() const;
    QFont symbolFont() const;
    QFont detailFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont sized(const QFont& font, const TextBand& band, bool bold) const;
    void paintLine(QPainter& painter, const TextBand& band, const QFont& leadFont, const QString& lead,
                   const QFont& font, const QString& words) const;

    TileShown shown_;
};

}  // namespace tk::qt
