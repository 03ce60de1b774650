#pragma once

#include <stdexcept>
#include <string>

namespace files {

// The run-time error numbers that file operations fail with. The programs single out
// PathNotFound; the others are told apart for the player's messages and for tests.
namespace error_number {
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIo = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
}  // namespace error_number

// The short standard description of an error number ("Path not found" for 76).
std::string describeErrorNumber(int number);

// A failed file operation: its run-time error number, and what happened to which file.
class RuntimeError : public std::runtime_error {
  public:
    RuntimeError(int number, const std::string& detail);

    int number() const noexcept { return m_number; }

  private:
    int m_number;
};

}  // namespace files
