// The process entry on POSIX: hands over to the program's WinMain as the Windows start-up code
// does. The command line is not passed on: the program reads none.
#include "platform/win32.h"

namespace {
char noCommandLine[] = "";
} // namespace

int main()
{
    // There is no start-up show state on POSIX.
    return WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWDEFAULT);
}
