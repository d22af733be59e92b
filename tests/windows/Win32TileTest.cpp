// The Win32 binding's forms that follow their window and its tiles, in-process under
// Wine on a virtual full HD display: controls that follow the window as it is
// resized and maximised, no smaller than the form allows; the loader's window kept
// as it is; a tile read through MSAA as one grouping named by its place, described
// by the rest and announced when that changes; its colours and its symbols' fonts;
// and a board of tiles maximised on the screen, large enough to read.

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "support/TileBoard.h"
#include "toolkit/Application.h"
#include "toolkit/win32/GdiText.h"
#include "toolkit/win32/TileWindow.h"
#include "toolkit/win32/WideText.h"
#include "toolkit/win32/Win32Platform.h"
#include "ReadAloud.h"
#include "WindowProbe.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The looks that the colour and symbol tests walk through; a look left out of this list is covered
// by neither.
const tk::TileLook kLooks[] = {tk::TileLook::Waiting, tk::TileLook::Updating, tk::TileLook::Done,
                               tk::TileLook::Failed,  tk::TileLook::Skipped,  tk::TileLook::Offline};

// The form outlives the platform, whose windows point at it, as in the program entry.
struct BoardWindow : WindowTest {
    // Declared ahead of platform and application but filled last, by board's initialiser, since
    // the form's constructor needs application. Members go in reverse order, so the form is
    // destroyed after both; moving this line down would break that.
    std::unique_ptr<TileBoard> owned;
    tk::Win32Platform platform;
    tk::Application application{platform, "tiles"};
    TileBoard& board = *(owned = std::make_unique<TileBoard>(application, 4));
    HWND window = platform.windowFor(board);

    // Finds the child window by the form's idea of where it is. Where no child covers that point
    // the answer is window itself, which is why callers compare against it.
    HWND of(const tk::Control& control) const { return controlAt(window, control.bounds()); }

    // Sets the window's client area to width x height.
    void resizeClientTo(int width, int height) const
    {
        // AdjustWindowRectEx grows this client rectangle outwards by the borders and title bar of
        // the window's style, so left and top can turn negative and the outer size has to be taken
        // as right - left and bottom - top.
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(window, GWL_STYLE)), FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void expectControlsWhereTheFormPutsThem() const
    {
        for (const tk::Control* control : board.controls()) {
            SCOPED_TRACE(control->name());
            const HWND child = of(*control);
            ASSERT_NE(child, window);
            // The lookup only proves that some child covers the control's top-left pixel;
            // comparing all four measures also catches a child that starts elsewhere or has the
            // wrong size.
            const RECT rect = clientRect(window, child);
            const tk::Bounds bounds = control->bounds();
            EXPECT_EQ(rect.left, bounds.left);
            EXPECT_EQ(rect.top, bounds.top);
            EXPECT_EQ(rect.right - rect.left, bounds.width);
            EXPECT_EQ(rect.bottom - rect.top, bounds.height);
            // A negative lfHeight asks GDI for a character height in pixels, so a pixelHeight of
            // 20 must come back as -20. A control with no font of its own is held to the form's.
            LOGFONTW font{};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), sizeof font, &font);
            EXPECT_EQ(font.lfHeight, -control->font().value_or(board.font()).pixelHeight);
        }
    }
};

TEST_F(BoardWindow, ControlsFollowTheWindowNoSmallerThanTheFormAllows)
{
    ShowWindow(window, SW_SHOWNORMAL);
    resizeClientTo(1500, 900);
    EXPECT_EQ(board.clientWidth(), 1500);
    EXPECT_EQ(board.clientHeight(), 900);
    EXPECT_FALSE(board.maximized());
    expectControlsWhereTheFormPutsThem();

    // Asks for less than the minimum both ways: the board must report 640 x 480, not 300 x 200,
    // and its controls must sit where that larger layout puts them.
    resizeClientTo(300, 200);
    EXPECT_EQ(board.clientWidth(), 640);
    EXPECT_EQ(board.clientHeight(), 480);
    expectControlsWhereTheFormPutsThem();
}

