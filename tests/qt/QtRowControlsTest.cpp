// The controls of a window whose rows come and go: each control follows the model's
// visible state after the window is built, a check box its caption, a progress bar
// its position, and a control named by a label the label's later text.
#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QProgressBar>
#include <QTest>

#include <initializer_list>
#include <ostream>
#include <stdexcept>

namespace {

// One row: a label that names the row's progress bar, and inputs beside it.
class RowForm : public tk::Form {
public:
    // Each rectangle is x, y, width and height in logical pixels; the size test at the end repeats
    // the one of progress. The members are built in the order of their declaration, before the
    // body links and declares them.
    explicit RowForm(tk::Application& application)
        : tk::Form(application, "Rows", 320, 110, {"Tahoma", 11}),
          place("place", {10, 10, 60, 17}, "slot"),
          progress("progress", {80, 10, 150, 17}),
          name("name", {80, 40, 150, 21}, "", 0),
          keep("keep", {80, 75, 100, 17}, "Keep", 1),
          stop(application, "stop", {240, 40, 70, 25}, "&Stop", 2)
    {
        // Makes the label's text the accessible name of the progress bar, which starts as "slot".
        place.setFocusControl(progress);
        // The list type is spelled out because the pointers have different types, from which a
        // bare braced list could not deduce a common one.
        for (tk::Control* control : std::initializer_list<tk::Control*>{&place, &progress, &name, &keep, &stop})
            declare(*control);
    }

    tk::Label place;
    tk::ProgressBar progress;
    tk::Edit name;
    tk::CheckBox keep;
    tk::Button stop;
};

// Qt keeps ownership of the returned interface, so callers must not delete it.
QAccessibleInterface* accessibleOf(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// Where a screen reader that walks the window's tree meets control: its index among
// the window's accessible children, or -1 when it is not one of them.
int indexAmongTheWindowsChildren(QWidget* window, QWidget* control)
{
    QAccessibleInterface* form = accessibleOf(window);
    for (int index = 0; index < form->childCount(); ++index) {
        if (form->child(index)->object() == control) {
            EXPECT_EQ(form->indexOfChild(accessibleOf(control)), index);
            return index;
        }
    }
    EXPECT_EQ(form->indexOfChild(accessibleOf(control)), -1);
    return -1;
}

}  // namespace

// The order of the members matters: the application uses the platform and the form uses the
// application, so they are built in that order and destroyed in reverse. The window stays null
// until build() runs, which lets a test change the form first.
class QtRowControls : public ::testing::Test {
protected:
    tk::QtPlatform platform;
    tk::Application application{platform, "zenvar-station"};
    RowForm form{application};
    QWidget* window = nullptr;

