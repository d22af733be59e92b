// One operation at a time. The real window runs Update or Firmware Version against the
// simulated adapter on 127.0.0.1, and a second request arrives while the first runs:
// from the message pass at the end of detection, as a queued click, a key pressed
// twice, Space on the focused button, or a click on another button.
#include "QtTestSupport.h"

#include "sim/SimAdapter.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;
using Input = void (*)(QtWindowFixture&, QWidget* window);

const Commands kBootDetection{".", "I1."};
const Commands kFirmwareDetection{".", "I1.", "AT+MCUFIRMWARE?\r\n"};
constexpr std::int32_t kLastData = 4095;  // two blocks
const std::string kDataBlock = "<data block>";  // stands for any data command in a list of commands

QPushButton* button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(name);
}

void clickUpdate(QtWindowFixture&, QWidget* window)
{
    QTest::mouseClick(button(window, "btPGMLoad"), Qt::LeftButton);
}
void clickVersion(QtWindowFixture&, QWidget* window)
{
    QTest::mouseClick(button(window, "btVersion"), Qt::LeftButton);
}
void clickBrowse(QtWindowFixture&, QWidget* window)
{
    QTest::mouseClick(button(window, "btSelectPGMFile"), Qt::LeftButton);
}
void altU(QtWindowFixture&, QWidget*)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
}
void altV(QtWindowFixture&, QWidget*)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
}
void spaceOnUpdate(QtWindowFixture&, QWidget* window)
{
    button(window, "btPGMLoad")->setFocus();
    QTest::keyClick(button(window, "btPGMLoad"), Qt::Key_Space);
}

struct SecondRequestCase {
    const char* name;
    bool bootloader;
    Input first;
    Input second;
    bool update;  // the first request starts an update, else a version query
};

void PrintTo(const SecondRequestCase& value, std::ostream* out)
{
    *out << value.name;
}

const SecondRequestCase kCases[] = {
    {"UpdateDoubleClick_Firmware", false, clickUpdate, clickUpdate, true},
    {"UpdateDoubleClick_Bootloader", true, clickUpdate, clickUpdate, true},
    {"AltUTwice_Firmware", false, altU, altU, true},
    {"AltUTwice_Bootloader", true, altU, altU, true},
    {"SpaceTwiceOnUpdate_Firmware", false, spaceOnUpdate, spaceOnUpdate, true},
    {"VersionClickDuringUpdate_Bootloader", true, clickUpdate, clickVersion, true},
    {"BrowseClickDuringUpdate_Firmware", false, clickUpdate, clickBrowse, true},
    {"VersionDoubleClick_Firmware", false, clickVersion, clickVersion, false},
    {"VersionDoubleClick_Bootloader", true, clickVersion, clickVersion, false},
    {"AltVTwice_Firmware", false, altV, altV, false},
    {"UpdateClickDuringVersion_Bootloader", true, clickVersion, clickUpdate, false},
};

// Long enough for a click made with the keyboard, which Qt delivers after showing the
// button pressed for a moment, to have been delivered.
constexpr int kKeyboardClickMs = 400;

class QtSecondRequest : public QtWindowFixture, public ::testing::WithParamInterface<SecondRequestCase> {
protected:
    void SetUp() override
    {
        sim::SimOptions options;
        options.bootloaderState = GetParam().bootloader;
        adapter.emplace(options);
        link.Port = adapter->port();
        form->eIPAddress.setText("127.0.0.1");
        writeFile(folder.file("IMAGE.ZNVF"), makeImage(kLastData));
        form->ePGMFileName.setText(folder.file("IMAGE.ZNVF").string());
    }

    TempDir folder;
    std::optional<sim::SimAdapter> adapter;
};

TEST_P(QtSecondRequest, StartsNoSecondOperation)
{
    const SecondRequestCase& request = GetParam();
    showActive();

    // The second request comes from the first message pass that the running operation
    // makes: the one at the end of detection.
    bool secondRequestSent = false;
    QTimer whileBusy;
    whileBusy.setInterval(0);
    QObject::connect(&whileBusy, &QTimer::timeout, [&] {
        if (!application.busy())
            return;
        whileBusy.stop();
        secondRequestSent = true;
        request.second(*this, window);
    });
    whileBusy.start();
    // Any box or dialog that comes up is recorded and dismissed.
    QString modalSeen;
    ModalAnswerer answerer([&](QWidget* modal) {
        modalSeen = modal->metaObject()->className();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            modalSeen += ": " + box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });

    const Commands detection = request.bootloader ? kBootDetection : kFirmwareDetection;
    request.first(*this, window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return adapter->commands().size() >= detection.size(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !application.busy(); }, 10000));
    QTest::qWait(kKeyboardClickMs);  // a click still on its way would start now

    EXPECT_TRUE(secondRequestSent) << "the first operation let no message through";
    EXPECT_FALSE(answerer.answered()) << modalSeen.toStdString();
    Commands expected = detection;
    std::string finalText;
    if (request.update) {
        expected.insert(expected.end(), {"AT+MCUFIRMWARE=\r\n", "P1."});
        expected.insert(expected.end(), 2, kDataBlock);
        expected.push_back("X");
        finalText = "Update Complete. Turn off power.";
    } else {
        finalText = request.bootloader ? "Version information is not available, but MC is ready for updating."
                                       : "10.00.FE";
    }
    Commands received = adapter->commands();
    for (auto& command : received)
        if (command.size() == 1024)
            command = kDataBlock;
    EXPECT_EQ(received, expected);
    EXPECT_EQ(form->lbPrompt.text(), finalText);
    EXPECT_EQ(form->lbPrompt.color(), request.update ? tk::clLime : tk::clBtnFace);
    EXPECT_TRUE(pushButton("btPGMLoad")->isEnabled());
    EXPECT_TRUE(pushButton("btVersion")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(DuringDetection, QtSecondRequest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
