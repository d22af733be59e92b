// e2e-window-user: the loader's window as the program builds it (the Qt binding,
// TfUpdate, the message loop of tk::Application) with a scripted user at the keyboard.
// The end-to-end tests run it inside the PC side of a private network and read what
// it prints: what the status line showed, every box that came up, and the end state.
//
// Usage: e2e-window-user STEP...
//   type=TEXT    type TEXT into the control that has the keyboard focus
//   key=KEYS     press a key combination in Qt's notation: Alt+U, Tab, Space, Ctrl+A
//   focus=NAME   the control NAME must have the keyboard focus now
//   wait         wait until the Update or Firmware Version run that the keys started has ended
//
// Output, one observation a line, fields separated by tabs (tab, CR, LF and
// backslash inside a field are written \t, \r, \n and \\):
//   face    #rrggbb                              the window's neutral face colour
//   status  TEXT COLOUR                          the status line as painted, on every change
//   box     CAPTION TEXT ICON STATUS COLOUR #rrggbb   a modal box, with the status line as it stood
//   final   TEXT COLOUR #rrggbb                  the status line at the end
//   enabled NAME 0|1                             the inputs at the end
//   fault   MESSAGE                              a step could not be carried out
// COLOUR is the status line's colour name; #rrggbb the colour it painted.

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "record/OperationRecorder.h"
#include "record/RecordFolder.h"
#include "toolkit/Application.h"
#include "toolkit/qt/QtPlatform.h"
#include "toolkit/qt/QtWidgets.h"

#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kOperationLimitMs = 60000;

std::string field(const QString& text)
{
    std::string out;
    for (char c : text.toStdString()) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

void report(const std::vector<std::string>& fields)
{
    std::string line;
    for (const auto& f : fields)
        line += (line.empty() ? "" : "\t") + f;
    std::cout << line << std::endl;  // flushed: a crash still leaves what was seen
}

const char* colourName(tk::TColor colour)
{
    switch (colour) {
    case tk::clBtnFace: return "clBtnFace";
    case tk::clLime: return "clLime";
    case tk::clRed: return "clRed";
    }
    return "?";
}

// The window talks to 192.168.4.1 and to 255.255.255.255: only ever from inside a
// network namespace of its own, never from the one it was started from (nor, where
// it can be read, from the machine's).
bool insidePrivateNetwork()
{
    struct stat own {};
    if (::stat("/proc/self/ns/net", &own) != 0)
        return false;
    for (const std::string& other : {"/proc/" + std::to_string(::getppid()) + "/ns/net", std::string("/proc/1/ns/net")}) {
        struct stat outside {};
        if (::stat(other.c_str(), &outside) == 0 && own.st_ino == outside.st_ino && own.st_dev == outside.st_dev)
            return false;
    }
    return true;
}

class User : public QObject {
public:
    User(TfUpdate& form, QWidget* window) : window_(window)
    {
        status_ = window->findChild<tk::qt::LabelWidget*>("lbPrompt");
        if (status_ != nullptr)
            status_->installEventFilter(this);
        // Counts the operations that have ended; the handlers themselves stay the window's.
        for (tk::Button* button : {&form.btPGMLoad, &form.btVersion}) {
            button->OnClick = [this, handler = button->OnClick] {
                struct Ended {
                    int& count;
                    ~Ended() { ++count; }
                } ended{ended_};
                handler();
            };
        }
        boxWatch_.setInterval(20);
        QObject::connect(&boxWatch_, &QTimer::timeout, this, [this] { answerBox(); });
    }

    bool faulted() const { return faulted_; }

    void run(const std::vector<std::string>& steps)
    {
        if (status_ == nullptr)
            return fault("the window has no status line lbPrompt");
        if (!QTest::qWaitForWindowActive(window_))
            return fault("the window never became active");
        report({"face", pixel(window_, 2, 2)});
        boxWatch_.start();
        for (const auto& step : steps) {
            if (!perform(step))
                break;
        }
        boxWatch_.stop();
    }

    void reportEnd()
    {
        if (status_ != nullptr)
            report({"final", field(status_->text()), colourName(status_->color()), statusPixel()});
        for (const char* name : {"ePGMFileName", "btSelectPGMFile", "btPGMLoad", "btVersion", "eIPAddress",
                                 "cbBroadcast"}) {
            QWidget* control = window_->findChild<QWidget*>(name);
            report({"enabled", name, control != nullptr && control->isEnabled() ? "1" : "0"});
        }
    }

protected:
    // What the user saw: the status line at every paint that shows something new.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == status_ && event->type() == QEvent::Paint && !grabbing_) {
            const std::string text = field(status_->text());
            const std::string colour = colourName(status_->color());
            if (text != lastText_ || colour != lastColour_) {
                lastText_ = text;
                lastColour_ = colour;
                report({"status", text, colour});
            }
        }
        return false;
    }

