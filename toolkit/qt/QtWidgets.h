#pragma once

#include "toolkit/Controls.h"
#include "toolkit/Form.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

class QCloseEvent;
class QEvent;
class QPaintEvent;
class QResizeEvent;

namespace tk::qt {

QFont toQFont(const FontDescription& description);
// clBtnFace is the palette's button face; the other two are fixed colours.
QColor toQColor(TColor color, const QPalette& palette);

// A label paints its whole area in its background colour and its text on one line,
// centred across the width, at the top. Assistive technology reads it through
// LabelAccessible: as a label, or as the status line.
class LabelWidget : public QWidget {
    Q_OBJECT
public:
    LabelWidget(QWidget* parent, bool statusLine);

    bool isStatusLine() const { return statusLine_; }
    // The control this label names, if any: it is called by the label's text, now
    // and whenever the text changes.
    QWidget* namedWidget() const { return namedWidget_; }
    void setNamedWidget(QWidget* widget);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // Tells assistive technology to speak text, as the line's new content.
    void announce(const QString& text);
    TColor color() const { return color_; }
    void setColor(TColor color);
    // The font the text is drawn in: the widget's own, narrowed when the text would
    // not fit the width otherwise.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void nameNamedWidget();

    bool statusLine_;
    QPointer<QWidget> namedWidget_;
    QString text_;
    QString announced_;
    TColor color_ = clBtnFace;
};

// The top-level window of a Form, with one widget per control, each placed anew
// when the form moves it. A close request from the window system is put to the
// tk::Application, which holds it back while an event handler runs;
// closeApproved() then closes the window for good. Each change of the window's size
// is told to the form.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(Form& form);

    Form& form() { return form_; }
    void closeApproved();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildControl(Control& control);
    // Each control a label names is called by the label's text, and the label says whom it names.
    void nameControlsByTheirLabels(const std::map<const Control*, QWidget*>& widgets);
    // The form moves the focus among the widgets, or onto the window itself.
    void bindFocus(const std::map<const Control*, QWidget*>& widgets);

    Form& form_;
    bool closeApproved_ = false;
};

}  // namespace tk::qt
