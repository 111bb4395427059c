// The device context's default font, and for each character it lacks, a font that has it, found
// through fontconfig and kept for the next paint. A desktop whose first sans-serif font has no
// Latin letters (a CJK font ranked first for Japanese, say) still shows every line.
#include "platform/x11_platform.h"

#include <cstdio>
#include <span>

namespace {

// One sans face whose line fits a 15-pixel step, at the desktop's scale.
constexpr int defaultFontPixels = 12;

// The font that fontconfig ranks first for the request, with the character when one is given.
XftFont* openBestFont(std::optional<FcChar32> character)
{
    FcPattern* pattern = x11.FcPatternDuplicate(server.fonts.request);
    FcCharSet* characters = nullptr;
    if (character) {
        characters = x11.FcCharSetCreate();
        x11.FcCharSetAddChar(characters, *character);
        x11.FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    }
    FcResult result = FcResultNoMatch;
    FcPattern* match =
        x11.XftFontMatch(server.display, DefaultScreen(server.display), pattern, &result);
    x11.FcPatternDestroy(pattern);
    if (characters != nullptr) {
        x11.FcCharSetDestroy(characters);
    }
    if (match == nullptr) {
        return nullptr;
    }
    XftFont* font = x11.XftFontOpenPattern(server.display, match);
    if (font == nullptr) {
        x11.FcPatternDestroy(match); // an opened font owns its pattern, a failed one does not
    }
    return font;
}

bool hasCharacter(XftFont* font, FcChar32 character)
{
    return x11.XftCharExists(server.display, font, character) != FcFalse;
}

} // namespace

bool openFonts()
{
    std::array<char, 64> name{};
    std::snprintf(name.data(), name.size(), "sans-serif:pixelsize=%g",
                  defaultFontPixels * server.scale);
    server.fonts.request = x11.FcNameParse(reinterpret_cast<const FcChar8*>(name.data()));
    server.fonts.standard = server.fonts.request != nullptr ? openBestFont(std::nullopt) : nullptr;
    return server.fonts.standard != nullptr;
}

void closeFonts()
{
    Fonts& fonts = server.fonts;
    for (XftFont* standIn : std::span(fonts.standIns).first(fonts.standInCount)) {
        x11.XftFontClose(server.display, standIn);
    }
    if (fonts.standard != nullptr) {
        x11.XftFontClose(server.display, fonts.standard);
    }
    if (fonts.request != nullptr) {
        x11.FcPatternDestroy(fonts.request);
    }
    fonts = Fonts{};
}

XftFont* fontFor(FcChar32 character)
{
    Fonts& fonts = server.fonts;
    if (hasCharacter(fonts.standard, character)) {
        return fonts.standard;
    }
    for (XftFont* standIn : std::span(fonts.standIns).first(fonts.standInCount)) {
        if (hasCharacter(standIn, character)) {
            return standIn;
        }
    }
    if (fonts.standInCount == fonts.standIns.size()) {
        return fonts.standard;
    }
    XftFont* found = openBestFont(character);
    if (found == nullptr) {
        return fonts.standard;
    }
    if (!hasCharacter(found, character)) {
        x11.XftFontClose(server.display, found);
        return fonts.standard; // no font on this machine has it: the default font's box it is
    }
    fonts.standIns[fonts.standInCount++] = found;
    return found;
}
