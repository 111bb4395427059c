// Reads a program's file icon as Explorer does: the first icon group among the program's resources
// (the one that ExtractIconExA takes as icon 0), the images that the group lists, and for each
// size that Explorer shows, the image that Windows picks from the group for it
// (LookupIconIdFromDirectoryEx), made into an icon. Reports on standard output, a "name=value" line
// each: group, images (width x height x bits, in the group's order), extracted (how many icons
// ExtractIconExA finds), and shownN for N = 16, 32, 48 and 256 (the picked icon's width x height).
// Usage: icon_reader PROGRAM
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

#pragma pack(push, 2)
struct GroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct GroupEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
#pragma pack(pop)

int fail(const char* what)
{
    std::printf("error=%s %lu\n", what, GetLastError());
    return 1;
}

// The first resource name of the type: a number, as Explorer finds it.
BOOL CALLBACK takeFirst(HMODULE, LPCSTR, LPSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPSTR*>(found) = name;
    return FALSE;
}

// A resource's bytes and their count, or null.
const BYTE* resourceBytes(HMODULE module, LPCSTR name, LPCSTR type, DWORD& size)
{
    HRSRC resource = FindResourceA(module, name, type);
    if (resource == nullptr) {
        return nullptr;
    }
    size = SizeofResource(module, resource);
    return static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
}

int sizeOf(BYTE pixels)
{
    return pixels == 0 ? 256 : pixels;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: icon_reader PROGRAM\n", stderr);
        return 2;
    }
    HMODULE program =
        LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (program == nullptr) {
        return fail("LoadLibraryExA");
    }
    LPSTR groupName = nullptr;
    EnumResourceNamesA(program, MAKEINTRESOURCEA(14), takeFirst,
                       reinterpret_cast<LONG_PTR>(&groupName)); // RT_GROUP_ICON
    if (groupName == nullptr) {
        return fail("no icon group");
    }
    if (IS_INTRESOURCE(groupName)) {
        std::printf("group=#%u\n", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(groupName)));
    } else {
        std::printf("group=%s\n", groupName);
    }

    DWORD groupSize = 0;
    const BYTE* group = resourceBytes(program, groupName, MAKEINTRESOURCEA(14), groupSize);
    if (group == nullptr || groupSize < sizeof(GroupHeader)) {
        return fail("no icon group's bytes");
    }
    GroupHeader header{};
    std::memcpy(&header, group, sizeof header);
    std::string images;
    for (WORD index = 0; index < header.count; ++index) {
        GroupEntry entry{};
        std::memcpy(&entry, group + sizeof header + index * sizeof entry, sizeof entry);
        images += (index > 0 ? "," : "") + std::to_string(sizeOf(entry.width)) + "x" +
                  std::to_string(sizeOf(entry.height)) + "x" + std::to_string(entry.bitCount);
    }
    std::printf("images=%s\n", images.c_str());

    HICON large = nullptr;
    HICON small = nullptr;
    std::printf("extracted=%u\n", ExtractIconExA(argv[1], -1, nullptr, nullptr, 0));
    if (ExtractIconExA(argv[1], 0, &large, &small, 1) > 0) {
        DestroyIcon(large);
        DestroyIcon(small);
    }

    for (int size : {16, 32, 48, 256}) {
        const int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group), TRUE, size, size,
                                                   LR_DEFAULTCOLOR);
        DWORD imageSize = 0;
        const BYTE* image = resourceBytes(program, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3),
                                          imageSize); // RT_ICON
        HICON icon = image == nullptr
                         ? nullptr
                         : CreateIconFromResourceEx(const_cast<BYTE*>(image), imageSize, TRUE,
                                                    0x00030000, size, size, LR_DEFAULTCOLOR);
        ICONINFO info{};
        BITMAP bitmap{};
        if (icon == nullptr || !GetIconInfo(icon, &info) ||
            GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap,
                       &bitmap) == 0) {
            std::printf("shown%d=none\n", size);
            continue;
        }
        std::printf("shown%d=%ldx%ld\n", size, bitmap.bmWidth, bitmap.bmHeight);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    return 0;
}
