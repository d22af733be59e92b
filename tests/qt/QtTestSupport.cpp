/*
 * Lets a test wait for its window, post a close request and answer a modal box. The timers and the
 * posted close act only while events are processed. A ModalAnswerer must therefore exist before
 * the call that blocks in the dialog.
 */
#include "QtTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWindow>

void QtWindowFixture::showActive()
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void requestCloseFromWindowSystem(QWidget* window)
{
    // The native window must exist by now, so show the widget first. The queue owns the event.
    QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
}

LoopWatchdog::LoopWatchdog()
{
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        fired = true;
        QCoreApplication::exit(1);
    });
    timer.start(20000);
}

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer))
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        timer_.stop();
        answered_ = true;
        // Becomes null if the answer deletes the dialog, so the check below cannot touch a dead
        // one.
        QPointer<QWidget> guard(modal);
        answer_(modal);
        // An answer cut short by a failed assertion must not leave the test waiting.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    timer_.start();
}
