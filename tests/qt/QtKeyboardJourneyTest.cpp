// The whole journey with the keyboard alone: the real window, its real handlers and
// the simulated adapter on 127.0.0.1. Tab and Shift+Tab reach every control, each
// Alt+letter presses its button, Space and Return press the focused button, and
// Escape and Return close an error box.
#include "QtTestSupport.h"

#include "sim/SimAdapter.h"
#include "support/TestSupport.h"
#include "update/Messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace {

constexpr int kOperationDeadlineMs = 10000;
const std::string kVersionQuery = "AT+MCUFIRMWARE?\r\n";

class QtKeyboardJourney : public QtWindowFixture {
protected:
    void SetUp() override
    {
        link.Port = adapter.port();
        writeFile(folder.file("IMAGE.ZNVF"), makeImage(4095));
        // Counts the runs of the real handlers, after they return.
        for (tk::Button* button : {&form->btVersion, &form->btPGMLoad}) {
            button->OnClick = [this, button, run = button->OnClick] {
                run();
                ++finished[button];
            };
        }
    }

    std::string focused() const
    {
        QWidget* widget = QApplication::focusWidget();
        return widget != nullptr ? widget->objectName().toStdString() : "(nothing)";
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(QApplication::focusWidget(), nullptr) << "nothing has the keyboard";
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    void type(const std::string& text)
    {
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(text));
    }
    // Presses Tab (or Shift+Tab) once and expects the focus on name.
    void tabTo(const std::string& name, bool backwards = false)
    {
        press(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(focused(), name) << "after " << (backwards ? "Shift+Tab" : "Tab");
    }
    // After a box or dialog a window manager gives the keyboard back to the window;
    // offscreen there is none, so the test does its part.
    void regainKeyboard()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Presses Tab until the focus is on name, as a user does who finds the focus
    // elsewhere (an operation disables the button that had it).
    void tabRoundTo(const std::string& name)
    {
        for (int tabs = 0; tabs < 7 && focused() != name; ++tabs)
            press(Qt::Key_Tab);
        ASSERT_EQ(focused(), name) << "Tab never reached it";
    }
    // Starts an operation from the keyboard and waits until its handler has returned.
    // Refuses to press anything unless the window talks to the simulated adapter only.
    void operate(tk::Button& button, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_EQ(form->eIPAddress.text(), "127.0.0.1");
        ASSERT_FALSE(form->cbBroadcast.checked());
        const int before = finished[&button];
        press(key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished[&button] > before; }, kOperationDeadlineMs))
            << button.name() << " did not run";
        EXPECT_EQ(finished[&button], before + 1) << button.name() << " ran more than once";
    }
    std::size_t versionQueries() const
    {
        const auto received = adapter.received();
        return std::count_if(received.begin(), received.end(),
                             [](const sim::ReceivedDatagram& datagram) { return datagram.bytes == kVersionQuery; });
    }

    sim::SimAdapter adapter{sim::SimOptions{}};
    TempDir folder;
    std::map<tk::Button*, int> finished;
};

// Answers the next error box with one key and records whether that key closed it.
struct KeyAnswer {
    explicit KeyAnswer(Qt::Key key)
        : answerer([this, key](QWidget* modal) {
              auto* box = qobject_cast<QMessageBox*>(modal);
              ASSERT_NE(box, nullptr);
              text = box->text().toStdString();
              ASSERT_TRUE(QTest::qWaitFor([box] {
                  return QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == box;
              })) << "the box never got the keyboard";
              QTest::keyClick(QApplication::focusWidget(), key);
              closed = !box->isVisible();
          })
    {
    }
    ModalAnswerer answerer;
    std::string text;
    bool closed = false;
};

}  // namespace

