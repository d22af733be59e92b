#include "options/ProgramArguments.h"
#include "record/RecordFolder.h"
#include "stationwindow/NetworkPlaces.h"
#include "stationwindow/StationCommandLine.h"
#include "stationwindow/StationWindow.h"
#include "toolkit/Application.h"
#include "toolkit/qt/QtPlatform.h"

#include <QApplication>
#include <QFileInfo>

#include <iostream>
#include <memory>

int main(int argc, char* argv[])
{
    if (auto status = stationwindow::answerCommandLine(zenvar::programArguments(argc, argv), std::cout, std::cerr,
                                                       zenvar::HelpLayout::Terminal))
        return *status;
    QApplication qtApplication(argc, argv);
    // Declared before the platform, so that it outlives the widgets that point at it.
    std::unique_ptr<stationwindow::StationWindow> window;
    tk::QtPlatform platform;
    tk::Application application(platform,
                                QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
    stationwindow::NetworkPlaces places([&window](const std::string& reason) { window->recordsNotKept(reason); });

    window = std::make_unique<stationwindow::StationWindow>(application, places, record::defaultRecordFolder());
    platform.windowFor(*window);
    application.Run(*window);
    // The line's threads post to the platform: they end before it does.
    window->endLine();
    return 0;
}
