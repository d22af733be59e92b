// User input reaches the model, and the model's changes reach the widgets.
#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <ostream>

#include <stdexcept>
#include <vector>

namespace {

// Drives the window's real widgets with simulated keys, mouse clicks and accessibility calls, and
// checks that the form's model objects end up with the same state; other tests set the model and
// look at the widgets. Two tables of cases feed the parameterized tests for the path box, where
// countChanges wraps the change handler so that changes are counted while the window still reacts.
// Single tests cover the cursor, the address box, enabled states, the check box, button clicks and
// an exception thrown by a handler. Tests that send keys or clicks call showActive() first.
struct TypingCase {
    const char* name;
    const char* startText;                     // set by the program before counting
    std::function<void(QLineEdit*)> type;      // what the user does in the path box
    const char* expectedText;
    int expectedChanges;
};

const TypingCase kTypingCases[] = {
    {"OneCharacterIsOneChange", "", [](QLineEdit* box) { QTest::keyClicks(box, "a"); }, "a", 1},
    {"EachCharacterIsAChange", "", [](QLineEdit* box) { QTest::keyClicks(box, "C:/f"); }, "C:/f", 4},
    {"SpacesCount", "", [](QLineEdit* box) { QTest::keyClicks(box, "  "); }, "  ", 2},
    {"DeletingTheLastCharacter", "x",
     [](QLineEdit* box) {
         // Puts the cursor behind the "x" without selecting it, so that Backspace has a character
         // to its left to delete.
         box->end(false);
         QTest::keyClick(box, Qt::Key_Backspace);
     },
     "", 1},
    {"TypingOverWithTheSameTextIsNoChange", "a",
     [](QLineEdit* box) {
         // With the old "a" selected, the typed "a" replaces it instead of making "aa". The text
         // ends as it began, hence 0 changes.
         box->selectAll();
         QTest::keyClicks(box, "a");
     },
     "a", 0},
    {"BackspaceInAnEmptyBoxIsNoChange", "", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_Backspace); }, "",
     0},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const TypingCase& value, std::ostream* out)
{
    *out << value.name;
}

// Counts each change of box, which the window still follows.
void countChanges(tk::Edit& box, int& changes)
{
    // The capture copies the present handler before the assignment replaces it, so follow() runs
    // the earlier handler and not this one again. The counter is held by reference and must
    // outlive the changes it counts.
    box.OnChange = [follow = box.OnChange, &changes] {
        ++changes;
        follow();
    };
}


}  // namespace

class QtTyping : public QtWindowFixture, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(QtTyping, TypedTextReachesTheModelWithOneChangePerRealChange)
{
    const TypingCase& typing = GetParam();
    showActive();
    // Set before the counter is attached, so the starting text never adds to the count.
    form->ePGMFileName.setText(typing.startText);
    int changes = 0;
    countChanges(form->ePGMFileName, changes);

    pathBox()->setFocus();
    typing.type(pathBox());

    EXPECT_EQ(form->ePGMFileName.text(), typing.expectedText);
    EXPECT_EQ(pathBox()->text().toStdString(), typing.expectedText);
    EXPECT_EQ(changes, typing.expectedChanges);
    // The Update button follows the path box through the window's own change handler.
    const bool pathPresent = !std::string(typing.expectedText).empty();
    // Holds only because the counting handler passes each change on. After
    // DeletingTheLastCharacter the path is empty and the button must be off.
    EXPECT_EQ(form->btPGMLoad.enabled(), pathPresent);
    EXPECT_EQ(pushButton("btPGMLoad")->isEnabled(), pathPresent);
}

// The case name becomes part of the test name, so it must be unique in the table and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(PathBox, QtTyping, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a screen reader or a voice-control tool does to a box through the
// accessibility interface, as AT-SPI hands it on: EditableText's SetTextContents,
// InsertText and DeleteText, or the value set.
struct AssistedCase {
    const char* name;
    const char* startText;
    std::function<void(QAccessibleInterface*)> set;
    const char* expectedText;
};

// Each case must alter the text exactly once, as the test expects one change for all of them.
// Offsets count characters with the end excluded: 5 is just behind "/tmp/", and 0 to 1 covers the
// single "x".
const AssistedCase kAssistedCases[] = {
    {"SetTextContents", "",
     [](QAccessibleInterface* box) { box->editableTextInterface()->replaceText(0, 0, "/tmp/FW.ZNVF"); },
     "/tmp/FW.ZNVF"},
    {"InsertText", "/tmp/",
     [](QAccessibleInterface* box) { box->editableTextInterface()->insertText(5, "FW.ZNVF"); }, "/tmp/FW.ZNVF"},
    {"DeleteText", "x", [](QAccessibleInterface* box) { box->editableTextInterface()->deleteText(0, 1); }, ""},
    {"Value", "", [](QAccessibleInterface* box) { box->setText(QAccessible::Value, "/tmp/FW.ZNVF"); },
     "/tmp/FW.ZNVF"},
};

void PrintTo(const AssistedCase& value, std::ostream* out)
{
    *out << value.name;
}

class QtAssistedInput : public QtWindowFixture, public ::testing::WithParamInterface<AssistedCase> {};