TEST_F(BoardWindow, AMaximisedWindowIsLaidOutForTheRoomItTakes)
{
    ShowWindow(window, SW_SHOWMAXIMIZED);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_TRUE(board.maximized());
    EXPECT_EQ(board.clientWidth(), client.right);
    EXPECT_EQ(board.clientHeight(), client.bottom);
    // Without this floor the test would also pass if form and window merely agreed on a small
    // size.
    EXPECT_GT(client.right, 1024);
    expectControlsWhereTheFormPutsThem();

    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(board.maximized());
}

TEST_F(BoardWindow, AFormThatAsksForItStartsMaximised)
{
    board.followWindowSize({640, 480, true});
    bool shownMaximised = false;
    // The maximised state is noted from inside the resize handler because the window is already
    // closed when Run returns. The "or" latches it, so a later resize during closing cannot clear
    // it.
    board.OnResize = [&] {
        board.layOut();
        shownMaximised = shownMaximised || (board.maximized() && IsZoomed(window));
    };
    // Posted before the loop starts, so it waits in the queue until Run dispatches messages, and
    // then ends the loop.
    PostMessageW(window, WM_CLOSE, 0, 0);
    application.Run(board);  // returns once closed, or the test hangs and ctest's time-out fails it
    EXPECT_TRUE(shownMaximised);
}

TEST_F(BoardWindow, AMinimisedWindowKeepsItsLayout)
{
    ShowWindow(window, SW_SHOWNORMAL);
    const int width = board.clientWidth(), height = board.clientHeight();
    const tk::Bounds status = board.status.bounds();
    // Windows reports a client area of 0 x 0 when it minimises a window; a form that followed that
    // would lose its layout, so size and status bounds must stay as they were.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(board.clientWidth(), width);
    EXPECT_EQ(board.clientHeight(), height);
    EXPECT_EQ(board.status.bounds(), status);
    ShowWindow(window, SW_RESTORE);
    expectControlsWhereTheFormPutsThem();
}

struct LoaderWindow : WindowTest {
    // Stands ahead of owned so that the port still exists while the form that was given it is
    // being destroyed.
    zenvar::TCOMPort link;  // never opened
    std::unique_ptr<TfUpdate> owned;
    tk::Win32Platform platform;
    tk::Application application{platform, "zenvar-loader"};
    TfUpdate& form = *(owned = std::make_unique<TfUpdate>(application, link));
    HWND window = platform.windowFor(form);
};

TEST_F(LoaderWindow, ItsControlsStayWhereTheyAreWhenItsWindowIsResizedOrMaximised)
{
    // Taken before the window is first shown, so that showing it counts among the changes the
    // controls must survive.
    std::map<const tk::Control*, RECT> before;
    for (const tk::Control* control : form.controls())
        before[control] = clientRect(window, controlAt(window, control->bounds()));
    for (const int show : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}) {
        ShowWindow(window, show);
        // 900 x 700 is the outer size, well above the form's 510 x 261, so controls that followed
        // the window would move or grow here.
        SetWindowPos(window, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(form.clientWidth(), 510);
        EXPECT_EQ(form.clientHeight(), 261);
        for (const auto& [control, rect] : before) {
            SCOPED_TRACE(control->name());
            const RECT now = clientRect(window, controlAt(window, control->bounds()));
            EXPECT_TRUE(EqualRect(&now, &rect));
        }
    }
}

// ---- A tile ----

struct TileWindow : BoardWindow {
    tk::Tile& tile = board.tiles.front();
    // Looked up once, from the tile's bounds at construction; the base's window is already set
    // because base members are initialised first.
    HWND tileWindow = of(tile);
};

