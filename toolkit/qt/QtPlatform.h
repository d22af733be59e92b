#pragma once

#include "toolkit/Platform.h"

#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tk {

namespace qt {
class EventSounds;
class FormWindow;
}

// The toolkit layer drawn with Qt 6 Widgets. A QApplication must exist before the
// platform is created and outlive it.
class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    // The window of form, built with its controls on first use. The platform owns it;
    // the form must outlive any input the window still processes.
    QWidget* windowFor(Form& form);

    void runMessageLoop(Form& mainForm) override;
    void processMessages() override;
    std::optional<std::string> runOpenDialog(const OpenDialog& dialog) override;
    void showErrorBox(const std::string& text, const std::string& caption) override;
    bool askYesNo(const std::string& text, const std::string& caption, Answer byDefault) override;
    void postToWindowThread(std::function<void()> work) override;
    void closeMainWindow(Form& mainForm) override;
    // Through libcanberra, by the freedesktop sound theme's names.
    void playSound(EventSound sound) override;

private:
    QWidget* dialogParent() const;

    std::map<const Form*, std::unique_ptr<qt::FormWindow>> windows_;
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<qt::EventSounds> sounds_;  // on the first sound
};

// "Display|pattern[;pattern]|Display|pattern..." as Qt name filters:
// "Display (pattern [pattern])".
QStringList toQtNameFilters(const std::string& filter);

}  // namespace tk
