#pragma once

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/Grid.h"
#include "toolkit/StatusLine.h"
#include "toolkit/Tile.h"
#include "toolkit/TileLayout.h"

#include <cstddef>
#include <deque>
#include <string>

// A form of tiles that follows its window, laid out as a line's window would lay out
// its places: a line of settings across the top, the tiles in the room between, the
// totals and a status line at the bottom, their fonts a little larger in a larger
// window. Each tile shows a place at work.
struct TileBoard : tk::Form {
    static constexpr int kMargin = 8;
    static constexpr int kSpacing = 8;
    static constexpr int kLineHeight = 28;

    TileBoard(tk::Application& application, std::size_t places, int width = 1024, int height = 700)
        : tk::Form(application, "Tiles", width, height, {"DejaVu Sans", 12}),
          settings("settings", {}, "Motor board, batch 0412   Firmware: MC-10.00.FE.ZNVF   3f2a9c41d07b"),
          totals("totals", {}, "Updated: 12   Failed: 1   Skipped: 0"),
          status(application, "status", {})
    {
        declare(settings);
        for (std::size_t place = 0; place < places; ++place) {
            tk::Tile& tile = tiles.emplace_back("tile" + std::to_string(place + 1), tk::Bounds{});
            tile.setHeading("wlan" + std::to_string(place + 1));
            tile.setState(tk::TileLook::Updating, "updating 47 %");
            tile.setDetail("00:11:22:33:44:" + std::to_string(10 + place) + "   done 12   failed 1");
            tile.setProgress(47);
            declare(tile);
        }
        declare(totals);
        declare(status);
        followWindowSize({640, 480, false});
        OnResize = [this] { layOut(); };
        layOut();
    }

    void layOut()
    {
        tk::Grid grid({tk::weighted()},
                      {tk::fixed(kLineHeight), tk::weighted(), tk::fixed(kLineHeight), tk::fixed(kLineHeight)},
                      kMargin, kSpacing);
        grid.fit({0, 0, clientWidth(), clientHeight()});
        settings.setBounds(grid.cell(0, 0));
        const auto places = tk::arrangeTiles(tiles.size(), grid.cell(0, 1), kSpacing);
        for (std::size_t place = 0; place < tiles.size(); ++place)
            tiles[place].setBounds(places[place]);
        totals.setBounds(grid.cell(0, 2));
        status.setBounds(grid.cell(0, 3));
        const tk::FontDescription lines{font().family, tk::scaledPixelHeight(clientHeight(), 1.0 / 60, 12, 20)};
        for (tk::Control* control : std::initializer_list<tk::Control*>{&settings, &totals, &status})
            control->setFont(lines);
    }

    tk::Label settings;
    std::deque<tk::Tile> tiles;
    tk::Label totals;
    tk::StatusLine status;
};
