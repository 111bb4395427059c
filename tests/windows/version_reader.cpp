// Reads a Windows program's version resource as Explorer's Properties dialog does, through
// GetFileVersionInfoA and VerQueryValueA, and reports it on standard output, a "name=value" line
// each: the numeric FILEVERSION and PRODUCTVERSION, the first translation, and that translation's
// strings.
// Usage: version_reader PROGRAM
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// Prints the failed step with GetLastError's code as an "error=" line and returns 1, which sets it
// apart from the usage error's 2.
int fail(const char* what)
{
    std::printf("error=%s %lu\n", what, GetLastError());
    return 1;
}

void printVersion(const char* name, DWORD high, DWORD low)
{
    std::printf("%s=%u.%u.%u.%u\n", name, HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: version_reader PROGRAM\n", stderr);
        return 2;
    }
    DWORD ignored = 0;
    // Zero means the file has no version resource or could not be read.
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        return fail("no version resource");
    }
    // VerQueryValueA hands back pointers into this buffer, so it must outlive every use of fixed,
    // translation and value.
    std::vector<char> resource(size);
    if (!GetFileVersionInfoA(argv[1], 0, size, resource.data())) {
        return fail("GetFileVersionInfoA");
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" is the VS_FIXEDFILEINFO structure.
    if (!VerQueryValueA(resource.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        return fail("no fixed file information");
    }
    printVersion("FILEVERSION", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    printVersion("PRODUCTVERSION", fixed->dwProductVersionMS, fixed->dwProductVersionLS);

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    if (!VerQueryValueA(resource.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        return fail("no translation");
    }
    // Language then code page, four hex digits each, as in the StringFileInfo block's name: 0x0409
    // and 0x04E4 give "040904E4".
    std::printf("Translation=%04X%04X\n", translation->language, translation->codePage);

    for (const char* name : {"FileDescription", "FileVersion", "InternalName", "OriginalFilename",
                             "ProductName", "ProductVersion"}) {
        char path[128];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\%s", translation->language,
                      translation->codePage, name);
        char* value = nullptr;
        // A string missing from the table prints no line at all.
        if (VerQueryValueA(resource.data(), path, reinterpret_cast<void**>(&value), &length)) {
            std::printf("%s=%s\n", name, value);
        }
    }
    return 0;
}
