// Runs the built zorv as a user would: a copy in its own folder, started from elsewhere.
#pragma once

#include "files.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace testing_files {

struct ProgramRun {
    int exitCode;
    std::string standardError;
};

// Runs the program through the shell, in workingFolder, without a display. environment is put
// before the command, as in "LC_ALL=fi_FI.UTF-8".
inline ProgramRun runProgram(const fs::path& program, const fs::path& workingFolder,
                             const std::string& arguments = "", const std::string& environment = "")
{
    TempFolder output;
    const fs::path errors = output / "stderr";
    const std::string command = "cd '" + workingFolder.string() + "' && env -u DISPLAY " +
                                environment + " '" + program.string() + "' " + arguments + " 2>'" +
                                errors.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileContent(errors).value_or("")};
}

} // namespace testing_files
