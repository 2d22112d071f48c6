#pragma once

#include <exception>

#include <QString>

namespace korvis {

// The text of what a worker thread failed with, looking through the wrapper that QtConcurrent
// puts around whatever is not a QException.
QString workerFailureReason(std::exception_ptr failure);

} // namespace korvis