TEST_F(QtKeyboardJourney, EveryStepWorksWithTheKeyboardAlone)
{
    showActive();
    const std::string image = folder.file("IMAGE.ZNVF").string();

    // Tab order through every control, typing into both boxes on the way.
    ASSERT_EQ(focused(), "ePGMFileName");
    type(image);
    ASSERT_TRUE(form->btPGMLoad.enabled());
    ASSERT_NO_FATAL_FAILURE(tabTo("btSelectPGMFile"));
    ASSERT_NO_FATAL_FAILURE(tabTo("btPGMLoad"));
    ASSERT_NO_FATAL_FAILURE(tabTo("btVersion"));
    ASSERT_NO_FATAL_FAILURE(tabTo("eIPAddress"));
    type("127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(tabTo("cbBroadcast"));
    press(Qt::Key_Space);
    EXPECT_TRUE(form->cbBroadcast.checked());
    press(Qt::Key_Space);
    ASSERT_FALSE(form->cbBroadcast.checked());
    ASSERT_NO_FATAL_FAILURE(tabTo("ePGMFileName"));
    for (const char* name : {"cbBroadcast", "eIPAddress", "btVersion"})
        ASSERT_NO_FATAL_FAILURE(tabTo(name, true));

    // Space, then Return, on the focused button.
    ASSERT_NO_FATAL_FAILURE(operate(form->btVersion, Qt::Key_Space));
    EXPECT_EQ(form->lbPrompt.text(), "10.00.FE");
    EXPECT_EQ(versionQueries(), 1u);
    form->lbPrompt.setText("");
    ASSERT_NO_FATAL_FAILURE(tabRoundTo("btVersion"));
    ASSERT_NO_FATAL_FAILURE(operate(form->btVersion, Qt::Key_Return));
    EXPECT_EQ(form->lbPrompt.text(), "10.00.FE");
    EXPECT_EQ(versionQueries(), 2u);

    // Each accelerator: Browse to the image, Update, Firmware Version.
    form->ePGMFileName.setText("");
    ModalAnswerer chooseImage([&](QWidget*) {
        // The dialog takes the keyboard once it is active, in its name box.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "fileNameEdit"; })) << focused();
        type(image);
        press(Qt::Key_Return);
    });
    press(Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooseImage.answered() && !QApplication::activeModalWidget(); },
                                kOperationDeadlineMs));
    EXPECT_EQ(form->ePGMFileName.text(), image);
    ASSERT_NO_FATAL_FAILURE(regainKeyboard());
    ASSERT_NO_FATAL_FAILURE(operate(form->btPGMLoad, Qt::Key_U, Qt::AltModifier));
    EXPECT_EQ(form->lbPrompt.text(), zenvar::kUpdateComplete);
    EXPECT_EQ(form->lbPrompt.color(), tk::clLime);
    const std::size_t queriesBefore = versionQueries();
    ASSERT_NO_FATAL_FAILURE(operate(form->btVersion, Qt::Key_V, Qt::AltModifier));
    EXPECT_EQ(versionQueries(), queriesBefore + 1);
    EXPECT_EQ(form->lbPrompt.text(), "10.00.FE");

    // An error box closes with Escape, and with Return.
    ASSERT_NO_FATAL_FAILURE(tabRoundTo("ePGMFileName"));
    type(folder.file("MISSING.ZNVF").string());
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Return");
        KeyAnswer answer(key);
        ASSERT_NO_FATAL_FAILURE(operate(form->btPGMLoad, Qt::Key_U, Qt::AltModifier));
        EXPECT_EQ(answer.text, zenvar::kFileOpenError);
        EXPECT_TRUE(answer.closed) << "the key left the box open";
        ASSERT_NO_FATAL_FAILURE(regainKeyboard());
    }
    EXPECT_TRUE(form->btPGMLoad.enabled());
}

// Keys pressed while an operation has disabled the inputs reach no box, wherever the
// focus was (the button pressed, the path box, or the address box itself), and the
// focus comes back where it was.
TEST_F(QtKeyboardJourney, KeysPressedDuringAnOperationReachNoBox)
{
    struct Case {
        const char* focus;
        tk::Button* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"btVersion", &form->btVersion, Qt::Key_Space, Qt::NoModifier},
        {"ePGMFileName", &form->btPGMLoad, Qt::Key_U, Qt::AltModifier},
        {"eIPAddress", &form->btVersion, Qt::Key_V, Qt::AltModifier},
    };
    showActive();
    form->ePGMFileName.setText(folder.file("IMAGE.ZNVF").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        form->eIPAddress.setText("127.0.0.1");
        widget<QWidget>(c.focus)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), c.focus);
        // Once the operation has disabled the inputs, a user presses Update, Firmware
        // Version and Space again, and types.
        std::string focusDuring;
        QTimer impatientUser;
        QObject::connect(&impatientUser, &QTimer::timeout, [&] {
            if (form->btVersion.enabled() || !focusDuring.empty())
                return;
            QWidget* target = QApplication::focusWidget();
            focusDuring = qobject_cast<QLineEdit*>(target) != nullptr ? focused() : "no box";
            for (auto [key, modifiers] : {std::pair{Qt::Key_U, Qt::AltModifier}, {Qt::Key_V, Qt::AltModifier},
                                          {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_X, Qt::NoModifier}})
                QTest::keyClick(target, key, modifiers);
        });
        impatientUser.start(0);
        ASSERT_NO_FATAL_FAILURE(operate(*c.button, c.key, c.modifiers));
        impatientUser.stop();
        EXPECT_EQ(focusDuring, "no box");
        EXPECT_EQ(form->eIPAddress.text(), "127.0.0.1");
        EXPECT_EQ(form->ePGMFileName.text(), folder.file("IMAGE.ZNVF").string());
        EXPECT_EQ(focused(), c.focus) << "the focus did not come back";
    }
}
