#include "toolkit/qt/QtWidgets.h"

#include "toolkit/Application.h"
#include "toolkit/LabelLook.h"
#include "toolkit/StatusLine.h"
#include "toolkit/qt/AccessibleFactory.h"
#include "toolkit/Tile.h"
#include "toolkit/qt/TileWidget.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace tk::qt {

namespace {

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

void place(QWidget* widget, const Control& control, const Form& form)
{
    const Bounds bounds = control.bounds();
    widget->setObjectName(toQString(control.name()));
    widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
    widget->setFont(toQFont(control.font().value_or(form.font())));
}

// Keeps widget showing control from now on: showOwnState brings the control's own
// state across, and every control's enabled and visible state goes with it. A
// hidden widget is skipped by Tab and left out of the window's accessible children.
// The observer holds a QPointer: a model that outlives its widgets then keeps
// working, and its changes simply have nowhere to go.
template <class W>
void follow(W* widget, Control& control, std::function<void(W&)> showOwnState = {})
{
    QPointer<W> guard(widget);
    auto refresh = [guard, &control, showOwnState] {
        if (!guard)
            return;
        if (showOwnState)
            showOwnState(*guard);
        guard->setEnabled(control.enabled());
        if (guard->isHidden() == control.visible()) {
            guard->setVisible(control.visible());
            // The window's accessible children are the controls that show (FormAccessible).
            QAccessibleEvent reordered(guard->parentWidget(), QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&reordered);
        }
    };
    refresh();
    control.setObserver(refresh);
}

QWidget* buildLabel(QWidget* parent, Label& label)
{
    auto* statusLine = dynamic_cast<StatusLine*>(&label);
    auto* widget = new LabelWidget(parent, statusLine != nullptr);
    follow<LabelWidget>(widget, label, [&label](LabelWidget& shown) {
        shown.setText(toQString(label.text()));
        shown.setColor(label.color());
    });
    QPointer<LabelWidget> guard(widget);
    if (statusLine) {
        statusLine->setAnnouncer([guard](const std::string& text) {
            if (guard)
                guard->announce(toQString(text));
        });
    }
    return widget;
}

QWidget* buildEdit(QWidget* parent, Edit& edit, Application& application)
{
    auto* widget = new QLineEdit(parent);
    widget->setMaxLength(std::numeric_limits<int>::max());
    follow<QLineEdit>(widget, edit, [&edit](QLineEdit& shown) {
        const QString text = toQString(edit.text());
        // Setting equal text would move the cursor to the end under the user's hands.
        if (shown.text() != text)
            shown.setText(text);
    });
    // Every change, whoever makes it: typed, or set through the accessibility
    // interface by a screen reader or a voice-control tool (which typing's
    // textEdited never hears). The program's own set comes back with the text the
    // model already has, which changes nothing.
    QObject::connect(widget, &QLineEdit::textChanged, widget, [&edit, &application](const QString& text) {
        application.dispatch([&] { edit.setText(text.toStdString()); });
    });
    return widget;
}

// Return and Enter press the focused button, as Space does. Qt gives them to the
// buttons of dialogs only, and our windows are not dialogs.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            click();
        else
            QPushButton::keyPressEvent(event);
    }
};

QWidget* buildButton(QWidget* parent, Button& button)
{
    // The "&" in the caption gives the Alt+letter accelerator.
    auto* widget = new PushButton(toQString(button.caption()), parent);
    follow<QPushButton>(widget, button);
    // Button::click runs the handler through the application and ignores a disabled button.
    QObject::connect(widget, &QPushButton::clicked, widget, [&button] { button.click(); });
    return widget;
}

QWidget* buildCheckBox(QWidget* parent, CheckBox& checkBox, Application& application)
{
    auto* widget = new QCheckBox(parent);
    // Its caption is also its accessible name, unless a label names it.
    follow<QCheckBox>(widget, checkBox, [&checkBox](QCheckBox& shown) {
        const QString caption = toQString(checkBox.caption());
        if (shown.text() != caption)
            shown.setText(caption);
        if (shown.isChecked() != checkBox.checked())
            shown.setChecked(checkBox.checked());
    });
    QObject::connect(widget, &QCheckBox::toggled, widget, [&checkBox, &application](bool checked) {
        application.dispatch([&] { checkBox.setChecked(checked); });
    });
    return widget;
}

// Shows the percentage as its text, and tells assistive technology its value.
QWidget* buildProgressBar(QWidget* parent, ProgressBar& progressBar)
{
    auto* widget = new QProgressBar(parent);
    widget->setRange(0, 100);
    widget->setTextVisible(true);
    follow<QProgressBar>(widget, progressBar,
                         [&progressBar](QProgressBar& shown) { shown.setValue(progressBar.position()); });
    return widget;
}

QWidget* buildTile(QWidget* parent, Tile& tile)
{
    auto* widget = new TileWidget(parent);
    follow<TileWidget>(widget, tile, [&tile](TileWidget& shown) { shown.showTile(tile); });
    return widget;
}

}  // namespace

QFont toQFont(const FontDescription& description)
{
    // An unknown family falls back to the system's nearest match.
    QFont font(QString::fromStdString(description.family));
    if (description.pixelHeight > 0)
        font.setPixelSize(description.pixelHeight);
    return font;
}

QColor toQColor(TColor color, const QPalette& palette)
{
    if (const auto fixed = fixedColor(color))
        return QColor(fixed->red, fixed->green, fixed->blue);
    return palette.color(QPalette::Button);
}

