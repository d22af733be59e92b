#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tk {

class Application;

// The three colours the program paints its status line with.
enum TColor { clBtnFace, clLime, clRed };

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

struct FontDescription {
    std::string family;
    int pixelHeight = 0;
    bool operator==(const FontDescription&) const = default;
};

// What every control has: a name, a place in the client area, an optional font of
// its own, a tab position and an enabled state. The toolkit binding that draws the
// control registers an observer and refreshes the widget whenever the state changes.
class Control {
public:
    Control(std::string name, Bounds bounds, std::optional<FontDescription> font = {}, int tabOrder = -1);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }
    Bounds bounds() const { return bounds_; }
    const std::optional<FontDescription>& font() const { return font_; }  // empty: the window's font
    // A layout that follows the window moves the control and sizes its font anew.
    void setBounds(Bounds bounds);
    void setFont(std::optional<FontDescription> font);
    int tabOrder() const { return tabOrder_; }                     // -1: not a tab stop

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // A hidden control is neither drawn nor read by assistive technology, and takes
    // no input: the slots of a window whose rows come and go.
    bool visible() const { return visible_; }
    void setVisible(bool visible);

    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }
    // The binding's observer of the bounds and the font, apart from the state's: a
    // layout moves many controls at once, a state changes much more often.
    void setPlacementObserver(std::function<void()> observer) { placementObserver_ = std::move(observer); }

protected:
    void changed();

private:
    std::string name_;
    Bounds bounds_;
    std::optional<FontDescription> font_;
    int tabOrder_;
    bool enabled_ = true;
    bool visible_ = true;
    std::function<void()> observer_;
    std::function<void()> placementObserver_;
};

class Label : public Control {
public:
    Label(std::string name, Bounds bounds, std::string text, std::optional<FontDescription> font = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    TColor color() const { return color_; }
    void setColor(TColor color);

    // The control this label names. Assistive technology reads the label's text as
    // that control's name, as a sighted user reads the label before the box.
    Control* focusControl() const { return focusControl_; }
    void setFocusControl(Control& control) { focusControl_ = &control; }

protected:
    // Takes text without telling the binding; true when it differs from the last.
    bool replaceText(const std::string& text);

private:
    std::string text_;
    TColor color_ = clBtnFace;
    Control* focusControl_ = nullptr;
};

// Single-line edit box without a length limit. OnChange fires on every real change
// of the text, whether typed, set by the program or set by assistive technology,
// and never for a set that leaves the text as it was.
class Edit : public Control {
public:
    Edit(std::string name, Bounds bounds, std::string text, int tabOrder);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);

    std::function<void()> OnChange;

private:
    std::string text_;
};

// Push button whose caption marks its accelerator letter with "&".
class Button : public Control {
public:
    Button(Application& application, std::string name, Bounds bounds, std::string caption, int tabOrder);

    const std::string& caption() const { return caption_; }
    char accelerator() const;  // the letter after "&", upper case; 0 when none

    // A click as the user makes it: nothing happens while the button is disabled.
    // The handler runs under the application's default error handler.
    void click();

    std::function<void()> OnClick;

private:
    Application& application_;
    std::string caption_;
};

class CheckBox : public Control {
public:
    CheckBox(std::string name, Bounds bounds, std::string caption, int tabOrder);

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    bool checked() const { return checked_; }
    void setChecked(bool checked);

private:
    std::string caption_;
    bool checked_ = false;
};

// A bar that fills from left to right as a piece of work goes on, from 0 to 100 %.
// Assistive technology reads it by the label that names it, with its value.
class ProgressBar : public Control {
public:
    ProgressBar(std::string name, Bounds bounds);

    int position() const { return position_; }
    // Percent; values outside 0 to 100 are taken as the nearer end.
    void setPosition(int percent);

private:
    int position_ = 0;
};

}  // namespace tk
