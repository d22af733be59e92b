// The window as built: its frame, its controls' places, fonts and first state, the
// tab order and the accelerator letters.
#include "QtTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <ostream>

#include <limits>
#include <vector>

namespace {

enum class Kind { Label, Edit, Button, CheckBox };

// The name is the widget's object name, by which the fixture finds it, and also the suffix of the
// test's name. The font size is in pixels, not points.
struct ControlLayout {
    const char* name;
    Kind kind;
    QRect geometry;
    const char* text;
    const char* fontFamily;
    int fontPixels;
};

// Rectangles are x, y, width and height within the window's client area. The table serves twice:
// one test per row, and as the reference for the resize test. An ampersand marks the accelerator
// letter and is part of the text compared.
const ControlLayout kLayout[] = {
    {"lbPrompt", Kind::Label, {8, 160, 494, 35}, "", "MS Sans Serif", 13},
    {"Label1", Kind::Label, {32, 80, 67, 13}, "Firmware File:", "Tahoma", 11},
    {"Label2", Kind::Label, {117, 9, 272, 25}, "ZenvarWiFi Firmware Loader", "MS Sans Serif", 21},
    {"Label4", Kind::Label, {214, 40, 79, 25}, "Ver. 1.00", "MS Sans Serif", 21},
    {"ePGMFileName", Kind::Edit, {98, 76, 291, 21}, "", "Tahoma", 11},
    {"btSelectPGMFile", Kind::Button, {395, 74, 69, 25}, "&Browse", "Tahoma", 11},
    {"btPGMLoad", Kind::Button, {152, 217, 75, 25}, "&Update", "Tahoma", 11},
    {"btVersion", Kind::Button, {258, 217, 103, 25}, "Firmware &Version", "Tahoma", 11},
    {"Label3", Kind::Label, {32, 119, 56, 13}, "IP Address:", "Tahoma", 11},
    {"eIPAddress", Kind::Edit, {98, 116, 291, 21}, "192.168.4.1", "Tahoma", 11},
    {"cbBroadcast", Kind::CheckBox, {395, 118, 100, 17}, "Broadcast", "Tahoma", 11},
};

void PrintTo(const ControlLayout& value, std::ostream* out)
{
    *out << value.name;
}


// QPushButton and QCheckBox share the base QAbstractButton, so one cast serves both. Its text()
// keeps the ampersand, which is why the table spells it out.
QString shownText(QWidget* widget, Kind kind)
{
    switch (kind) {
    case Kind::Label:
        return static_cast<tk::qt::LabelWidget*>(widget)->text();
    case Kind::Edit:
        return static_cast<QLineEdit*>(widget)->text();
    case Kind::Button:
    case Kind::CheckBox:
        return static_cast<QAbstractButton*>(widget)->text();
    }
    return {};
}

// QPushButton and QCheckBox are siblings, so neither passes for the other here, although shownText
// reads both in the same way.
bool isKind(QWidget* widget, Kind kind)
{
    switch (kind) {
    case Kind::Label:
        return dynamic_cast<tk::qt::LabelWidget*>(widget) != nullptr;
    case Kind::Edit:
        return dynamic_cast<QLineEdit*>(widget) != nullptr;
    case Kind::Button:
        return dynamic_cast<QPushButton*>(widget) != nullptr;
    case Kind::CheckBox:
        return dynamic_cast<QCheckBox*>(widget) != nullptr;
    }
    return false;
}

}  // namespace

class QtControlLayout : public QtWindowFixture, public ::testing::WithParamInterface<ControlLayout> {};

