#pragma once

#include "toolkit/Controls.h"
#include "toolkit/Form.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QPaintEvent;

namespace tk::qt {

QFont toQFont(const FontDescription& description);
// clBtnFace is the palette's button face; the other two are fixed colours.
QColor toQColor(TColor color, const QPalette& palette);

// A label paints its whole area in its background colour and its text on one line,
// centred across the width, at the top.
class LabelWidget : public QWidget {
    Q_OBJECT
public:
    explicit LabelWidget(QWidget* parent);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    TColor color() const { return color_; }
    void setColor(TColor color);
    // The font the text is drawn in: the widget's own, narrowed when the text would
    // not fit the width otherwise.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    TColor color_ = clBtnFace;
};

// The top-level window of a Form, with one widget per control. A close request from
// the window system is put to the tk::Application, which holds it back while an
// event handler runs; closeApproved() then closes the window for good.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(Form& form);

    Form& form() { return form_; }
    void closeApproved();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildControl(Control& control);

    Form& form_;
    bool closeApproved_ = false;
};

}  // namespace tk::qt
