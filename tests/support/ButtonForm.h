#pragma once

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"

// A small form of a test's own, for what the loader's handlers would hide: a box, a
// button and a check box, declared in an order unlike their tab order.
struct ButtonForm : tk::Form {
    tk::CheckBox tick;
    tk::Button go;
    tk::Edit box;
    explicit ButtonForm(tk::Application& application)
        : tk::Form(application, "Buttons", 240, 80, {"Tahoma", 11}),
          tick("tick", {170, 12, 60, 17}, "Tick", 2),
          go(application, "go", {100, 8, 60, 25}, "&Go", 1),
          box("box", {8, 8, 80, 21}, "", 0)
    {
        declare(tick);
        declare(go);
        declare(box);
    }
};