TEST_P(QtControlLayout, ControlHasItsKindPlaceTextAndFont)
{
    const ControlLayout& expected = GetParam();
    // Looked up as a plain QWidget so that a control of the wrong class is still found and
    // reported by the isKind check, rather than as missing.
    auto* control = widget<QWidget>(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(isKind(control, expected.kind));
    // A widget's geometry is relative to its parent, so the table's coordinates only hold if the
    // control sits directly on the window.
    EXPECT_EQ(control->parentWidget(), window);
    EXPECT_EQ(control->geometry(), expected.geometry);
    EXPECT_EQ(shownText(control, expected.kind), QString::fromUtf8(expected.text));
    EXPECT_EQ(control->font().family(), QString::fromUtf8(expected.fontFamily));
    EXPECT_EQ(control->font().pixelSize(), expected.fontPixels);
}

INSTANTIATE_TEST_SUITE_P(EveryControl, QtControlLayout, ::testing::ValuesIn(kLayout),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtWindowFixture, WindowHasTitleClientSizeAndOrdinaryFrame)
{
    showActive();
    EXPECT_EQ(window->windowTitle(), "ZenvarWiFi Firmware Loader");
    EXPECT_EQ(window->size(), QSize(510, 261));  // QWidget::size is the client area
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Limits on both sides of the current size show that the window can be made smaller and
    // larger. A fixed-size window would have both equal to 510 by 261.
    EXPECT_LT(window->minimumWidth(), 510);
    EXPECT_GT(window->maximumWidth(), 510);
    EXPECT_LT(window->minimumHeight(), 261);
    EXPECT_GT(window->maximumHeight(), 261);
}

TEST_F(QtWindowFixture, WindowBackgroundIsTheButtonFace)
{
    // grab() draws the child controls as well, so the spots have to avoid them. For example,
    // (250,205) lies between the status line, whose last row is 194, and the buttons, which start
    // at 217.
    const QImage image = window->grab().toImage();
    const QColor face = window->palette().color(QPalette::Button);
    // Spots that no control covers.
    for (QPoint spot : {QPoint(2, 2), QPoint(505, 255), QPoint(60, 140), QPoint(250, 205)}) {
        SCOPED_TRACE(testing::Message() << spot.x() << "," << spot.y());
        EXPECT_EQ(image.pixelColor(spot).rgb(), face.rgb());
    }
}

TEST_F(QtWindowFixture, ControlsKeepTheirPlacesWhenTheWindowIsResized)
{
    showActive();
    // At 300 by 150 the status line at y 160 falls outside the client area, yet its geometry must
    // stay the same. The last size is the original one, so shrinking and growing back is covered
    // too.
    for (QSize size : {QSize(800, 600), QSize(300, 150), QSize(510, 261)}) {
        window->resize(size);
        platform.processMessages();
        EXPECT_EQ(window->size(), size);
        for (const ControlLayout& expected : kLayout) {
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(widget<QWidget>(expected.name)->geometry(), expected.geometry);
        }
    }
}

TEST_F(QtWindowFixture, WindowStartsIdleWithItsInitialInputs)
{
    EXPECT_EQ(pathBox()->text(), "");
    EXPECT_TRUE(pathBox()->isEnabled());
    // QLineEdit limits itself to 32767 characters by default, so this shows that the binding lifts
    // the limit.
    EXPECT_EQ(pathBox()->maxLength(), std::numeric_limits<int>::max());
    EXPECT_EQ(widget<QLineEdit>("eIPAddress")->maxLength(), std::numeric_limits<int>::max());
    EXPECT_FALSE(pushButton("btPGMLoad")->isEnabled());
    EXPECT_TRUE(pushButton("btVersion")->isEnabled());
    EXPECT_TRUE(pushButton("btSelectPGMFile")->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("cbBroadcast")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("cbBroadcast")->isEnabled());
    EXPECT_EQ(statusLine()->text(), "");
    EXPECT_EQ(statusLine()->color(), tk::clBtnFace);
}

TEST_F(QtWindowFixture, LabelsTakeNoFocus)
{
    // Clicking or tabbing onto a label would take the keyboard from the input controls, so this
    // covers all five labels in the table.
    for (const char* name : {"lbPrompt", "Label1", "Label2", "Label3", "Label4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(widget<QWidget>(name)->focusPolicy(), Qt::NoFocus);
    }
}

// ---- Tab order ----

namespace {

// The first name is repeated at the end of forward, so the walk also checks that Tab wraps round
// from the last stop to the first.
struct TabCase {
    const char* title;
    bool updateEnabled;
    std::vector<const char*> forward;  // from the first tab stop, round to it again
};

const TabCase kTabCases[] = {
    {"UpdateDisabledIsSkipped", false,
     {"ePGMFileName", "btSelectPGMFile", "btVersion", "eIPAddress", "cbBroadcast", "ePGMFileName"}},
    {"UpdateEnabledTakesItsTurn", true,
     {"ePGMFileName", "btSelectPGMFile", "btPGMLoad", "btVersion", "eIPAddress", "cbBroadcast",
      "ePGMFileName"}},
};

void PrintTo(const TabCase& value, std::ostream* out)
{
    *out << value.title;
}


}  // namespace

class QtTabOrder : public QtWindowFixture, public ::testing::WithParamInterface<TabCase> {};

TEST_P(QtTabOrder, TabAndShiftTabWalkTheTabStopsInOrder)
{
    const TabCase& tabCase = GetParam();
    showActive();
    // Text in the path box is what enables Update. The ASSERT below confirms that the button is in
    // the state the case needs before the walk begins.
    if (tabCase.updateEnabled)
        form->ePGMFileName.setText("a.ZNVF");
    ASSERT_EQ(pushButton("btPGMLoad")->isEnabled(), tabCase.updateEnabled);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), tabCase.forward.front());

    // Entry 0 was checked above as the initial focus, so the first Tab must land on entry 1.
    for (std::size_t i = 1; i < tabCase.forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The next pass sends its key to the focus widget, so the test has to stop here if there
        // is none.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), tabCase.forward[i]) << "after Tab " << i;
    }
    // Focus is on the last entry now, so the walk back starts one before it. The
    // test-then-decrement form keeps the unsigned index from wrapping: with six entries the body
    // runs for 4, 3, 2, 1 and 0.
    for (std::size_t i = tabCase.forward.size() - 1; i-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), tabCase.forward[i]) << "back to " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QtTabOrder, ::testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- Accelerators ----

