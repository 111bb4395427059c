// Fonts: the device context's default font, the fonts that the program makes, and for each
// character that a font lacks, a font that has it, found through fontconfig and kept for the next
// paint. A desktop whose first sans-serif font has no Latin letters (a CJK font ranked first for
// Japanese, say) still shows every line.
#include "platform/x11_platform.h"

#include <cstdio>
#include <span>

namespace {

// Every font is drawn in the desktop's sans-serif face, three quarters of its cell high: the
// default font stands for Windows' System font, whose cell is 16 pixels, with a sans face of 12
// pixels whose line fits a 15-pixel step. Face and weight are the desktop's.
constexpr int defaultCellHeight = 16;

double facePixels(int cellHeight)
{
    return cellHeight * 0.75;
}

// The font that fontconfig ranks first for the font's request, with the character when one is
// given.
XftFont* openBestFont(const Fonts& font, std::optional<FcChar32> character)
{
    FcPattern* pattern = x11.FcPatternDuplicate(font.request);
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
    XftFont* opened = x11.XftFontOpenPattern(server.display, match);
    if (opened == nullptr) {
        x11.FcPatternDestroy(match); // an opened font owns its pattern, a failed one does not
    }
    return opened;
}

bool hasCharacter(XftFont* font, FcChar32 character)
{
    return x11.XftCharExists(server.display, font, character) != FcFalse;
}

void closeFont(Fonts& font)
{
    for (XftFont* standIn : std::span(font.standIns).first(font.standInCount)) {
        x11.XftFontClose(server.display, standIn);
    }
    if (font.standard != nullptr) {
        x11.XftFontClose(server.display, font.standard);
    }
    if (font.request != nullptr) {
        x11.FcPatternDestroy(font.request);
    }
    font = Fonts{};
}

bool openFont(Fonts& font, double pixels)
{
    std::array<char, 64> name{};
    std::snprintf(name.data(), name.size(), "sans-serif:pixelsize=%g", pixels);
    font.request = x11.FcNameParse(reinterpret_cast<const FcChar8*>(name.data()));
    font.standard = font.request != nullptr ? openBestFont(font, std::nullopt) : nullptr;
    if (font.standard == nullptr) {
        closeFont(font);
        return false;
    }
    return true;
}

// The font that the handle names, made and not yet deleted; nothing for any other handle.
Fonts* createdFont(HGDIOBJ handle)
{
    for (Fonts& font : server.createdFonts) {
        if (&font == handle && font.standard != nullptr) {
            return &font;
        }
    }
    return nullptr;
}

} // namespace

bool openFonts()
{
    return openFont(server.defaultFont, facePixels(defaultCellHeight));
}

void closeFonts()
{
    for (Fonts& font : server.createdFonts) {
        closeFont(font);
    }
    closeFont(server.defaultFont);
}

XftFont* fontFor(Fonts& font, FcChar32 character)
{
    if (hasCharacter(font.standard, character)) {
        return font.standard;
    }
    for (XftFont* standIn : std::span(font.standIns).first(font.standInCount)) {
        if (hasCharacter(standIn, character)) {
            return standIn;
        }
    }
    if (font.standInCount == font.standIns.size()) {
        return font.standard;
    }
    XftFont* found = openBestFont(font, character);
    if (found == nullptr) {
        return font.standard;
    }
    if (!hasCharacter(found, character)) {
        x11.XftFontClose(server.display, found);
        return font.standard; // no font on this machine has it: the font's own box it is
    }
    font.standIns[font.standInCount++] = found;
    return found;
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf)
{
    if (lplf == nullptr || server.display == nullptr) {
        return nullptr;
    }
    Fonts* free = nullptr;
    for (Fonts& font : server.createdFonts) {
        if (font.standard == nullptr) {
            free = &font;
            break;
        }
    }
    // A positive height is the cell's, a negative one the characters' own, 0 the default's.
    const LONG height = lplf->lfHeight;
    const double pixels = height > 0   ? facePixels(height)
                          : height < 0 ? static_cast<double>(-height)
                                       : facePixels(defaultCellHeight);
    if (free == nullptr || !openFont(*free, pixels)) {
        return nullptr;
    }
    return reinterpret_cast<HFONT>(free);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    const bool isDefault = h == &server.defaultFont;
    Fonts* font = isDefault ? nullptr : createdFont(h);
    if (hdc == nullptr || (!isDefault && font == nullptr)) {
        return nullptr;
    }
    auto* context = reinterpret_cast<DeviceContext*>(hdc);
    Fonts* previous = context->font != nullptr ? context->font : &server.defaultFont;
    context->font = font;
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    Fonts* font = createdFont(ho);
    if (font == nullptr) {
        return FALSE;
    }
    for (WindowState& window : windows) {
        if (window.context.font == font) {
            window.context.font = nullptr; // back to the default font
        }
    }
    closeFont(*font);
    return TRUE;
}
