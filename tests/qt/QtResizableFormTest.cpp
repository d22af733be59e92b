// A form whose layout follows its window, drawn by the Qt binding: its controls
// follow the window as it is resized and maximised, no smaller than the form allows;
// the loader's window keeps its fixed layout; and a board of tiles at full HD reads
// large enough, with its picture kept among the build's test artifacts.
#include "QtBoardFixture.h"
#include "QtTestSupport.h"

#include "toolkit/qt/TileWidget.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <map>
#include <string>

namespace {

class QtResizableForm : public QtBoardFixture {
protected:
    // Every control's widget where the model puts it, in the model's font.
    void expectControlsWhereTheFormPutsThem() const
    {
        for (const tk::Control* control : board.controls()) {
            SCOPED_TRACE(control->name());
            const QWidget* shown = window->findChild<QWidget*>(QString::fromStdString(control->name()));
            ASSERT_NE(shown, nullptr);
            const tk::Bounds b = control->bounds();
            EXPECT_EQ(shown->geometry(), QRect(b.left, b.top, b.width, b.height));
            EXPECT_EQ(shown->font().pixelSize(), control->font().value_or(board.font()).pixelHeight);
        }
    }
};

TEST_F(QtResizableForm, ControlsFollowTheWindowNoSmallerThanTheFormAllows)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));

    const tk::Bounds statusBefore = board.status.bounds();
    window->resize(1500, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(board.clientWidth(), 1500);
    EXPECT_EQ(board.clientHeight(), 900);
    EXPECT_NE(board.status.bounds(), statusBefore);
    expectControlsWhereTheFormPutsThem();

    window->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(board.clientWidth(), 640);
    EXPECT_EQ(board.clientHeight(), 480);
    expectControlsWhereTheFormPutsThem();
}

TEST_F(QtResizableForm, AMaximisedWindowIsLaidOutForTheRoomItTakes)
{
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.maximized(); }));
    EXPECT_EQ(board.clientWidth(), window->width());
    EXPECT_EQ(board.clientHeight(), window->height());
    expectControlsWhereTheFormPutsThem();

    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !board.maximized(); }));
}

TEST_F(QtResizableForm, AFormThatAsksForItStartsMaximised)
{
    board.followWindowSize({640, 480, true});
    LoopWatchdog watchdog;
    bool shownMaximised = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window->isVisible())
            return;
        shownMaximised = board.maximized() && window->isMaximized();
        application.close(board);
    });
    poll.start(10);
    application.Run(board);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_TRUE(shownMaximised);
}

TEST_F(QtWindowFixture, TheLoadersControlsStayWhereTheyAreWhenItsWindowIsResized)
{
    showActive();
    std::map<QString, QRect> before;
    for (const QWidget* child : window->findChildren<QWidget*>())
        before[child->objectName()] = child->geometry();
    window->resize(900, 600);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->size(), QSize(900, 600));
    EXPECT_EQ(form->clientWidth(), 510);
    EXPECT_EQ(form->clientHeight(), 261);
    for (const QWidget* child : window->findChildren<QWidget*>())
        EXPECT_EQ(child->geometry(), before[child->objectName()]) << child->objectName().toStdString();
}

// The rows where ink of the text colour lies in the tile's state line.
int stateInkHeight(tk::qt::TileWidget* tile)
{
    const QImage image = tile->grab().toImage();
    const tk::Bounds band = tk::tileParts(tile->width(), tile->height()).state.bounds;
    const tk::Rgb text = tk::tileColors(tk::TileLook::Done).foreground;
    int first = -1, last = -1;
    for (int y = band.top; y < band.top + band.height; ++y) {
        for (int x = band.left; x < band.left + band.width; ++x) {
            if (image.pixelColor(x, y) == QColor(text.red, text.green, text.blue)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Sixteen places at the client size of a window maximised on a 1920 x 1080 screen,
// then four: the state line, in capitals, stands at least as tall as the capitals of
// a 28 pixel font, and taller with four.
TEST(QtTileBoard, SixteenPlacesAtFullHdReadAtLeast28PixelsHighAndFourLarger)
{
    const tk::TileLook looks[] = {tk::TileLook::Done,    tk::TileLook::Failed,  tk::TileLook::Updating,
                                  tk::TileLook::Waiting, tk::TileLook::Skipped, tk::TileLook::Offline};
    const char* words[] = {"DONE", "FAILED: checksum error", "updating 47 %", "waiting", "skipped", "no interface"};
    std::map<std::size_t, int> inkHeights;
    for (std::size_t places : {16u, 4u}) {
        SCOPED_TRACE(places);
        tk::QtPlatform platform;
        tk::Application application{platform, "tiles"};
        TileBoard board(application, places);
        for (std::size_t place = 0; place < places; ++place)
            board.tiles[place].setState(looks[place % std::size(looks)], words[place % std::size(looks)]);
        QWidget* window = platform.windowFor(board);
        window->resize(1920, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();

        auto* tile = window->findChild<tk::qt::TileWidget*>("tile1");
        ASSERT_NE(tile, nullptr);
        EXPECT_GE(tile->stateFont().pixelSize(), 28);
        QFont reference = tile->stateFont();
        reference.setPixelSize(28);
        inkHeights[places] = stateInkHeight(tile);
        EXPECT_GE(inkHeights[places], QFontMetrics(reference).capHeight());

        const QDir artifacts(QStringLiteral(QT_ARTIFACT_DIR));
        artifacts.mkpath(".");
        const QString picture = artifacts.filePath(QStringLiteral("tiles-%1-at-1920x1000.png").arg(places));
        EXPECT_TRUE(window->grab().save(picture)) << picture.toStdString();
    }
    EXPECT_GT(inkHeights[4], inkHeights[16]);
}

}  // namespace
