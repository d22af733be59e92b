#pragma once

#include "toolkit/Controls.h"

#include <string>
#include <vector>

namespace tk {

// A top-level window: caption, client size, default font, and its controls in the
// order it declares them.
class Form {
public:
    Form(Application& application, std::string caption, int clientWidth, int clientHeight, FontDescription font);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    Application& application() { return application_; }
    const std::string& caption() const { return caption_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    const FontDescription& font() const { return font_; }
    const std::vector<Control*>& controls() const { return controls_; }

protected:
    void declare(Control& control) { controls_.push_back(&control); }

private:
    Application& application_;
    std::string caption_;
    int clientWidth_;
    int clientHeight_;
    FontDescription font_;
    std::vector<Control*> controls_;
};

}  // namespace tk
