#include "toolkit/qt/QtPlatform.h"

#include "toolkit/Form.h"
#include "toolkit/OpenDialog.h"
#include "toolkit/Application.h"
#include "toolkit/qt/EventSounds.h"
#include "toolkit/qt/QtWidgets.h"
#include "toolkit/qt/StopSignals.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>

#include <csignal>
#include <optional>

namespace tk {

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform() = default;

QWidget* QtPlatform::windowFor(Form& form)
{
    auto& window = windows_[&form];
    if (!window)
        window = std::make_unique<qt::FormWindow>(form);
    // Boxes and dialogs belong to the window built last until a message loop names its own.
    if (!mainWindow_)
        mainWindow_ = window.get();
    return window.get();
}

void QtPlatform::runMessageLoop(Form& mainForm)
{
    QWidget* window = windowFor(mainForm);
    mainWindow_ = window;
    // Closing the main window, the one window of its own, ends QApplication::exec.
    QApplication::setQuitOnLastWindowClosed(true);
    // The session ends, or the program is told to end: the form finishes what must
    // not be cut off. A program told to end leaves its loops (without asking its
    // windows to close, as quit() would: nobody is there to answer), and the end of
    // the loop has it finish.
    Application& application = mainForm.application();
    const QMetaObject::Connection ending =
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, window,
                         [&application, &mainForm](QSessionManager&) { application.sessionEnds(mainForm); });
    const QMetaObject::Connection quitting = QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, window, [&application, &mainForm] { application.sessionEnds(mainForm); });
    std::optional<qt::StopSignals> told;
    if (mainForm.OnSessionEnd)
        told.emplace([] { QCoreApplication::exit(0); });
    if (mainForm.sizing() && mainForm.sizing()->startMaximized)
        window->showMaximized();
    else
        window->show();
    QApplication::exec();
    QObject::disconnect(ending);
    QObject::disconnect(quitting);
    // Finished, the program ends as the signal ends a program: its status says so.
    if (told && told->heardSignal() != 0) {
        const int signal = told->heardSignal();
        told.reset();
        std::raise(signal);
    }
}

void QtPlatform::processMessages()
{
    // Posted events include the paint requests of controls changed since the last pass.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::optional<std::string> QtPlatform::runOpenDialog(const OpenDialog& openDialog)
{
    // No title and no folder of its own: the dialog's defaults apply.
    QFileDialog dialog(dialogParent());
    dialog.setObjectName(QString::fromStdString(openDialog.name()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(toQtNameFilters(openDialog.filter()));
    dialog.setDefaultSuffix(QString::fromStdString(openDialog.defaultExt()));
    if (!openDialog.fileName().empty())
        dialog.selectFile(QString::fromStdString(openDialog.fileName()));

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return QFileInfo(files.first()).absoluteFilePath().toStdString();
}

namespace {

// Socket errors separate their two lines with CR LF; a label wants a bare LF.
QString boxText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

}  // namespace

void QtPlatform::showErrorBox(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), boxText(text), QMessageBox::Ok,
                    dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtPlatform::askYesNo(const std::string& text, const std::string& caption, Answer byDefault)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), boxText(text),
                    QMessageBox::Yes | QMessageBox::No, dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(byDefault == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtPlatform::postToWindowThread(std::function<void()> work)
{
    // A functor queued to the application object runs in its thread's event loop.
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

void QtPlatform::closeMainWindow(Form& mainForm)
{
    auto found = windows_.find(&mainForm);
    if (found != windows_.end())
        found->second->closeApproved();
}

void QtPlatform::playSound(EventSound sound)
{
    if (!sounds_)
        sounds_ = std::make_unique<qt::EventSounds>();
    sounds_->play(sound);
}

QWidget* QtPlatform::dialogParent() const
{
    if (mainWindow_ && mainWindow_->isVisible())
        return mainWindow_;
    return nullptr;
}

QStringList toQtNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[i] + QLatin1String(" (") + patterns.trimmed() + QLatin1Char(')'));
    }
    return filters;
}

}  // namespace tk
