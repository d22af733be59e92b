/*
 * Paints a tile from its own copy of the model's state and reports changed texts to assistive
 * technology. showTile replaces the copy and schedules a repaint; paintEvent then derives the
 * layout, colours and fonts afresh from that copy and the widget's present size, so a resize needs
 * no stored geometry updated. The text lines go through paintLine, which narrows and, if need be,
 * elides them.
 */
#include "toolkit/qt/TileWidget.h"

#include "toolkit/qt/AccessibleFactory.h"
#include "toolkit/qt/TileAccessible.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

namespace tk::qt {
namespace {

QColor toQColor(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QRect toQRect(const Bounds& bounds)
{
    return QRect(bounds.left, bounds.top, bounds.width, bounds.height);
}

}  // namespace

TileWidget::TileWidget(QWidget* parent) : QWidget(parent)
{
    installAccessibleFactory();
}

void TileWidget::showTile(const Tile& tile)
{
    TileShown next{QString::fromStdString(tile.heading()),
                   tile.look(),
                   QString::fromUtf8(tileSymbol(tile.look())),
                   QString::fromStdString(tile.words()),
                   QString::fromStdString(tile.detail()),
                   QString::fromStdString(tile.description()),
                   tile.progress()};
    // Compared before the move below, which empties next. The events go out after it, because a
    // reader may ask for the new text at once and TileAccessible takes it from shown_.
    const bool renamed = next.heading != shown_.heading;
    const bool redescribed = next.description != shown_.description;
    shown_ = std::move(next);
    update();
    // A reader that keeps what it read hears that it is out of date.
    if (renamed) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (redescribed) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QFont TileWidget::sized(const QFont& font, const TextBand& band, bool bold) const
{
    QFont result = font;
    result.setPixelSize(band.pixelHeight);
    result.setBold(bold);
    return result;
}

QFont TileWidget::headingFont() const
{
    return sized(font(), tileParts(width(), height()).heading, true);
}

QFont TileWidget::stateFont() const
{
    return sized(font(), tileParts(width(), height()).state, true);
}

QFont TileWidget::symbolFont() const
{
    // The symbol has a family of its own but the state band's height, so it matches the words
    // beside it.
    return sized(QFont(QString::fromLatin1(kSymbolFamily)), tileParts(width(), height()).state, true);
}

QFont TileWidget::detailFont() const
{
    return sized(font(), tileParts(width(), height()).detail, false);
}

void TileWidget::paintLine(QPainter& painter, const TextBand& band, const QFont& leadFont, const QString& lead,
                           const QFont& font, const QString& words) const
{
    // The lead's width includes one space in the words' font, which separates the two. An empty
    // lead takes no room at all, and its font is then never used.
    const int leadWidth =
        lead.isEmpty() ? 0 : QFontMetrics(leadFont).horizontalAdvance(lead) + QFontMetrics(font).horizontalAdvance(' ');
    auto atStretch = [&font](int stretch) {
        QFont narrowed = font;
        if (stretch != kNormalStretch)
            narrowed.setStretch(stretch);
        return narrowed;
    };
    // Only the words are measured at each stretch; the lead keeps its full width, which fitLine
    // gets as a fixed amount.
    const FittedLine fitted = fitLine(band.bounds.width, leadWidth, [&](int stretch) {
        return QFontMetrics(atStretch(stretch)).horizontalAdvance(words);
    });
    const QFont wordsFont = atStretch(fitted.stretch);
    const QRect area = toQRect(band.bounds);
    const int left = area.left() + fitted.left;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (!lead.isEmpty()) {
        painter.setFont(leadFont);
        painter.drawText(QRect(left, area.top(), leadWidth, area.height()), flags, lead);
    }
    painter.setFont(wordsFont);
    // The words start where the lead's width ends. Words still wider than wordsRoom after
    // narrowing are cut with an ellipsis at the right.
    painter.drawText(QRect(left + leadWidth, area.top(), fitted.wordsRoom, area.height()), flags,
                     QFontMetrics(wordsFont).elidedText(words, Qt::ElideRight, fitted.wordsRoom));
}

void TileWidget::paintEvent(QPaintEvent*)
{
    const TileParts parts = tileParts(width(), height());
    const TileColors colors = tileColors(shown_.look);
    const QColor background = toQColor(colors.background);
    const QColor foreground = toQColor(colors.foreground);

    QPainter painter(this);
    painter.fillRect(rect(), foreground);
    // The whole area was just filled with the foreground, so insetting the background leaves a
    // border parts.frame wide.
    painter.fillRect(rect().adjusted(parts.frame, parts.frame, -parts.frame, -parts.frame), background);
    painter.setPen(foreground);
    paintLine(painter, parts.heading, {}, {}, headingFont(), shown_.heading);
    paintLine(painter, parts.state, symbolFont(), shown_.symbol, stateFont(), shown_.words);
    paintLine(painter, parts.detail, {}, {}, detailFont(), shown_.detail);

    // The bar: a frame, filled from the left as far as the progress goes.
    const QRect bar = toQRect(parts.bar);
    // Half the tile's frame, but at least one pixel: a frame of 5 gives 2, and a frame of 1 gives
    // 1 instead of 0.
    const int line = std::max(1, parts.frame / 2);
    painter.fillRect(bar, foreground);
    const QRect track = bar.adjusted(line, line, -line, -line);
    painter.fillRect(track, background);
    // Multiplying before dividing keeps the integer arithmetic from dropping to 0 below 100
    // percent: a track 150 wide at 33 percent fills 4950 / 100 = 49 pixels.
    painter.fillRect(QRect(track.left(), track.top(), track.width() * shown_.progress / 100, track.height()),
                     foreground);
}

}  // namespace tk::qt
