/*
 * Runs the station window on Qt: a command line that yields a status ends the program with it, and
 * otherwise runStation gets the application, the still empty window pointer and a callback that
 * hands a form to windowFor.
 */
#include "options/ProgramArguments.h"
#include "stationwindow/RunStation.h"
#include "stationwindow/StationCommandLine.h"
#include "toolkit/Application.h"
#include "toolkit/qt/QtPlatform.h"

#include <QApplication>
#include <QFileInfo>

#include <iostream>
#include <memory>

int main(int argc, char* argv[])
{
    // Comes before QApplication is constructed, so answering needs no display.
    if (auto status = stationwindow::answerCommandLine(zenvar::programArguments(argc, argv), std::cout, std::cerr,
                                                       zenvar::HelpLayout::Terminal))
        return *status;
    QApplication qtApplication(argc, argv);
    // Declared before the platform, so that it outlives the widgets that point at it.
    std::unique_ptr<stationwindow::StationWindow> window;
    tk::QtPlatform platform;
    tk::Application application(platform,
                                QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
    stationwindow::runStation(application, window, [&platform](tk::Form& form) { platform.windowFor(form); });
    return 0;
}
