#include "ResultText.h"

#include "DetectionReport.h"

namespace flash {
namespace {

using Problem = zenvar::ImageProblem;

std::string imageProblemText(const Problem& problem)
{
    switch (problem.kind) {
    case Problem::Kind::CannotOpen: return problem.openFailure;
    case Problem::Kind::WrongSize:
        return (problem.size < 0 ? std::string("its size cannot be told")
                                 : "it holds " + std::to_string(problem.size) + " bytes") +
               "; an image for this device holds " + std::to_string(problem.imageSize);
    case Problem::Kind::WrongDeviceType:
        return "it is for device type " + std::to_string(problem.imageDeviceType) + " (the byte at offset " +
               std::to_string(problem.deviceTypeOffset) + "); the controller is type " +
               std::to_string(problem.controllerDeviceType);
    case Problem::Kind::None: break;
    }
    return "";
}

}  // namespace

std::string messageText(const station::OperationResult& result)
{
    if (result.errorSource == station::ErrorSource::Start)
        return "Cannot start this target: " + result.errorText;
    return station::resultMessage(result);
}

std::string fileDetail(const station::OperationResult& result, const std::string& imagePath)
{
    if (result.errorSource == station::ErrorSource::ImageFile)
        return "The firmware file: " + imagePath;
    if (result.report.imageProblem.kind == Problem::Kind::None)
        return "";
    return imagePath + ": " + imageProblemText(result.report.imageProblem) + ".";
}

std::string resultDetail(const station::OperationResult& result, const RunRequest& run)
{
    if (!result.socketError)
        return fileDetail(result, run.imagePath);
    std::string causes = likelyCauses(run, &*result.socketError);
    causes.pop_back();
    return causes;
}

}  // namespace flash
