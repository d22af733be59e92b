#include "station/ImageCheck.h"

#include "update/ImageFile.h"
#include "update/UpdateOutcome.h"

namespace station {

std::string imageFileDetail(const std::string& imagePath, const std::string& problem)
{
    return imagePath + ": " + problem + ".";
}

std::optional<OperationResult> imageFileRefusal(const std::string& imagePath)
{
    zenvar::ImageFile file;
    if (file.open(imagePath))
        return std::nullopt;
    OperationResult refused;
    refused.operation = Operation::Update;
    refused.status = kFileRefused;
    refused.outcome = zenvar::outcomeWord(zenvar::UpdateOutcome::FileOpenError);
    refused.message = zenvar::outcomeMessage(zenvar::UpdateOutcome::FileOpenError);
    refused.detail = imageFileDetail(imagePath, file.openFailure());
    return refused;
}

}  // namespace station
