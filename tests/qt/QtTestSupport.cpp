#include "QtTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

void QtWindowFixture::showActive()
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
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
        QPointer<QWidget> guard(modal);
        answer_(modal);
        // An answer cut short by a failed assertion must not leave the test waiting.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    timer_.start();
}
