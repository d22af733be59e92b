/*
 * Passes itself to the application's platform to be shown and stores the confirmed path, which the
 * next run can offer as its starting file.
 */
#include "toolkit/OpenDialog.h"

#include "toolkit/Application.h"
#include "toolkit/Platform.h"

namespace tk {

OpenDialog::OpenDialog(Application& application, std::string name, std::string filter, std::string defaultExt)
    : application_(application), name_(std::move(name)), filter_(std::move(filter)), defaultExt_(std::move(defaultExt)) {}

bool OpenDialog::Execute()
{
    auto chosen = application_.platform().runOpenDialog(*this);
    if (!chosen)
        return false;
    fileName_ = *chosen;
    return true;
}

}  // namespace tk