    void build() { window = platform.windowFor(form); }
    // Waits for activation because keyboard focus, and with it the Tab test, depends on an active
    // window.
    void showActive()
    {
        build();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Gives null when no child has both this name and this type. The default type suits checks
    // that any widget can answer.
    template <class W = QWidget>
    W* widget(const std::string& name) const
    {
        return window->findChild<W*>(QString::fromStdString(name));
    }
    // Looks in the model, where widget() looks in the window. An unknown name throws, so a
    // mistyped one fails the test with that name in the message.
    tk::Control& control(const std::string& name) const
    {
        for (tk::Control* control : form.controls())
            if (control->name() == name)
                return *control;
        throw std::invalid_argument(name);
    }
    // True when nothing but the window's face shows where the control sits.
    bool onlyFaceShowsAt(const std::string& name) const
    {
        // Grabs the window and not the control, so the picture shows whatever is drawn at that
        // place, even when the control is hidden. The loops use the image's own size, which is in
        // device pixels, and one pixel of another colour is enough for false.
        const QImage image = window->grab(widget(name)->geometry()).toImage();
        const QRgb face = window->palette().color(QPalette::Button).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != face)
                    return false;
        return true;
    }
};

// ---- Hidden controls ----

class QtHiddenControl : public QtRowControls, public ::testing::WithParamInterface<const char*> {};

TEST_P(QtHiddenControl, IsNeitherDrawnNorReadWhileHiddenAndComesBackWhenShown)
{
    const std::string name = GetParam();
    showActive();
    QWidget* shown = widget(name);
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(onlyFaceShowsAt(name)) << "the control draws nothing even when visible";

    const int index = indexAmongTheWindowsChildren(window, shown);
    ASSERT_GE(index, 0);

    control(name).setVisible(false);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(onlyFaceShowsAt(name));
    EXPECT_TRUE(accessibleOf(shown)->state().invisible);
    EXPECT_EQ(indexAmongTheWindowsChildren(window, shown), -1);

    control(name).setVisible(true);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(onlyFaceShowsAt(name));
    EXPECT_FALSE(accessibleOf(shown)->state().invisible);
    EXPECT_EQ(indexAmongTheWindowsChildren(window, shown), index);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, QtHiddenControl,
                         ::testing::Values("place", "progress", "name", "keep", "stop"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(QtRowControls, ControlHiddenBeforeTheWindowIsBuiltStaysHiddenUntilShown)
{
    form.keep.setVisible(false);
    form.progress.setVisible(false);
    showActive();
    EXPECT_FALSE(widget("keep")->isVisible());
    EXPECT_FALSE(widget("progress")->isVisible());
    EXPECT_TRUE(widget("stop")->isVisible());
    // The window reads as its three shown controls.
    EXPECT_EQ(accessibleOf(window)->childCount(), 3);
    EXPECT_EQ(indexAmongTheWindowsChildren(window, widget("keep")), -1);

    form.keep.setVisible(true);
    form.progress.setVisible(true);
    EXPECT_TRUE(widget("keep")->isVisible());
    EXPECT_TRUE(widget("progress")->isVisible());
}

TEST_F(QtRowControls, TabSkipsAHiddenControlAndTakesItAgainOnceShown)
{
    showActive();
    // Starts from the name box each time, so the results do not depend on where the previous Tab
    // ended. Gives an empty string when nothing has the focus.
    auto tabFromNameBox = [&] {
        widget("name")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    // Establishes the normal order first, so that "stop" in the next step can only come from keep
    // being skipped.
    ASSERT_EQ(tabFromNameBox(), "keep");

    form.keep.setVisible(false);
    EXPECT_EQ(tabFromNameBox(), "stop");

    form.keep.setVisible(true);
    EXPECT_EQ(tabFromNameBox(), "keep");
}

// ---- Captions and names that change ----

TEST_F(QtRowControls, CheckBoxShowsItsCaptionSetAfterTheWindowWasBuilt)
{
    // The window is built first, so the new caption has to travel as a change and cannot be picked
    // up during building.
    showActive();
    form.keep.setCaption("Keep wlan2");
    auto* checkBox = widget<QCheckBox>("keep");
    EXPECT_EQ(checkBox->text(), "Keep wlan2");
    EXPECT_EQ(accessibleOf(checkBox)->text(QAccessible::Name), "Keep wlan2");
}

TEST_F(QtRowControls, ControlIsRenamedWhenTheLabelThatNamesItChanges)
{
    showActive();
    QWidget* bar = widget("progress");
    ASSERT_EQ(accessibleOf(bar)->text(QAccessible::Name), "slot");

    // Only the label is touched; the bar's accessible name has to follow through the link made in
    // the form's constructor.
    form.place.setText("wlan2");

    EXPECT_EQ(accessibleOf(bar)->text(QAccessible::Name), "wlan2");
    // The label still says whom it names.
    const auto labelled = accessibleOf(widget("place"))->relations(QAccessible::Labelled);
    // Each entry pairs an interface with its relation, and first leads to the bar. The size is
    // asserted because front() on an empty list is undefined.
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled.front().first->object(), bar);
}

// ---- Progress bar ----

class QtProgressPosition : public QtRowControls, public ::testing::WithParamInterface<int> {};

TEST_P(QtProgressPosition, BarShowsThePositionAndReportsItAsItsValue)
{
    const int position = GetParam();
    showActive();
    form.place.setText("wlan2");
    // Position 0 goes through 1 and back to 0, while 47 and 100 start from 0.
    form.progress.setPosition(position == 0 ? 1 : 0);  // every case a real change
    form.progress.setPosition(position);

    auto* bar = widget<QProgressBar>("progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), position);
    EXPECT_TRUE(bar->isTextVisible());
    EXPECT_EQ(bar->text(), QString::number(position) + "%");
    // Tab must not stop at the bar, which takes no input.
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);

    QAccessibleInterface* accessible = accessibleOf(bar);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), "wlan2");
    QAccessibleValueInterface* value = accessible->valueInterface();
    // The value interface is optional in Qt's accessibility classes, so it is checked before it is
    // used.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), position);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
}

// Both ends of the range and one value between them.
INSTANTIATE_TEST_SUITE_P(Positions, QtProgressPosition, ::testing::Values(0, 47, 100));

TEST_F(QtRowControls, ProgressBarFollowsTheEnabledState)
{
    showActive();
    auto* bar = widget<QProgressBar>("progress");
    form.progress.setEnabled(false);
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_TRUE(accessibleOf(bar)->state().disabled);
    form.progress.setEnabled(true);
    EXPECT_TRUE(bar->isEnabled());
}

// Sizes are the model's logical pixels, which Qt scales to the screen: run once more
// with QT_SCALE_FACTOR=2, the bar is drawn with twice the device pixels each way.
TEST_F(QtRowControls, ProgressBarHasTheModelsLogicalSizeDrawnAtTheScreensScale)
{
    showActive();
    form.progress.setPosition(47);
    auto* bar = widget<QProgressBar>("progress");
    EXPECT_EQ(bar->geometry(), QRect(80, 10, 150, 17));
    EXPECT_EQ(bar->font().pixelSize(), 11);
    const QImage image = bar->grab().toImage();
    const qreal scale = window->devicePixelRatioF();
    EXPECT_EQ(image.size(), (QSizeF(150, 17) * scale).toSize());
    const QByteArray expectedScale = qgetenv("QT_SCALE_FACTOR");
    if (!expectedScale.isEmpty()) {
        EXPECT_EQ(scale, expectedScale.toDouble());
    }
}
