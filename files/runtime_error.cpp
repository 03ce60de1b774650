/*
 * Maps run-time error numbers to fixed English texts and puts that text in front of the caller's
 * detail in the exception's message.
 */
#include "files/runtime_error.h"

namespace files {

std::string describeErrorNumber(int number) {
    switch (number) {
        case error_number::BadFileName:
            return "Bad file name or number";
        case error_number::FileNotFound:
            return "File not found";
        case error_number::DeviceIo:
            return "Device I/O error";
        case error_number::DiskFull:
            return "Disk full";
        case error_number::InputPastEndOfFile:
            return "Input past end of file";
        case error_number::PermissionDenied:
            return "Permission denied";
        case error_number::PathFileAccess:
            return "Path/File access error";
        case error_number::PathNotFound:
            return "Path not found";
        // A number with no text here still gives a message, 5 becoming "Error 5".
        default:
            return "Error " + std::to_string(number);
    }
}

// For 53 and "a.txt", what() reads "File not found: a.txt".
RuntimeError::RuntimeError(int number, const std::string& detail)
    : std::runtime_error(describeErrorNumber(number) + ": " + detail), m_number(number) {}

}  // namespace files