TEST_P(QtAssistedInput, TextSetByAssistiveTechnologyReachesTheModelAndTheUpdateButtonFollows)
{
    const AssistedCase& assisted = GetParam();
    form->ePGMFileName.setText(assisted.startText);
    int changes = 0;
    countChanges(form->ePGMFileName, changes);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(pathBox());
    ASSERT_NE(box, nullptr);
    // Stops here if the interface is missing, because the cases call through its pointer
    // unchecked.
    ASSERT_NE(box->editableTextInterface(), nullptr);

    assisted.set(box);

    EXPECT_EQ(pathBox()->text().toStdString(), assisted.expectedText);
    EXPECT_EQ(form->ePGMFileName.text(), assisted.expectedText);
    // A whole path set in one call counts once, unlike typing, where each character counts.
    EXPECT_EQ(changes, 1);
    const bool pathPresent = !std::string(assisted.expectedText).empty();
    EXPECT_EQ(form->btPGMLoad.enabled(), pathPresent);
    EXPECT_EQ(pushButton("btPGMLoad")->isEnabled(), pathPresent);
}

INSTANTIATE_TEST_SUITE_P(PathBox, QtAssistedInput, ::testing::ValuesIn(kAssistedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtWindowFixture, ProgramSetsChangeTheBoxAndNotifyOnlyOnRealChange)
{
    int changes = 0;
    // Replaces the window's handler instead of wrapping it, so this test sees the notifications
    // alone.
    form->ePGMFileName.OnChange = [&] { ++changes; };

    form->ePGMFileName.setText("/tmp/a.ZNVF");
    EXPECT_EQ(pathBox()->text(), "/tmp/a.ZNVF");
    EXPECT_EQ(changes, 1);

    // The same text again must leave the count at 1; clearing the box afterwards is a real change
    // and makes it 2.
    form->ePGMFileName.setText("/tmp/a.ZNVF");
    EXPECT_EQ(changes, 1);

    form->ePGMFileName.setText("");
    EXPECT_EQ(pathBox()->text(), "");
    EXPECT_EQ(changes, 2);
}

TEST_F(QtWindowFixture, TypingInTheMiddleKeepsTheCursorWhereTheUserPutIt)
{
    showActive();
    pathBox()->setFocus();
    QTest::keyClicks(pathBox(), "abc");
    QTest::keyClick(pathBox(), Qt::Key_Home);
    QTest::keyClick(pathBox(), Qt::Key_Right);
    // The cursor goes from 3 to 0 with Home and to 1 with Right, so "Z" lands behind "a" and
    // leaves it at 2. Writing the model's text back with QLineEdit::setText would move it to the
    // end, 4.
    QTest::keyClicks(pathBox(), "Z");

    EXPECT_EQ(form->ePGMFileName.text(), "aZbc");
    EXPECT_EQ(pathBox()->cursorPosition(), 2);
}

TEST_F(QtWindowFixture, AddressBoxTypingReachesTheModel)
{
    showActive();
    QLineEdit* address = widget<QLineEdit>("eIPAddress");
    address->setFocus();
    // Makes the typed address replace whatever the box already holds.
    address->selectAll();
    QTest::keyClicks(address, "127.0.0.1");
    EXPECT_EQ(form->eIPAddress.text(), "127.0.0.1");
}

TEST_F(QtWindowFixture, EnabledStateFollowsTheModel)
{
    form->DisableControls();
    for (const char* name : {"btPGMLoad", "btVersion", "btSelectPGMFile", "ePGMFileName"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(widget<QWidget>(name)->isEnabled());
    }
    EXPECT_TRUE(widget<QWidget>("eIPAddress")->isEnabled());
    EXPECT_TRUE(widget<QWidget>("cbBroadcast")->isEnabled());

    // The Update button is expected on only while a path is present, so the box is filled before
    // the controls are enabled again.
    form->ePGMFileName.setText("/tmp/a.ZNVF");
    form->EnableControls();
    for (const char* name : {"btPGMLoad", "btVersion", "btSelectPGMFile", "ePGMFileName"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(widget<QWidget>(name)->isEnabled());
    }
}

TEST_F(QtWindowFixture, CheckBoxFollowsTheUserAndTheProgram)
{
    showActive();
    QCheckBox* broadcast = widget<QCheckBox>("cbBroadcast");

    QTest::mouseClick(broadcast, Qt::LeftButton);
    EXPECT_TRUE(form->cbBroadcast.checked());

    broadcast->setFocus();
    QTest::keyClick(broadcast, Qt::Key_Space);
    EXPECT_FALSE(form->cbBroadcast.checked());

    form->cbBroadcast.setChecked(true);
    EXPECT_TRUE(broadcast->isChecked());
}

TEST_F(QtWindowFixture, MouseClickOnAButtonRunsItsHandlerOnlyWhenEnabled)
{
    showActive();
    int clicks = 0;
    form->btVersion.OnClick = [&] { ++clicks; };  // never the real operation

    form->btVersion.setEnabled(false);
    QTest::mouseClick(pushButton("btVersion"), Qt::LeftButton);
    EXPECT_EQ(clicks, 0);

    form->btVersion.setEnabled(true);
    // The same click now counts, which shows that the earlier 0 came from the disabled state and
    // not from a click that missed.
    QTest::mouseClick(pushButton("btVersion"), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(QtWindowFixture, ErrorInAHandlerRunFromTypingBecomesAnErrorBox)
{
    showActive();
    form->ePGMFileName.OnChange = [] { throw std::runtime_error("path rejected"); };
    QString boxText;
    QString boxTitle;
    // Must exist before the key is sent: answered() is checked straight after keyClicks, so the
    // box has to open and be closed within that call.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        boxText = box->text();
        boxTitle = box->windowTitle();
        box->accept();
    });

    pathBox()->setFocus();
    QTest::keyClicks(pathBox(), "q");

    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(boxText, "path rejected");
    EXPECT_EQ(boxTitle, "zenvar-loader");
    // The typed character stays in the model although the handler threw, and the application must
    // not be left busy.
    EXPECT_EQ(form->ePGMFileName.text(), "q");
    EXPECT_FALSE(application.busy());
}
