// Work posted from other threads runs on the window's thread, in the order each
// thread posted it, also under a modal box; posting never waits for the window.
#include "QtTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QThread>

#include <chrono>
#include <future>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kPosters = 4;
constexpr int kEach = 250;
constexpr int kDeadlineMs = 30000;  // a hang guard, far beyond any normal run

struct RanWork {
    int poster;
    int sequence;
    bool onWindowThread;
};

// Posts kEach pieces of work from each of kPosters threads at once; the work records
// itself in ran, which only the window's thread touches. The future is ready once
// every thread has posted all of its work.
std::future<void> postFromOtherThreads(tk::Platform& platform, std::vector<RanWork>& ran)
{
    return std::async(std::launch::async, [&platform, &ran] {
        std::vector<std::thread> posters;
        for (int poster = 0; poster < kPosters; ++poster) {
            posters.emplace_back([&platform, &ran, poster] {
                for (int sequence = 0; sequence < kEach; ++sequence) {
                    platform.postToWindowThread([&ran, poster, sequence] {
                        ran.push_back({poster, sequence, QThread::currentThread() == qApp->thread()});
                    });
                }
            });
        }
        for (std::thread& poster : posters)
            poster.join();
    });
}

void expectEachPostersWorkRanOnceInOrderOnTheWindowThread(const std::vector<RanWork>& ran)
{
    ASSERT_EQ(ran.size(), std::size_t(kPosters * kEach));
    std::vector<int> next(kPosters, 0);
    for (const RanWork& work : ran) {
        ASSERT_TRUE(work.onWindowThread) << "poster " << work.poster << " work " << work.sequence;
        ASSERT_EQ(work.sequence, next[work.poster]) << "poster " << work.poster << " out of order";
        ++next[work.poster];
    }
}

bool postingFinished(std::future<void>& posting)
{
    return posting.wait_for(std::chrono::milliseconds(kDeadlineMs)) == std::future_status::ready;
}

}  // namespace

TEST_F(QtWindowFixture, PostedWorkRunsOnTheWindowThreadInEachPostersOrderWithoutHoldingThePosters)
{
    std::vector<RanWork> ran;
    auto posting = postFromOtherThreads(platform, ran);

    // The window's thread processes nothing meanwhile: a poster that waited for its
    // work to run would never finish.
    EXPECT_TRUE(postingFinished(posting)) << "posting waits for the window's thread";
    EXPECT_TRUE(ran.empty()) << "work ran before the window's thread took it";

    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() >= std::size_t(kPosters * kEach); }, kDeadlineMs));
    expectEachPostersWorkRanOnceInOrderOnTheWindowThread(ran);
}

// ---- Under a modal box ----

namespace {

struct BoxCase {
    const char* name;
    std::function<void(tk::Application&)> open;
    QMessageBox::StandardButton dismiss;
};

const BoxCase kBoxes[] = {
    {"ErrorBox", [](tk::Application& app) { app.ShowErrorBox("Can not connect to a Zenvar WiFi adapter."); },
     QMessageBox::Ok},
    {"QuestionBox", [](tk::Application& app) { app.Ask("Stop the updates that are running?", tk::Answer::No); }, QMessageBox::No},
};

void PrintTo(const BoxCase& value, std::ostream* out)
{
    *out << value.name;
}

}  // namespace

class QtWorkUnderABox : public QtWindowFixture, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(QtWorkUnderABox, TheBoxsOwnLoopRunsWorkPostedWhileItIsUp)
{
    const BoxCase& boxCase = GetParam();
    showActive();
    std::vector<RanWork> ran;
    std::future<void> posting;
    bool postingDone = false;
    bool boxUpWhenAllRan = false;
    // Ticks of the box's own message loop: the test waits nowhere else while the box
    // is up, so whatever runs there, the box's loop ran it.
    QTimer tick;
    tick.setInterval(10);
    QElapsedTimer sincePosting;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        if (!posting.valid()) {
            posting = postFromOtherThreads(platform, ran);
            postingDone = postingFinished(posting);
            sincePosting.start();
            return;
        }
        boxUpWhenAllRan = ran.size() == std::size_t(kPosters * kEach);
        if (!boxUpWhenAllRan && !sincePosting.hasExpired(kDeadlineMs))
            return;
        tick.stop();
        box->button(boxCase.dismiss)->click();
    });
    tick.start();

    boxCase.open(application);

    EXPECT_TRUE(postingDone);
    EXPECT_TRUE(boxUpWhenAllRan);
    expectEachPostersWorkRanOnceInOrderOnTheWindowThread(ran);
}

INSTANTIATE_TEST_SUITE_P(Boxes, QtWorkUnderABox, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Through the application ----

TEST_F(QtWindowFixture, WorkPostedThroughTheApplicationRunsAsAnEventHandler)
{
    showActive();
    QString boxText;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        boxText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    std::vector<bool> busyInWork;
    std::thread poster([&] {
        application.post([&] {
            busyInWork.push_back(application.busy());
            throw std::runtime_error("Socket Error # 10065\r\nNo route to host.");
        });
        application.post([&] { busyInWork.push_back(application.busy()); });
    });

    EXPECT_TRUE(QTest::qWaitFor([&] { return busyInWork.size() == 2; }, kDeadlineMs));
    poster.join();
    EXPECT_EQ(busyInWork, (std::vector<bool>{true, true}));
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(boxText, "Socket Error # 10065\nNo route to host.");
    EXPECT_FALSE(application.busy());
}