LabelWidget::LabelWidget(QWidget* parent, bool statusLine) : QWidget(parent), statusLine_(statusLine)
{
    installAccessibleFactory();
}

void LabelWidget::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    update();
    // A reader that keeps the name it read hears that it is out of date.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    nameNamedWidget();
}

void LabelWidget::setNamedWidget(QWidget* widget)
{
    namedWidget_ = widget;
    nameNamedWidget();
}

void LabelWidget::nameNamedWidget()
{
    // setAccessibleName tells assistive technology of the new name.
    if (namedWidget_)
        namedWidget_->setAccessibleName(text_);
}

void LabelWidget::announce(const QString& text)
{
    // Said as the line's text being replaced, which is what a screen reader speaks
    // of a live status line (AT-SPI object:text-changed).
    if (!announced_.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, 0, announced_);
        QAccessible::updateAccessibility(&removed);
    }
    announced_ = text;
    QAccessibleTextInsertEvent inserted(this, 0, text);
    QAccessible::updateAccessibility(&inserted);
}

void LabelWidget::setColor(TColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

QFont LabelWidget::fittedFont() const
{
    auto atStretch = [this](int stretch) {
        QFont font = this->font();
        if (stretch != kNormalStretch)
            font.setStretch(stretch);
        return font;
    };
    return atStretch(fittingStretch(
        width(), [&](int stretch) { return QFontMetrics(atStretch(stretch)).horizontalAdvance(text_); }));
}

void LabelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(color_, palette()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(fittedFont());
    painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text_);
}

FormWindow::FormWindow(Form& form) : QWidget(nullptr), form_(form)
{
    installAccessibleFactory();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(toQString(form.caption()));
    setFont(toQFont(form.font()));
    // The window's face is the same neutral colour the labels use for clBtnFace.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    // No layout manager: the controls keep their positions when the window is
    // resized, unless the form lays them out anew (resizeEvent).
    resize(form.clientWidth(), form.clientHeight());
    if (form.sizing())
        setMinimumSize(form.sizing()->minimumWidth, form.sizing()->minimumHeight);

    std::vector<std::pair<int, QWidget*>> tabStops;
    std::map<const Control*, QWidget*> widgets;
    for (Control* control : form.controls()) {
        QWidget* widget = buildControl(*control);
        if (widget == nullptr)
            continue;
        widgets[control] = widget;
        place(widget, *control, form);
        control->setPlacementObserver([guard = QPointer<QWidget>(widget), control, &form] {
            if (guard)
                place(guard, *control, form);
        });
        if (control->tabOrder() >= 0)
            tabStops.emplace_back(control->tabOrder(), widget);
        else
            widget->setFocusPolicy(Qt::NoFocus);
    }
    nameControlsByTheirLabels(widgets);
    bindFocus(widgets);
    std::stable_sort(tabStops.begin(), tabStops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
    // The first tab stop has the focus when the window first becomes active.
    if (!tabStops.empty())
        tabStops.front().second->setFocus(Qt::OtherFocusReason);
}

void FormWindow::bindFocus(const std::map<const Control*, QWidget*>& widgets)
{
    // The window's focus widget is the one that has the keyboard, or gets it when the
    // window is next active: the window itself once the focus is parked there. The
    // widgets are the window's children and go with it.
    QPointer<FormWindow> guard(this);
    auto focused = [guard, widgets]() -> Control* {
        for (const auto& [control, widget] : widgets) {
            if (guard && widget == guard->focusWidget())
                return const_cast<Control*>(control);
        }
        return nullptr;
    };
    auto moveTo = [guard, widgets](Control* control) {
        if (!guard)
            return;
        QWidget* target = widgets.contains(control) ? widgets.at(control) : guard.data();
        target->setFocus(Qt::OtherFocusReason);
    };
    form_.bindFocus({focused, moveTo});
}

void FormWindow::nameControlsByTheirLabels(const std::map<const Control*, QWidget*>& widgets)
{
    for (const auto& [control, widget] : widgets) {
        const auto* label = dynamic_cast<const Label*>(control);
        if (!label || !label->focusControl() || !widgets.contains(label->focusControl()))
            continue;
        static_cast<LabelWidget*>(widget)->setNamedWidget(widgets.at(label->focusControl()));
    }
}

QWidget* FormWindow::buildControl(Control& control)
{
    Application& application = form_.application();
    if (auto* label = dynamic_cast<Label*>(&control))
        return buildLabel(this, *label);
    if (auto* edit = dynamic_cast<Edit*>(&control))
        return buildEdit(this, *edit, application);
    if (auto* button = dynamic_cast<Button*>(&control))
        return buildButton(this, *button);
    if (auto* checkBox = dynamic_cast<CheckBox*>(&control))
        return buildCheckBox(this, *checkBox, application);
    if (auto* progressBar = dynamic_cast<ProgressBar*>(&control))
        return buildProgressBar(this, *progressBar);
    if (auto* tile = dynamic_cast<Tile*>(&control))
        return buildTile(this, *tile);
    return nullptr;
}

void FormWindow::closeApproved()
{
    closeApproved_ = true;
    close();
    closeApproved_ = false;
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    form_.resized(width(), height(), isMaximized());
}

void FormWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        form_.resized(width(), height(), isMaximized());
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    if (closeApproved_ || form_.application().requestClose(form_))
        event->accept();
    else
        event->ignore();
}

}  // namespace tk::qt
