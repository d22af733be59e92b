#pragma once

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "toolkit/Application.h"
#include "toolkit/qt/QtPlatform.h"
#include "toolkit/qt/QtWidgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The program's main window drawn by the Qt binding. Tests that press a button put
// their own handler in place of the real one, or point the link at 127.0.0.1, so no
// test reaches the network.
class QtWindowFixture : public ::testing::Test {
protected:
    zenvar::TCOMPort link;
    tk::QtPlatform platform;
    tk::Application application{platform, "zenvar-loader"};
    std::unique_ptr<TfUpdate> form = std::make_unique<TfUpdate>(application, link);
    QWidget* window = platform.windowFor(*form);

    template <class W>
    W* widget(const std::string& name) const
    {
        return window->findChild<W*>(QString::fromStdString(name));
    }
    QLineEdit* pathBox() const { return widget<QLineEdit>("ePGMFileName"); }
    QPushButton* pushButton(const std::string& name) const { return widget<QPushButton>(name); }
    tk::qt::LabelWidget* statusLine() const { return widget<tk::qt::LabelWidget>("lbPrompt"); }

    // Shows the window and waits until it has the keyboard.
    void showActive();
};

// The window system's close request (the title bar's close box).
void requestCloseFromWindowSystem(QWidget* window);

// Ends a message loop that a test runs, should the window fail to close it.
struct LoopWatchdog {
    LoopWatchdog();

    QTimer timer;
    bool fired = false;
};

// Answers the next modal window (dialog or message box) from inside its own event
// loop: polls until one is up, then hands it to answer, which must close it.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer);
    bool answered() const { return answered_; }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    bool answered_ = false;
};
