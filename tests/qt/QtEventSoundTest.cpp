// The desktop's event sounds through libcanberra: by names the freedesktop sound
// theme has, and harmless on a machine without a sound device, as the tests' is.
#include "toolkit/qt/EventSounds.h"
#include "toolkit/qt/QtPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(QtEventSounds, EachSoundIsOneTheFreedesktopThemeHas)
{
    const std::filesystem::path theme = "/usr/share/sounds/freedesktop/stereo";
    for (tk::EventSound sound : {tk::EventSound::Done, tk::EventSound::Failed}) {
        const std::string id = tk::qt::EventSounds::eventId(sound);
        EXPECT_TRUE(std::filesystem::exists(theme / (id + ".oga"))) << id;
    }
    EXPECT_NE(std::string(tk::qt::EventSounds::eventId(tk::EventSound::Done)),
              tk::qt::EventSounds::eventId(tk::EventSound::Failed));
}

// A platform that played into no device still ends: its sound thread is not stuck.
TEST(QtEventSounds, PlayingWithoutASoundDeviceNeitherFailsNorHoldsTheWindowUp)
{
    {
        tk::QtPlatform platform;
        for (int round = 0; round < 3; ++round) {
            platform.playSound(tk::EventSound::Done);
            platform.playSound(tk::EventSound::Failed);
        }
    }
    SUCCEED();
}

}  // namespace
