// The one handler for an exception that escapes a program's work, std::bad_alloc included:
// one line on standard error and exit status 70, never an abort. Whatever the work holds
// (the terminal, the working copy, a recording's temporary file) is given back as it unwinds.
#pragma once

#include <functional>
#include <string>

namespace app {

int end_internal_errors(const std::string& program, const std::function<int()>& work) noexcept;

}  // namespace app
