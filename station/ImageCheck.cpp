#include "station/ImageCheck.h"

#include "update/ImageFile.h"

namespace station {

std::optional<OperationResult> imageFileRefusal(const std::string& imagePath)
{
    zenvar::ImageFile file;
    if (file.open(imagePath))
        return std::nullopt;
    OperationResult refused;
    refused.operation = Operation::Update;
    refused.status = kFileRefused;
    refused.outcome = Outcome::FileOpenError;
    refused.report.imageProblem.kind = zenvar::ImageProblem::Kind::CannotOpen;
    refused.report.imageProblem.openFailure = file.openFailure();
    return refused;
}

}  // namespace station
