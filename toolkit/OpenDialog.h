#pragma once

#include <string>

namespace tk {

class Application;

// A modal file-open dialog with one filter entry and a default extension. Its file
// name persists between uses and keeps the last confirmed value on a cancel.
class OpenDialog {
public:
    OpenDialog(Application& application, std::string name, std::string filter, std::string defaultExt);

    const std::string& name() const { return name_; }
    // "Display name|pattern", one entry.
    const std::string& filter() const { return filter_; }
    const std::string& defaultExt() const { return defaultExt_; }
    const std::string& fileName() const { return fileName_; }

    // True when the user confirmed a file; fileName then holds its full path.
    bool Execute();

private:
    Application& application_;
    std::string name_;
    std::string filter_;
    std::string defaultExt_;
    std::string fileName_;
};

}  // namespace tk
