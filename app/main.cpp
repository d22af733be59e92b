#include "app/LoaderCommandLine.h"
#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "options/ProgramArguments.h"
#include "record/OperationRecorder.h"
#include "record/RecordFolder.h"
#include "toolkit/Application.h"
#include "toolkit/qt/QtPlatform.h"

#include <QApplication>
#include <QFileInfo>

#include <iostream>
#include <memory>

// The program's one link to the adapter. It exists, closed and with its defaults,
// before anything else, and lives until the process ends.
zenvar::TCOMPort AdapterPort;

int main(int argc, char* argv[])
{
    if (auto status = loader::answerCommandLine(zenvar::programArguments(argc, argv), std::cout, std::cerr,
                                                AdapterPort.InterfaceName, zenvar::HelpLayout::Terminal))
        return *status;
    QApplication qtApplication(argc, argv);
    // Every operation leaves a record for support, through the link the window is given.
    record::OperationRecorder recorder(AdapterPort, "zenvar-loader", record::defaultRecordFolder(),
                                       AdapterPort.InterfaceName);
    // Made once the application exists, but declared before the platform, so that it
    // outlives the widgets that point at it.
    std::unique_ptr<TfUpdate> fUpdate;
    tk::QtPlatform platform;
    // The default error box is captioned with the executable's name without extension.
    tk::Application Application(platform,
                                QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());

    fUpdate = std::make_unique<TfUpdate>(Application, recorder.link(), zenvar::sleepFor, &recorder,
                                         loader::interfaceHold(AdapterPort.InterfaceName));
    platform.windowFor(*fUpdate);
    Application.Run(*fUpdate);
    return 0;
}
