#include "stationwindow/RunStation.h"

#include "record/RecordFolder.h"
#include "stationwindow/NetworkPlaces.h"

namespace stationwindow {

void runStation(tk::Application& application, std::unique_ptr<StationWindow>& holder,
                const std::function<void(tk::Form&)>& buildWindow)
{
    NetworkPlaces places;
    holder = std::make_unique<StationWindow>(application, places, record::defaultRecordFolder());
    buildWindow(*holder);
    application.Run(*holder);
    // The line's threads use the places and post to the platform: they end first.
    holder->endLine();
}

}  // namespace stationwindow
