// What assistive technology reads of the status line through Qt's accessibility
// interfaces, as AT-SPI hands it on to a screen reader: a status bar whose text is
// read in ranges, whole or in part.
#include "QtTestSupport.h"

#include <QAccessible>
#include <QAccessibleTextInterface>

#include <string>

namespace {

struct TextRange {
    int start;
    int end;
    const char* expected;
};

TEST_F(QtWindowFixture, StatusLineIsAStatusBarWhoseTextIsReadInAnyRange)
{
    form->lbPrompt.setText("Update Complete. Turn off power.");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(statusLine());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StatusBar);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Update Complete. Turn off power.");
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 32);

    // A reader asks from an offset to an offset, the end not included: by word, by
    // line, or from where it stopped.
    const TextRange ranges[] = {
        {0, 32, "Update Complete. Turn off power."},
        {0, 6, "Update"},
        {3, 7, "ate "},
        {17, 32, "Turn off power."},
        {5, 5, ""},
    };
    for (const TextRange& range : ranges) {
        EXPECT_EQ(text->text(range.start, range.end).toStdString(), range.expected)
            << "text(" << range.start << ", " << range.end << ")";
    }
}

}  // namespace
