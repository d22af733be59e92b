#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "toolkit/Application.h"
#include "toolkit/qt/QtPlatform.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

// AdapterPort, the adapter link, is a namespace-scope object (link/ComPort.cpp): it
// already exists, closed and with its defaults, when main starts, and nothing here
// ever destroys it.

int main(int argc, char* argv[])
{
    QApplication qtApplication(argc, argv);
    // On the heap: the window carries the 256 KiB image buffer. Declared before the
    // platform, so that it outlives the widgets that point at it.
    std::unique_ptr<TfUpdate> fUpdate;
    tk::QtPlatform platform;
    // The default error box is captioned with the executable's name without extension.
    tk::Application Application(platform,
                                QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());

    fUpdate = std::make_unique<TfUpdate>(Application);
    platform.windowFor(*fUpdate);
    Application.Run(*fUpdate);
    return 0;
}
