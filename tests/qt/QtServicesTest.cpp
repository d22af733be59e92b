// The services the window relies on: the status line's painting, the error box, the
// open dialog, processing pending messages, and closing only between handlers.
#include "QtTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>
#include <QWindow>

#include <stdexcept>

// ---- Status line ----

namespace {

// When buttonFace is true the expected pixel comes from the widget's palette and fixed is ignored,
// so the BtnFace row needs no real value there.
struct ColorCase {
    const char* name;
    tk::TColor color;
    bool buttonFace;  // the palette's button face rather than a fixed colour
    QRgb fixed;
};

const ColorCase kColors[] = {
    {"Lime", tk::clLime, false, qRgb(0, 255, 0)},
    {"Red", tk::clRed, false, qRgb(255, 0, 0)},
    {"BtnFace", tk::clBtnFace, true, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ColorCase. Without it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const ColorCase& value, std::ostream* out)
{
    *out << value.name;
}


// The palette is read from the widget under test at the time of the call, so the button face case
// follows whatever style Qt runs with.
QRgb expectedRgb(const ColorCase& colorCase, const QWidget* widget)
{
    return colorCase.buttonFace ? widget->palette().color(QPalette::Button).rgb() : colorCase.fixed;
}

// The smallest rectangle holding every pixel that differs from background.
QRect inkBounds(const QImage& image, QRgb background)
{
    // A default QRect is null, and uniting it with a rectangle gives that rectangle, so the first
    // differing pixel sets the bounds. Differing pixels at (3,4) and (5,4) give x from 3 to 5, a
    // width of 3. An image that is all background returns the null rectangle, which callers detect
    // with isNull().
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace

class QtStatusColor : public QtWindowFixture, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(QtStatusColor, StatusLinePaintsItsWholeAreaInItsColour)
{
    const ColorCase& colorCase = GetParam();
    // Start from another colour so that every case is a real change.
    form->lbPrompt.setColor(colorCase.color == tk::clRed ? tk::clLime : tk::clRed);
    form->lbPrompt.setColor(colorCase.color);
    platform.processMessages();

    // The status line holds no text yet, so every pixel must be the colour.
    const QImage image = statusLine()->grab().toImage();
    // inkBounds also returns a null rectangle for an image without pixels, so the size is asserted
    // first. Otherwise a failed grab would pass as a perfectly coloured line. The figures are
    // device pixels, so this also requires a scale factor of 1.
    ASSERT_EQ(image.size(), QSize(494, 35));
    const QRect offColour = inkBounds(image, expectedRgb(colorCase, statusLine()));
    EXPECT_TRUE(offColour.isNull()) << "off-colour pixels from " << offColour.x() << "," << offColour.y();
}

// The instantiation covers each TEST_P of QtStatusColor, including the one below it. The row's
// name becomes part of the test name, so it must be unique within the table and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Colors, QtStatusColor, ::testing::ValuesIn(kColors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(QtStatusColor, StatusTextIsOneLineCentredAtTheTop)
{
    const ColorCase& colorCase = GetParam();
    form->lbPrompt.setText("Update Complete. Turn off power.");
    form->lbPrompt.setColor(colorCase.color);
    platform.processMessages();
    EXPECT_EQ(statusLine()->text(), "Update Complete. Turn off power.");

    const QImage image = statusLine()->grab().toImage();
    const QRect ink = inkBounds(image, expectedRgb(colorCase, statusLine()));
    ASSERT_FALSE(ink.isNull());
    // The font's line height is the yardstick for a single line. With a height of 16, the ink must
    // begin by row 8 and end by row 16; a second line would reach further down and fail.
    const int lineHeight = QFontMetrics(statusLine()->font()).height();
    // For a width of 494 the middle is 247, so the ink's centre may lie from 244 to 250. The slack
    // allows for glyphs whose ink does not fill their advance width evenly.
    EXPECT_NEAR(ink.center().x(), image.width() / 2, 3);
    EXPECT_LE(ink.top(), lineHeight / 2);
    EXPECT_LE(ink.bottom(), lineHeight);
    // The background shows left and right of the text and below it.
    EXPECT_GT(ink.left(), 100);
    // With the asserted size of 494 by 35 in the test above, this means a right edge left of 394,
    // and the next check a bottom edge above row 25.
    EXPECT_LT(ink.right(), image.width() - 100);
    EXPECT_LT(ink.bottom(), image.height() - 10);
}

TEST_F(QtWindowFixture, StatusLineRepaintsOnlyWhenPendingMessagesAreProcessed)
{
    showActive();
    // The screen can only be read once the window is exposed. The processMessages() call after it
    // lets the first painting finish, so the button face pixel below is a settled starting point.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    platform.processMessages();
    // What has reached the screen, as opposed to QWidget::grab's fresh rendering.
    auto onScreen = [&] { return window->screen()->grabWindow(window->winId()).toImage(); };
    // The label lies at (8,160) and is 35 high, so this is the point (10,193), two pixels in and
    // on its second to last row. Text centred at the top does not reach it, so the pixel shows
    // background before and after the text is set.
    const QPoint insideStatusLine(8 + 2, 160 + 33);
    const QRgb face = window->palette().color(QPalette::Button).rgb();
    ASSERT_EQ(onScreen().pixel(insideStatusLine), face);

    form->lbPrompt.setColor(tk::clLime);
    form->lbPrompt.setText("Trying to connect to a Zenvar WiFi adapter ...");
    // The screen must still show the old colour here, since no messages were processed after the
    // two setters. This is the half of the test that catches an immediate repaint.
    EXPECT_EQ(onScreen().pixel(insideStatusLine), face);

    platform.processMessages();
    EXPECT_EQ(onScreen().pixel(insideStatusLine), qRgb(0, 255, 0));
    EXPECT_EQ(statusLine()->text(), "Trying to connect to a Zenvar WiFi adapter ...");
}

// ---- Error box ----

namespace {

// Holds copies of what the box showed, because the checks run after the raising call has returned
// and the box may be gone by then. The parent is only compared as an address.
struct BoxRecord {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    QWidget* parent = nullptr;
};

// The raise function gets the fixture's application, so one test body covers both a direct call to
// ShowErrorBox and exceptions that leave a dispatched handler.
struct ErrorBoxCase {
    const char* name;
    std::function<void(tk::Application&)> raise;
    const char* title;
    const char* text;
};

// The caption tells the two routes apart: a direct ShowErrorBox call is captioned Error, while an
// escaped exception gets the title the fixture gave the application. The second row also expects
// the CR LF pair to reach the box as a single line feed. An int has no what(), so the last row
// expects a fixed text.
const ErrorBoxCase kErrorBoxes[] = {
    {"ProgramsOwnError", [](tk::Application& app) { app.ShowErrorBox("Can not connect to a Zenvar WiFi adapter."); },
     "Error", "Can not connect to a Zenvar WiFi adapter."},
    {"ErrorEscapingAHandler",
     [](tk::Application& app) {
         app.dispatch([] { throw std::runtime_error("Socket Error # 10065\r\nNo route to host."); });
     },
     "zenvar-loader", "Socket Error # 10065\nNo route to host."},
    {"UnknownErrorEscapingAHandler", [](tk::Application& app) { app.dispatch([] { throw 42; }); }, "zenvar-loader",
     "Unknown error."},
};

void PrintTo(const ErrorBoxCase& value, std::ostream* out)
{
    *out << value.name;
}


}  // namespace

class QtErrorBox : public QtWindowFixture, public ::testing::WithParamInterface<ErrorBoxCase> {};

TEST_P(QtErrorBox, ShowsTextCaptionErrorIconAndOneOkButtonUntilDismissed)
{
    const ErrorBoxCase& errorBox = GetParam();
    showActive();
    BoxRecord record;
    // Must be set up before raise is called, because that call blocks in the box's own event loop.
    // The answerer's timer fires inside that loop and closes the box from there.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed ASSERT here leaves only the lambda, not the test. ModalAnswerer then rejects
        // the dialog if it is still visible, so the blocked call returns and the test goes on to
        // its own checks.
        ASSERT_NE(box, nullptr);
        record = {box->windowTitle(), box->text(),   box->icon(),
                  box->standardButtons(), box->isModal(), box->parentWidget()};
        // Clicking comes last, since it dismisses the box whose properties were just recorded.
        box->button(QMessageBox::Ok)->click();
    });

    errorBox.raise(application);

    ASSERT_TRUE(answerer.answered()) << "no box came up, or the call returned while it was up";
    EXPECT_EQ(record.title, errorBox.title);
    EXPECT_EQ(record.text, errorBox.text);
    EXPECT_EQ(record.icon, QMessageBox::Critical);
    EXPECT_EQ(record.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(record.modal);
    EXPECT_EQ(record.parent, window);
    // Two of the cases leave the handler by an exception, so this checks that the application's
    // busy state is cleared on that path as well.
    EXPECT_FALSE(application.busy());
}

INSTANTIATE_TEST_SUITE_P(Boxes, QtErrorBox, ::testing::ValuesIn(kErrorBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Open dialog ----

class QtOpenDialog : public QtWindowFixture {
protected:
    // The dialog runs in ExistingFile mode and refuses names that are not on disk, so the files
    // the tests confirm must be created first; their contents do not matter. A failed ASSERT in
    // SetUp makes GoogleTest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"one.ZNVF", "two.ZNVF", "other.bin"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Confirms path in the next file dialog; records what the dialog offered.
    ModalAnswerer confirm(const QString& path)
    {
        // ModalAnswerer holds a QTimer and its timer callback captures this, so it can be neither
        // copied nor moved. Returning a temporary works because C++17 builds it directly in the
        // caller's variable; naming it first and returning that would not compile. The path is
        // captured by value because the lambda runs after this function has returned.
        return ModalAnswerer([this, path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Read before the name box is changed, because selectedFiles() reflects what is typed
            // there.
            offered = dialog->selectedFiles();
            // Typed as a user would: selectFile leaves a focused name box alone.
            auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(nameBox, nullptr);
            nameBox->setText(path);
            // The call is virtual, so QFileDialog's own accept still runs through the base
            // pointer, with its existence check and default suffix.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides accept()
        });
    }
    ModalAnswerer cancel()
    {
        // Records the offered files just as confirm does, so a test can see what the dialog opened
        // on even when nothing is chosen.
        return ModalAnswerer([this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            offered = dialog->selectedFiles();
            dialog->reject();
        });
    }

    QTemporaryDir folder;
    QStringList offered;
};

TEST_F(QtOpenDialog, OpensModallyWithTheFilterAndDefaultExtension)
{
    QStringList filters;
    QString suffix;
    QString title;
    // This and the next two variables start at values other than the expected ones, so a dialog
    // that never came up cannot satisfy the checks by accident.
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    bool modal = false;
    ModalAnswerer answerer([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        acceptMode = dialog->acceptMode();
        fileMode = dialog->fileMode();
        modal = dialog->isModal();
        dialog->reject();
    });

    EXPECT_FALSE(form->PGMOpenDialog.Execute());

    ASSERT_TRUE(answerer.answered());
    // The bracketed pattern belongs to the display text and is kept. The real pattern follows in
    // parentheses, the form Qt parses.
    EXPECT_EQ(filters, QStringList{"ZenvarWiFi Firmware File[*.ZNVF] (*.ZNVF)"});
    EXPECT_EQ(suffix, "ZNVF");
    EXPECT_EQ(acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(fileMode, QFileDialog::ExistingFile);
    EXPECT_TRUE(modal);
    EXPECT_EQ(form->PGMOpenDialog.fileName(), "");
}

TEST_F(QtOpenDialog, ConfirmedFileComesBackAsAnAbsolutePath)
{
    const QString path = folder.filePath("one.ZNVF");
    auto answerer = confirm(path);
    ASSERT_TRUE(form->PGMOpenDialog.Execute());
    EXPECT_EQ(form->PGMOpenDialog.fileName(), QFileInfo(path).absoluteFilePath().toStdString());
}

TEST_F(QtOpenDialog, TypedNameWithoutExtensionGetsTheDefaultOne)
{
    // The folder holds two.ZNVF but no file named plain two, so the dialog can only accept this
    // name after adding the suffix.
    auto answerer = confirm(folder.filePath("two"));
    ASSERT_TRUE(form->PGMOpenDialog.Execute());
    EXPECT_EQ(form->PGMOpenDialog.fileName(), QFileInfo(folder.filePath("two.ZNVF")).absoluteFilePath().toStdString());
}

TEST_F(QtOpenDialog, OpensOnTheNameLastConfirmedAndKeepsItOnCancel)
{
    const std::string confirmed = QFileInfo(folder.filePath("one.ZNVF")).absoluteFilePath().toStdString();
    {
        // Each answerer serves one dialog and then stops its timer, so the second Execute needs
        // its own. The inner scope ends the first one before that.
        auto answerer = confirm(folder.filePath("one.ZNVF"));
        ASSERT_TRUE(form->PGMOpenDialog.Execute());
    }
    auto answerer = cancel();
    EXPECT_FALSE(form->PGMOpenDialog.Execute());
    ASSERT_TRUE(answerer.answered());
    // The second dialog overwrote offered, so this is what it opened on, not what the first one
    // showed.
    EXPECT_EQ(offered, QStringList{QString::fromStdString(confirmed)});
    EXPECT_EQ(form->PGMOpenDialog.fileName(), confirmed);
}

TEST_F(QtOpenDialog, BrowseButtonFillsThePathBoxAndCancelRestoresTheConfirmedFile)
{
    showActive();
    const QString confirmed = QFileInfo(folder.filePath("one.ZNVF")).absoluteFilePath();
    {
        auto answerer = confirm(confirmed);
        // The click handler runs the dialog to its end, so the click returns only after the
        // answerer has closed it, and the results can be checked at once.
        QTest::mouseClick(pushButton("btSelectPGMFile"), Qt::LeftButton);
        ASSERT_TRUE(answerer.answered());
    }
    EXPECT_EQ(pathBox()->text(), confirmed);
    EXPECT_TRUE(pushButton("btPGMLoad")->isEnabled());

    pathBox()->setFocus();
    // Selecting everything makes the typed keys replace the confirmed path instead of being added
    // to it. The ASSERT below confirms the form has really lost the path before the cancel has to
    // bring it back.
    pathBox()->selectAll();
    QTest::keyClicks(pathBox(), "typed over");
    ASSERT_EQ(form->ePGMFileName.text(), "typed over");

    auto answerer = cancel();
    QTest::mouseClick(pushButton("btSelectPGMFile"), Qt::LeftButton);
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(pathBox()->text(), confirmed);
    EXPECT_EQ(form->ePGMFileName.text(), confirmed.toStdString());
}

TEST_F(QtOpenDialog, BrowseCancelledBeforeAnyConfirmEmptiesThePathBox)
{
    showActive();
    pathBox()->setFocus();
    QTest::keyClicks(pathBox(), "typed");
    ASSERT_TRUE(pushButton("btPGMLoad")->isEnabled());

    // Nothing was confirmed earlier, so cancelling has no file to restore. The typed text must go,
    // and Update must be disabled along with it.
    auto answerer = cancel();
    QTest::mouseClick(pushButton("btSelectPGMFile"), Qt::LeftButton);
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(pathBox()->text(), "");
    EXPECT_FALSE(pushButton("btPGMLoad")->isEnabled());
}

// ---- Closing ----

TEST_F(QtWindowFixture, CloseRequestBetweenHandlersClosesTheWindow)
{
    showActive();
    // The request is only posted, so the window stays open until processMessages() delivers it.
    requestCloseFromWindowSystem(window);
    platform.processMessages();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QtWindowFixture, CloseRequestDuringAHandlerWaitsUntilItReturned)
{
    showActive();
    bool ran = false;
    std::vector<bool> visibleDuringHandler;
    form->btVersion.OnClick = [&] {  // stands in for an operation that processes messages
        ran = true;
        requestCloseFromWindowSystem(window);
        application.ProcessMessages();
        visibleDuringHandler.push_back(window->isVisible());
        // A second pass catches a close that is merely put off until the next round of messages
        // instead of until the handler returns.
        application.ProcessMessages();
        visibleDuringHandler.push_back(window->isVisible());
    };

    QTest::mouseClick(pushButton("btVersion"), Qt::LeftButton);

    EXPECT_TRUE(ran);
    EXPECT_EQ(visibleDuringHandler, (std::vector<bool>{true, true}));
    // No messages are processed between the click and this check, so the held request must take
    // effect as the handler returns.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QtWindowFixture, MessageLoopEndsWhenTheMainWindowCloses)
{
    // Must exist before the loop starts. If the window fails to end the loop, the watchdog exits
    // it after 20 seconds, and its fired flag tells that apart from a proper end.
    LoopWatchdog watchdog;
    bool shownWhenLoopRan = false;
    // A zero timer fires only once the loop is running. The test never shows the window itself, so
    // the flag proves that runMessageLoop did.
    QTimer::singleShot(0, [&] {
        shownWhenLoopRan = window->isVisible();
        requestCloseFromWindowSystem(window);
    });

    platform.runMessageLoop(*form);

    EXPECT_FALSE(watchdog.fired);
    EXPECT_TRUE(shownWhenLoopRan);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QtWindowFixture, MessageLoopOutlivesAHandlerThatSawTheCloseRequest)
{
    LoopWatchdog watchdog;
    bool handlerFinished = false;
    bool visibleAtHandlerEnd = false;
    form->btVersion.OnClick = [&] {
        // The request arrives while the handler is running, and the handler's own ProcessMessages
        // call takes it from the queue. The deferred close must still end the outer loop
        // afterwards, or the watchdog fires.
        requestCloseFromWindowSystem(window);
        application.ProcessMessages();
        visibleAtHandlerEnd = window->isVisible();
        handlerFinished = true;
    };
    QTimer::singleShot(0, [&] { pushButton("btVersion")->click(); });

    platform.runMessageLoop(*form);

    EXPECT_FALSE(watchdog.fired);
    EXPECT_TRUE(handlerFinished);
    EXPECT_TRUE(visibleAtHandlerEnd);
    EXPECT_FALSE(window->isVisible());
}
