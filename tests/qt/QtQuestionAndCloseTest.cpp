// The Yes/No question box, and a close from the window system that the form may
// refuse, also by asking the user.
#include "QtTestSupport.h"

#include <QMessageBox>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>

// ---- Question box ----

namespace {

struct AnswerCase {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool expected;
    tk::Answer byDefault = tk::Answer::No;  // the safe answer the question names
};

const AnswerCase kAnswers[] = {
    {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true},
    {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, false},
    {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    {"Closed", [](QMessageBox* box) { box->close(); }, false},
    // The default button takes Return: a hasty key press gives the safe answer.
    {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
    {"ReturnWhereYesIsSafe", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, true, tk::Answer::Yes},
    // Closing the box is No, whichever answer is the default.
    {"EscapeWhereYesIsSafe", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false, tk::Answer::Yes},
};

// Lets GoogleTest show a failing case by its name; it has to stay in the namespace of AnswerCase
// to be found.
void PrintTo(const AnswerCase& value, std::ostream* out)
{
    *out << value.name;
}

// Answers the next question box with answer.
ModalAnswerer answerQuestion(std::function<void(QMessageBox*)> answer)
{
    // The answer is moved into the callback, which therefore owns it and does not depend on this
    // function's parameter after the return.
    return ModalAnswerer([answer = std::move(answer)](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        answer(box);
    });
}

}  // namespace

class QtQuestionBox : public QtWindowFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(QtQuestionBox, AsksWithYesAndNoUnderTheApplicationsTitle)
{
    const AnswerCase& answerCase = GetParam();
    showActive();
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool safeIsDefault = false;
    bool modal = false;
    QWidget* parent = nullptr;
    ModalAnswerer answerer([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        safeIsDefault = box->defaultButton() ==
                        box->button(answerCase.byDefault == tk::Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
        modal = box->isModal();
        parent = box->parentWidget();
        answerCase.answer(box);
    });

    const bool yes = application.Ask("Stop the updates that are running?\r\nThe adapters may be left without firmware.",
                                     answerCase.byDefault);

    ASSERT_TRUE(answerer.answered()) << "no box came up, or the call returned while it was up";
    EXPECT_EQ(yes, answerCase.expected);
    EXPECT_EQ(title, "zenvar-loader");
    EXPECT_EQ(text, "Stop the updates that are running?\nThe adapters may be left without firmware.");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(safeIsDefault);
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, window);
}

INSTANTIATE_TEST_SUITE_P(Answers, QtQuestionBox, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A close the form may refuse ----

class QtCloseQuery : public QtWindowFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(QtCloseQuery, WindowSystemCloseAsksTheUserThroughTheFormAndObeys)
{
    const bool yes = GetParam();
    showActive();
    int asked = 0;
    form->OnCloseQuery = [&] {
        ++asked;
        return application.Ask("Stop the updates that are running?", tk::Answer::No);
    };
    auto answerer = answerQuestion([yes](QMessageBox* box) { box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click(); });

    requestCloseFromWindowSystem(window);
    platform.processMessages();

    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window->isVisible(), !yes);
}

// A close requested while a handler runs has to wait, even though the handler processes messages
// itself. The form is asked once the handler has returned, and its answer then takes effect.
TEST_P(QtCloseQuery, CloseDuringAHandlerAsksOnlyOnceTheHandlerReturned)
{
    const bool mayClose = GetParam();
    showActive();
    int asked = 0;
    form->OnCloseQuery = [&] {
        ++asked;
        return mayClose;
    };
    // Receives the number of questions and then the visibility, as seen inside the handler. The
    // expected {0, 1} means not asked yet and still visible; had the handler not run, the empty
    // vector would fail the comparison.
    std::vector<int> askedDuringHandler;
    form->btVersion.OnClick = [&] {  // stands in for an operation that processes messages
        requestCloseFromWindowSystem(window);
        application.ProcessMessages();
        askedDuringHandler.push_back(asked);
        askedDuringHandler.push_back(window->isVisible() ? 1 : 0);
    };

    QTest::mouseClick(pushButton("btVersion"), Qt::LeftButton);

    EXPECT_EQ(askedDuringHandler, (std::vector<int>{0, 1}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window->isVisible(), !mayClose);
}

// Bool() supplies false and then true, which gives the tests Refused and Allowed.
INSTANTIATE_TEST_SUITE_P(Answers, QtCloseQuery, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Allowed" : "Refused"); });

TEST_F(QtWindowFixture, MessageLoopGoesOnAfterARefusedCloseAndEndsOnAnAllowedOne)
{
    LoopWatchdog watchdog;
    int asked = 0;
    bool visibleAfterRefusal = false;
    form->OnCloseQuery = [&] {
        // The first call raises asked to 1, schedules the next request and refuses. The second
        // raises it to 2 and allows the close, which must end the loop.
        if (++asked > 1)
            return true;
        // The second close once the loop has dealt with the first.
        QTimer::singleShot(0, [&] {
            // Read before the second request, because that one is allowed and hides the window.
            visibleAfterRefusal = window->isVisible();
            requestCloseFromWindowSystem(window);
        });
        return false;
    };
    // Queued beforehand, since runMessageLoop returns only when the loop has ended; the timer
    // fires once events are being processed.
    QTimer::singleShot(0, [&] { requestCloseFromWindowSystem(window); });

    platform.runMessageLoop(*form);

    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(visibleAfterRefusal);
    EXPECT_FALSE(window->isVisible());
}

// The handler would refuse, so a window that closes with asked still at 0 shows that the query was
// bypassed and not merely answered with yes.
TEST_F(QtWindowFixture, ClosingFromTheProgramDoesNotAsk)
{
    showActive();
    int asked = 0;
    form->OnCloseQuery = [&] {
        ++asked;
        return false;
    };
    application.close(*form);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(window->isVisible());
}

// SIGTERM or SIGHUP (a service manager, a shutdown, a closed terminal) to a window
// that has something to finish: the form finishes it on the window's thread, as an
// event handler, though the window would ask before it closed; then the program
// ends as the signal ends a program, and its status says so.
TEST_F(QtWindowFixture, AStopSignalEndsTheProgramOnceTheFormHasFinishedWhatItMust)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        EXPECT_EXIT(
            {
                LoopWatchdog watchdog;
                const std::thread::id windowThread = std::this_thread::get_id();
                form->OnSessionEnd = [&] {
                    if (std::this_thread::get_id() == windowThread && application.busy())
                        std::fputs("finished on the window's thread, as a handler\n", stderr);
                };
                form->OnCloseQuery = [] { return false; };  // nobody is there to answer
                QTimer::singleShot(0, [signal] { std::raise(signal); });
                platform.runMessageLoop(*form);
                std::fputs(watchdog.fired ? "the loop did not end\n" : "the program went on\n", stderr);
                std::exit(0);
            },
            ::testing::KilledBySignal(signal), "finished on the window's thread, as a handler\n");
    }
}

// The program told to quit: the form finishes what it must before the loop ends.
TEST_F(QtWindowFixture, QuittingHasTheFormFinishWhatItMust)
{
    LoopWatchdog watchdog;
    int finished = 0;
    form->OnSessionEnd = [&] { ++finished; };
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    platform.runMessageLoop(*form);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(finished, 1);
}

// A window with nothing to finish leaves the signals to the system.
TEST_F(QtWindowFixture, AWindowWithNothingToFinishLeavesTheSignalsAlone)
{
    LoopWatchdog watchdog;
    struct sigaction during {};
    QTimer::singleShot(0, [&] {
        ::sigaction(SIGTERM, nullptr, &during);
        QCoreApplication::quit();
    });
    platform.runMessageLoop(*form);
    EXPECT_EQ(during.sa_handler, SIG_DFL);
}
