// Tiles drawn by the Qt binding: one accessible group per place, named by its place
// and described by its state, hardware address and progress; hidden, neither drawn
// nor read; painted in its look's colours, its symbol in a font that has it.
#include "QtBoardFixture.h"

#include "toolkit/qt/TileWidget.h"

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <string>

namespace {

const tk::TileLook kLooks[] = {tk::TileLook::Waiting, tk::TileLook::Updating, tk::TileLook::Done,
                               tk::TileLook::Failed,  tk::TileLook::Skipped,  tk::TileLook::Offline};

QColor toQColor(const tk::Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

class QtTile : public QtBoardFixture {
protected:
    tk::Tile& tile = board.tiles.front();

    tk::qt::TileWidget* widget() const { return window->findChild<tk::qt::TileWidget*>("tile1"); }
    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(widget()); }

    void SetUp() override { ASSERT_NE(widget(), nullptr) << "no widget drawn for the tile"; }

    void showActive()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

TEST_F(QtTile, ReadsAsOneGroupNamedByItsPlaceDescribedByItsStateAddressAndProgress)
{
    showActive();
    tile.setHeading("wlan2");
    tile.setState(tk::TileLook::Failed, "FAILED: checksum error");
    tile.setDetail("00:11:22:33:44:55   done 12   failed 1");
    tile.setProgress(47);
    QAccessibleInterface* read = accessible();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Grouping);
    EXPECT_EQ(read->text(QAccessible::Name), "wlan2");
    EXPECT_EQ(read->text(QAccessible::Description), "FAILED: checksum error; 00:11:22:33:44:55   done 12   failed 1; 47%");
    EXPECT_EQ(read->childCount(), 0) << "one object, not a label and a bar";
    EXPECT_EQ(widget()->focusPolicy(), Qt::NoFocus);

    tile.setState(tk::TileLook::Done, "DONE");
    tile.setProgress(100);
    EXPECT_EQ(accessible()->text(QAccessible::Description), "DONE; 00:11:22:33:44:55   done 12   failed 1; 100%");
}

TEST_F(QtTile, AHiddenTileIsNeitherDrawnNorReadAndComesBackWhenShown)
{
    showActive();
    tile.setVisible(false);
    EXPECT_FALSE(widget()->isVisible());
    EXPECT_TRUE(accessible()->state().invisible);
    tile.setVisible(true);
    EXPECT_TRUE(widget()->isVisible());
    EXPECT_FALSE(accessible()->state().invisible);
}

// What the tile paints: its frame in the look's text colour, its face in the look's
// background, the state line's ink in the text colour.
TEST_F(QtTile, PaintsEveryLookInItsColoursWithItsStateLineInTheTextColour)
{
    showActive();
    for (tk::TileLook look : kLooks) {
        SCOPED_TRACE(tk::tileSymbol(look));
        tile.setState(look, "DONE");
        const tk::TileColors colors = tk::tileColors(look);
        const QImage image = widget()->grab().toImage();
        const tk::TileParts parts = tk::tileParts(widget()->width(), widget()->height());
        EXPECT_EQ(image.pixelColor(0, 0), toQColor(colors.foreground));
        EXPECT_EQ(image.pixelColor(parts.frame + 1, parts.frame + 1), toQColor(colors.background));
        const tk::Bounds band = parts.state.bounds;
        int ink = 0;
        for (int y = band.top; y < band.top + band.height; ++y)
            for (int x = band.left; x < band.left + band.width; ++x)
                ink += image.pixelColor(x, y) == toQColor(colors.foreground);
        EXPECT_GT(ink, 100) << "no state line drawn";
    }
}

TEST_F(QtTile, EveryLooksSymbolIsInTheFontItIsDrawnIn)
{
    const QFont symbolFont = widget()->symbolFont();
    EXPECT_EQ(QFontInfo(symbolFont).family(), tk::qt::TileWidget::kSymbolFamily);
    const QFontMetrics metrics(symbolFont);
    for (tk::TileLook look : kLooks) {
        const QString symbol = QString::fromUtf8(tk::tileSymbol(look));
        for (const uint codePoint : symbol.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(codePoint)) << tk::tileSymbol(look);
    }
}

}  // namespace