namespace {

// A pointer to member names the button without needing a form, since the table is built before any
// fixture exists. Each test applies it to its own window.
struct AcceleratorCase {
    const char* name;
    tk::Button TfUpdate::*button;
    Qt::Key key;
};

const AcceleratorCase kAccelerators[] = {
    {"AltB_Browse", &TfUpdate::btSelectPGMFile, Qt::Key_B},
    {"AltU_Update", &TfUpdate::btPGMLoad, Qt::Key_U},
    {"AltV_FirmwareVersion", &TfUpdate::btVersion, Qt::Key_V},
};

void PrintTo(const AcceleratorCase& value, std::ostream* out)
{
    *out << value.name;
}


// Long enough for the pressed-look delay Qt gives a click made with the keyboard.
constexpr int kClickSettleMs = 400;
// Only a failing test waits this long, because qWaitFor returns as soon as the click arrives.
constexpr int kClickDeadlineMs = 5000;

}  // namespace

class QtAccelerator : public QtWindowFixture, public ::testing::WithParamInterface<AcceleratorCase> {};

TEST_P(QtAccelerator, AltLetterPressesTheButtonOnlyWhileItIsEnabled)
{
    const AcceleratorCase& accelerator = GetParam();
    // unique_ptr has no ->* operator, so the member pointer is applied to the raw pointer from
    // get().
    tk::Button& button = form.get()->*accelerator.button;
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };  // never the real operation
    showActive();

    // The disabled state is tried first, while the counter is still zero, so any click it lets
    // through shows up at once. The absence of a click can only be shown by waiting out the full
    // settle time.
    button.setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), accelerator.key, Qt::AltModifier);
    QTest::qWait(kClickSettleMs);
    EXPECT_EQ(clicks, 0) << "a disabled button raised a click";

    // Set directly, because Update is otherwise enabled by text in the path box, which this test
    // leaves alone.
    button.setEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), accelerator.key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks > 0; }, kClickDeadlineMs));
    // The wait above ends at the first click, so this extra time lets a second one arrive and fail
    // the exact count.
    QTest::qWait(kClickSettleMs);
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, QtAccelerator, ::testing::ValuesIn(kAccelerators),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The binding on a form of its own ----

namespace {

// Declares its controls in an order unlike their tab order.
class ShuffledForm : public tk::Form {
public:
    // The last argument of each button and edit is its place in the tab order: first 0, second 1,
    // third 2. The label has none and is declared between the others, so it also shows that a
    // label is passed over. Declaring second, first, third would, read round from first, give the
    // wrong order named below.
    explicit ShuffledForm(tk::Application& application)
        : tk::Form(application, "Shuffled", 200, 100, {"Tahoma", 11}),
          second(application, "second", {100, 10, 80, 25}, "&Second", 1),
          note("note", {10, 70, 80, 13}, "note"),
          first("first", {10, 40, 80, 21}, "", 0),
          third("third", {10, 10, 80, 21}, "", 2)
    {
        // Creation order alone would tab first -> third -> second.
        for (tk::Control* control : std::initializer_list<tk::Control*>{&second, &note, &first, &third})
            declare(*control);
    }

    tk::Button second;
    tk::Label note;
    tk::Edit first;
    tk::Edit third;
};

}  // namespace

TEST(QtTabOrderOfAnyForm, FollowsTabOrderNotDeclarationOrder)
{
    // Locals are destroyed in reverse order, so the form goes before the application and the
    // platform it was built on.
    tk::QtPlatform platform;
    tk::Application application(platform, "test");
    ShuffledForm form(application);
    QWidget* window = platform.windowFor(form);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    std::vector<QString> visited;
    // Four rounds for three tab stops, so that the return to the first one is recorded too. Each
    // round notes the focus before pressing Tab, which makes entry 0 the initial focus.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        visited.push_back(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (std::vector<QString>{"first", "second", "third", "first"}));
}

// ---- Filter text ----

namespace {

// The filter is in the toolkit's notation, display text and pattern separated by bars, and
// expected is the list Qt's file dialog takes.
struct FilterCase {
    const char* name;
    const char* filter;
    QStringList expected;
};

void PrintTo(const FilterCase& value, std::ostream* out)
{
    *out << value.name;
}

// Each pair becomes one entry with the pattern in parentheses, and semicolons between patterns
// become spaces. Thus Images|*.bin;*.hex gives Images (*.bin *.hex), and four parts between bars
// give two entries.
const FilterCase kFilters[] = {
    {"OneEntry", "ZenvarWiFi Firmware File[*.ZNVF]|*.ZNVF", {"ZenvarWiFi Firmware File[*.ZNVF] (*.ZNVF)"}},
    {"SeveralPatterns", "Images|*.bin;*.hex", {"Images (*.bin *.hex)"}},
    {"SeveralEntries", "Firmware|*.ZNVF|All files|*", {"Firmware (*.ZNVF)", "All files (*)"}},
    {"Empty", "", {}},
};

}  // namespace

// Does not use the window fixture, because the conversion is a free function that needs neither a
// form nor a platform.
class QtNameFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QtNameFilters, DisplayAndPatternPairsBecomeQtFilters)
{
    EXPECT_EQ(tk::toQtNameFilters(GetParam().filter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Filters, QtNameFilters, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });
