// Real glibc locales for tests, built with localedef into a folder that LOCPATH can name.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_locales {

// Builds each source (a glibc locale such as "fi_FI", or a source file) as the UTF-8 locale of the
// given name, side by side. -c: a small source may define only some categories.
inline void buildLocales(const std::filesystem::path& folder,
                         const std::vector<std::pair<std::string, std::string>>& sourcesAndNames)
{
    std::string command;
    for (const auto& [source, name] : sourcesAndNames) {
        command += "localedef -c -i '" + source + "' -f UTF-8 '" + (folder / name).string() +
                   "' >/dev/null 2>&1 & ";
    }
    [[maybe_unused]] const int status = std::system((command + "wait").c_str());
}

} // namespace testing_locales
