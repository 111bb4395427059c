// The Win32 surface that tag/ and shell/ are written against. On Windows it is the system's own;
// elsewhere this header declares the same names, and platform/ implements them on POSIX and X11.
#pragma once

#ifdef _WIN32

#include <windows.h>

// The characters that end the folder part of a file name.
inline constexpr char pathDelimiters[] = "\\:";

#else

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK

// Types, with the sizes that the Win32 API gives them.
using BOOL = int;
using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using ATOM = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;
using UINT_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

using HANDLE = void*;
using HWND = struct HWNDTag*;
using HINSTANCE = struct HINSTANCETag*;
using HMODULE = HINSTANCE;
using HICON = struct HICONTag*;
using HCURSOR = HICON;
using HBRUSH = struct HBRUSHTag*;
using HDC = struct HDCTag*;
using HMENU = struct HMENUTag*;
using HFONT = struct HFONTTag*;
using HGDIOBJ = void*;
using FARPROC = LONG_PTR(WINAPI*)();

// BOOL is a plain int. Callers test a result against FALSE, since Win32's own calls may report
// success with any nonzero value.
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// GetLocalTime fills this by aggregate initialization in declaration order, so the members must
// keep Win32's order. wMonth counts from 1 and wDayOfWeek from 0 for Sunday. wMilliseconds is the
// nanoseconds divided by 1000000, so 999999999 ns gives 999.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// It appears only as the pointer type of a CreateFileA parameter, laid out as in Win32.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Left incomplete: only its pointer is passed, to WriteFile, so nothing here can read or make one.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// GetStartupInfoA zeroes every member and sets only cb to the structure's size. dwFlags therefore
// never holds STARTF_USESHOWWINDOW, and wShowWindow stays 0.
struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

// kernel32
inline constexpr DWORD GENERIC_READ = 0x80000000;
// Access rights are bits and combine: GENERIC_READ | GENERIC_WRITE gives 0xC0000000. The creation
// dispositions below are plain values, and a call takes exactly one of them.
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// It is not constexpr because reinterpret_cast is not allowed in a constant expression. It is the
// pointer with all bits set, not nullptr, so a failed open must be tested against it and not
// against null.
inline void* const INVALID_HANDLE_VALUE = reinterpret_cast<void*>(LONG_PTR{-1});
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCTYPE LOCALE_STIME = 0x1E;
// The dwFlags bit that says wShowWindow holds a show state; a start under this layer never sets
// it.
inline constexpr DWORD STARTF_USESHOWWINDOW = 0x1;

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
LCID WINAPI GetThreadLocale();
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
// Returns the name's length without the terminator, nSize when the name had to be cut, or 0. Only
// a null hModule is answered. With nSize 5 and the 5-character name "/a/bc", 4 characters are
// copied and terminated, and the call returns 5.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
BOOL WINAPI FlushFileBuffers(HANDLE hFile);
BOOL WINAPI CloseHandle(HANDLE hObject);
void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);
HANDLE WINAPI GetProcessHeap();
// A request for 0 bytes allocates 1, so success is never a null pointer, and the flags are not
// read. Null comes back when malloc fails or when injectedFaults counts down: with
// heapAllocationsBeforeFailure at 2, the third call fails and later ones succeed.
LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// Frees with free and reports TRUE whatever the handle and flags. Memory from HeapAlloc is
// malloc's, so nothing from another allocator may be passed.
BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
// Only a null name, the program's own module, yields a handle; any named module is answered with
// null.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// Every lookup answers null, so a caller must keep a path that works without the looked-up call.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Halves round away from zero. MulDiv(10, 3, 4) takes the product 30, adds half the divisor, 2,
// and divides 32 by 4 to give 8; MulDiv(-10, 3, 4) gives -8. A divisor of 0 or a result past int's
// range gives -1, as does a true result of -1.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// user32 and gdi32
struct POINT {
    LONG x;
    LONG y;
};

// LONG is 32 bits here as on Windows, so POINT and RECT keep Win32's layout.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// rgbReserved keeps the structure at Win32's size.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// The count includes the face name's terminating null, so a name holds at most 31 characters.
inline constexpr int LF_FACESIZE = 32;

// CreateFontIndirectA reads only lfHeight. A positive height is the cell's and becomes three
// quarters of it, 16 giving a 12-pixel face. A negative one is the face itself, -20 giving 20
// pixels, and 0 takes the 16-pixel default cell.
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
// 0x80000000 does not fit an int, so with two's-complement ints the cast yields INT_MIN.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
inline constexpr int COLOR_MENU = 4;

// Show commands, taken by ShowWindow and handed to WinMain as nShowCmd; they are values, not bits.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_DPICHANGED = 0x02E0;

// Keeps the low 16 bits: LOWORD(0x00780140) is 0x0140, 320, and the high word is dropped.
inline constexpr WORD LOWORD(UINT_PTR value)
{
    return static_cast<WORD>(value & 0xFFFF);
}

// Bits that SetWindowPos's uFlags combines, each telling it to leave one property as it is.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;

inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr BYTE DEFAULT_QUALITY = 0;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// MessageBoxA here ignores uType, writes "caption: text" to standard error and always returns
// IDOK.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr int IDOK = 1;

// The standard icon and cursor are resource numbers in the place of a name.
inline const char* const IDI_APPLICATION = reinterpret_cast<const char*>(32512);
// Both are 32512; LoadIconA and LoadCursorA tell them apart only by which call takes them. The
// pointer is a number, not a string, and must never be read through.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam);
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags);
BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
int WINAPI GetDeviceCaps(HDC hdc, int index);
int WINAPI SetBkMode(HDC hdc, int mode);
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
// Returns null without a display, for a null LOGFONTA, when every slot in server.createdFonts is
// taken, or when no font opens. The handle is the slot's address.
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
// Only fonts are selected here, and the call returns the font selected before: the default font
// when the context had none of its own. A handle that is neither the default font nor a live
// created font returns null and changes nothing.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
// Each window's context that had the font selected falls back to the default font before the font
// closes. The default font and unknown handles give FALSE.
BOOL WINAPI DeleteObject(HGDIOBJ ho);

// The program's entry point, which the POSIX main() of platform/ calls.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

// Only '/' ends the folder part here, where Windows also counts '\\' and the drive's ':'.
inline constexpr char pathDelimiters[] = "/";

#endif
