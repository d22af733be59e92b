#pragma once

#include "support/TileBoard.h"
#include "toolkit/Application.h"
#include "toolkit/qt/QtPlatform.h"

#include <QWidget>

#include <gtest/gtest.h>

// A board of four tiles, a form whose layout follows its window, drawn by the Qt
// binding.
class QtBoardFixture : public ::testing::Test {
protected:
    tk::QtPlatform platform;
    tk::Application application{platform, "tiles"};
    TileBoard board{application, 4};
    QWidget* window = platform.windowFor(board);
};