private:
    bool perform(const std::string& step)
    {
        const auto equals = step.find('=');
        const std::string verb = step.substr(0, equals);
        const QString value = equals == std::string::npos ? QString() : QString::fromStdString(step.substr(equals + 1));
        if (verb == "type") {
            // No widget named: the keys go where the keyboard focus is, as typed keys do.
            QTest::keyClicks(static_cast<QWidget*>(nullptr), value);
        } else if (verb == "key") {
            const QKeySequence sequence(value);
            if (sequence.count() != 1) {
                fault("not one key combination: " + step);
                return false;
            }
            const QKeyCombination keys = sequence[0];
            QTest::keyClick(static_cast<QWidget*>(nullptr), keys.key(), keys.keyboardModifiers());
        } else if (verb == "focus") {
            QWidget* focus = QApplication::focusWidget();
            const QString name = focus != nullptr ? focus->objectName() : QStringLiteral("(nothing)");
            if (name != value) {
                fault("the keyboard focus is on " + name.toStdString() + ", not on " + value.toStdString());
                return false;
            }
        } else if (verb == "wait") {
            ++waits_;
            if (!QTest::qWaitFor([this] { return ended_ >= waits_; }, kOperationLimitMs)) {
                fault("the operation did not end");
                return false;
            }
            // The user has seen the outcome once the status line has been painted with it.
            if (!QTest::qWaitFor([this] { return lastText_ == field(status_->text()) &&
                                                 lastColour_ == colourName(status_->color()); })) {
                fault("the status line was not repainted after the operation");
                return false;
            }
        } else {
            fault("unknown step: " + step);
            return false;
        }
        return true;
    }

    // The box is answered as the user answers it: once it has the keyboard, Enter.
    void answerBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == answered_)
            return;
        if (!box->isActiveWindow()) {
            if (++boxTicks_ < 100)
                return;
            fault("the box never got the keyboard");
        }
        boxTicks_ = 0;
        answered_ = box;
        const char* icon = box->icon() == QMessageBox::Critical ? "critical" : "other";
        report({"box", field(box->windowTitle()), field(box->text()), icon, field(status_->text()),
              colourName(status_->color()), statusPixel()});
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        if (box->isVisible()) {
            fault("Enter did not close the box");
            box->done(QMessageBox::Ok);
        }
    }

    std::string statusPixel() { return pixel(status_, 2, status_->height() - 2); }

    // The colour that widget paints at (x, y): its own painting, drawn once more.
    std::string pixel(QWidget* widget, int x, int y)
    {
        grabbing_ = true;
        const QColor colour = widget->grab().toImage().pixelColor(x, y);
        grabbing_ = false;
        return colour.name().toStdString();
    }

    void fault(const std::string& message)
    {
        faulted_ = true;
        report({"fault", field(QString::fromStdString(message))});
    }

    QWidget* window_;
    tk::qt::LabelWidget* status_ = nullptr;
    QTimer boxWatch_;
    QMessageBox* answered_ = nullptr;
    int boxTicks_ = 0;
    int ended_ = 0;
    int waits_ = 0;
    bool grabbing_ = false;
    bool faulted_ = false;
    std::string lastText_;
    std::string lastColour_;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (!insidePrivateNetwork()) {
        std::cerr << "e2e-window-user: refusing to run outside a private network namespace\n";
        return 3;
    }
    const std::vector<std::string> steps(argv + 1, argv + argc);

    // As the program starts: the link with its defaults, then the application, the
    // records, then the window, which outlives the platform's widgets.
    zenvar::TCOMPort AdapterPort;
    QApplication qtApplication(argc, argv);
    record::OperationRecorder recorder(AdapterPort, "zenvar-loader", record::defaultRecordFolder(),
                                       AdapterPort.InterfaceName);
    std::unique_ptr<TfUpdate> fUpdate;
    tk::QtPlatform platform;
    tk::Application Application(platform, "zenvar-loader");
    fUpdate = std::make_unique<TfUpdate>(Application, recorder.link(), zenvar::sleepFor, &recorder);
    QWidget* window = platform.windowFor(*fUpdate);

    User user(*fUpdate, window);
    QTimer::singleShot(0, [&] {
        user.run(steps);
        user.reportEnd();
        window->close();
        if (window->isVisible())
            QCoreApplication::quit();
    });
    Application.Run(*fUpdate);
    return user.faulted() ? 1 : 0;
}
