// Where a form's keyboard focus waits while an operation runs, and where it goes
// after, on the headless binding, whose focus is a variable the test moves.

#include "support/ButtonForm.h"

#include "toolkit/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The form's tab order (box, go, tick) decides where a lost focus lands.
TEST(FormFocus, ComesBackToTheControlThatHadItOrElseToTheFirstEnabledTabStop)
{
    tk::HeadlessPlatform platform;
    tk::Application application{platform, "test"};
    ButtonForm form(application);
    platform.showWindow(form);

    struct Case {
        const char* name;
        tk::Control* before;
        std::vector<tk::Control*> disabledMeanwhile;
        tk::Control* movedByTheUser;
        int parked;  // times, as operations nested in one another would
        tk::Control* after;
        std::vector<tk::Control*> hiddenMeanwhile = {};
    };
    const Case cases[] = {
        {"the control that had it", &form.go, {}, nullptr, 1, &form.go},
        {"nowhere before: the first tab stop", nullptr, {}, nullptr, 1, &form.box},
        {"its control disabled: the first tab stop", &form.go, {&form.go}, nullptr, 1, &form.box},
        {"the first tab stop disabled too: the next enabled one", &form.go, {&form.go, &form.box}, nullptr, 1,
         &form.tick},
        {"no enabled tab stop: the window keeps it", &form.go, {&form.go, &form.box, &form.tick}, nullptr, 1,
         nullptr},
        {"put on a control by the user meanwhile", &form.go, {}, &form.tick, 1, &form.tick},
        {"parked twice", &form.go, {}, nullptr, 2, &form.go},
        {"its control and the first tab stop hidden: the next shown one", &form.go, {}, nullptr, 1, &form.tick,
         {&form.go, &form.box}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (tk::Control* control : form.controls()) {
            control->setEnabled(true);
            control->setVisible(true);
        }
        platform.focused = c.before;
        for (int i = 0; i < c.parked; ++i)
            form.parkFocus();
        EXPECT_EQ(platform.focused, nullptr);
        for (tk::Control* control : c.disabledMeanwhile)
            control->setEnabled(false);
        for (tk::Control* control : c.hiddenMeanwhile)
            control->setVisible(false);
        if (c.movedByTheUser != nullptr)
            platform.focused = c.movedByTheUser;
        form.restoreFocus();
        EXPECT_EQ(platform.focused, c.after);
    }

    // Brought back without having been parked, it stays where it is, on the window too.
    for (tk::Control* where : {static_cast<tk::Control*>(&form.tick), static_cast<tk::Control*>(nullptr)}) {
        platform.focused = where;
        form.restoreFocus();
        EXPECT_EQ(platform.focused, where);
    }
}

// The window closed while an operation ran: the operation's end has no focus to
// bring back, and no window to ask.
TEST(FormFocus, AWindowGoneDuringAnOperationLeavesNothingToBringBack)
{
    tk::HeadlessPlatform platform;
    tk::Application application{platform, "test"};
    ButtonForm form(application);
    platform.showWindow(form);
    platform.focused = &form.go;
    form.parkFocus();
    form.bindFocus({});
    EXPECT_NO_THROW(form.restoreFocus());
    EXPECT_NO_THROW(form.parkFocus());
}

}  // namespace