TEST_F(TileWindow, ScreenReadersReadItAsOneGroupingNamedByItsPlaceDescribedByTheRest)
{
    tile.setHeading("wlan2");
    tile.setState(tk::TileLook::Failed, "FAILED: checksum error");
    tile.setDetail("00:11:22:33:44:55   done 12   failed 1");
    tile.setProgress(47);
    EXPECT_EQ(readAloud(tileWindow), (Heard{ROLE_SYSTEM_GROUPING, L"wlan2", L""}));
    // State, detail and progress are joined in that order by "; ", with the progress as a
    // percentage; the heading is left out since it is the name.
    EXPECT_EQ(accessibleDescription(tileWindow), L"FAILED: checksum error; 00:11:22:33:44:55   done 12   failed 1; 47%");
    EXPECT_FALSE(GetWindowLongW(tileWindow, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetWindow(tileWindow, GW_CHILD), nullptr) << "one object, not a label and a bar";

    tile.setState(tk::TileLook::Done, "DONE");
    tile.setProgress(100);
    EXPECT_EQ(accessibleDescription(tileWindow), L"DONE; 00:11:22:33:44:55   done 12   failed 1; 100%");
}

TEST_F(TileWindow, AHiddenTileIsNeitherDrawnNorReadAndComesBackWhenShown)
{
    // IsWindowVisible is false for a child of a hidden parent, so the form has to be shown before
    // the tile's own visibility can be told.
    ShowWindow(window, SW_SHOWNORMAL);
    tile.setVisible(false);
    EXPECT_FALSE(IsWindowVisible(tileWindow));
    EXPECT_TRUE(accessibleState(tileWindow) & STATE_SYSTEM_INVISIBLE);
    tile.setVisible(true);
    EXPECT_TRUE(IsWindowVisible(tileWindow));
    EXPECT_FALSE(accessibleState(tileWindow) & STATE_SYSTEM_INVISIBLE);
}

// What a screen reader that keeps what it read is told: the tile's name or its
// description changed, once for each real change.
std::vector<DWORD>* heardChanges = nullptr;

// A WinEvent callback gets no user pointer, so it reaches the test's vector through heardChanges
// and drops events while that is null. The window is not compared, so the test's exact list also
// rules out announcements by other controls of this process.
void CALLBACK changeHeard(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD)
{
    if (heardChanges != nullptr && object == OBJID_CLIENT && child == CHILDID_SELF)
        heardChanges->push_back(event);
}

TEST_F(TileWindow, ScreenReadersAreToldOfEachNewNameAndDescription)
{
    std::vector<DWORD> heard;
    heardChanges = &heard;
    // The two event numbers are adjacent, so the range holds just them. Out-of-context events
    // arrive through this thread's message queue, hence processMessages after each step below.
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                                               changeHeard, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    tile.setHeading("wlan9");
    platform.processMessages();
    tile.setState(tk::TileLook::Updating, "updating 3 %");
    platform.processMessages();
    // Four calls, three events: the heading changes the name, the first setState the description,
    // this repeat nothing, and the progress the description again.
    tile.setState(tk::TileLook::Updating, "updating 3 %");  // no change
    tile.setProgress(3);
    platform.processMessages();
    UnhookWinEvent(hook);
    // heard is local to the test, so the pointer must not outlive it.
    heardChanges = nullptr;
    EXPECT_EQ(heard, (std::vector<DWORD>{EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE,
                                         EVENT_OBJECT_DESCRIPTIONCHANGE}));
}

COLORREF toColorRef(const tk::Rgb& rgb)
{
    return RGB(rgb.red, rgb.green, rgb.blue);
}

TEST_F(TileWindow, PaintsEveryLookInItsColoursWithItsStateLineInTheTextColour)
{
    for (tk::TileLook look : kLooks) {
        SCOPED_TRACE(tk::tileSymbol(look));
        tile.setState(look, "DONE");
        const tk::TileColors colors = tk::tileColors(look);
        const Picture picture = paintOf(tileWindow);
        const tk::TileParts parts = tk::tileParts(picture.width, picture.height);
        // The corner pixel belongs to the frame, drawn in the text colour; one pixel inside the
        // frame's thickness the background begins.
        EXPECT_EQ(picture.at(0, 0), toColorRef(colors.foreground));
        EXPECT_EQ(picture.at(parts.frame + 1, parts.frame + 1), toColorRef(colors.background));
        const tk::Bounds band = parts.state.bounds;
        // Counts exact matches only, so edge pixels blended by font smoothing do not add to the
        // ink.
        int ink = 0;
        for (int y = band.top; y < band.top + band.height; ++y)
            for (int x = band.left; x < band.left + band.width; ++x)
                ink += picture.at(x, y) == toColorRef(colors.foreground);
        EXPECT_GT(ink, 100) << "no state line drawn";
    }
}

TEST(TileSymbols, EveryLooksSymbolIsInAFontTheTileDrawsItIn)
{
    const HDC screen = GetDC(nullptr);
    for (tk::TileLook look : kLooks) {
        const std::wstring symbol = tk::win32::toWide(tk::tileSymbol(look));
        EXPECT_NE(tk::win32::symbolFamilyFor(screen, symbol), L"") << tk::tileSymbol(look);
    }
    ReleaseDC(nullptr, screen);
}

// ---- A board maximised on a full HD screen ----

// The rows in which a tile's state line has ink of the text colour.
int stateInkHeight(HWND tileWindow, tk::TileLook look)
{
    const Picture picture = paintOf(tileWindow);
    const tk::Bounds band = tk::tileParts(picture.width, picture.height).state.bounds;
    const COLORREF text = toColorRef(tk::tileColors(look).foreground);
    // -1 means no ink yet, and a band without any gives 0. With ink first in row 100 and last in
    // row 131 the result is 131 - 100 + 1 = 32.
    int first = -1, last = -1;
    for (int y = band.top; y < band.top + band.height; ++y) {
        for (int x = band.left; x < band.left + band.width; ++x) {
            if (picture.at(x, y) == text) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The height of the capitals of a 28 pixel bold font of family: its "H"'s ink.
int capitalsOf28PixelFont(const std::wstring& family)
{
    const HDC screen = GetDC(nullptr);
    const HFONT font = tk::win32::makeFont(family, 28, true);
    const HGDIOBJ previous = SelectObject(screen, font);
    GLYPHMETRICS metrics{};
    // Each FIXED is {fraction, whole}, so {0, 1} is 1.0 and the glyph is measured unscaled.
    // GGO_METRICS fills only metrics and needs no buffer.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const DWORD got = GetGlyphOutlineW(screen, L'H', GGO_METRICS, &metrics, 0, nullptr, &identity);
    // The font must be out of the device context before it is deleted.
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return got == GDI_ERROR ? 0 : int(metrics.gmBlackBoxY);
}

TEST(TileBoardOnFullHd, SixteenPlacesMaximisedReadAtLeast28PixelsHighAndFourLarger)
{
    std::map<std::size_t, int> inkHeights;
    for (std::size_t places : {16u, 4u}) {
        SCOPED_TRACE(places);
        std::unique_ptr<TileBoard> owned;
        tk::Win32Platform platform;
        tk::Application application{platform, "tiles"};
        TileBoard& board = *(owned = std::make_unique<TileBoard>(application, places));
        // "DONE" is all capitals with nothing below the baseline, so its ink height can be
        // compared with that of an "H".
        for (tk::Tile& tile : board.tiles)
            tile.setState(tk::TileLook::Done, "DONE");
        const HWND window = platform.windowFor(board);
        ShowWindow(window, SW_SHOWMAXIMIZED);
        // A full HD screen is 1920 x 1080; these floors leave room for the title bar and stop the
        // test early on a smaller display.
        ASSERT_GE(board.clientWidth(), 1900);
        ASSERT_GE(board.clientHeight(), 1000);
        const HWND tile = controlAt(window, board.tiles.front().bounds());
        inkHeights[places] = stateInkHeight(tile, tk::TileLook::Done);
        const int capitals = capitalsOf28PixelFont(tk::win32::toWide(board.font().family));
        ASSERT_GT(capitals, 0);
        // Capitals are shorter than their font's nominal height, so the ink is held to the
        // capitals of a 28 pixel font, not to 28 itself.
        EXPECT_GE(inkHeights[places], capitals);
        DestroyWindow(window);
        // Emptied by hand since this test has no WindowTest fixture: a quit message left by the
        // 16-tile window would still be queued in the 4-tile pass.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    EXPECT_GT(inkHeights[4], inkHeights[16]);
}

}  // namespace
