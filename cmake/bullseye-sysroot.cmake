# Builds the Linux program against Debian 11's C library (glibc 2.31): a program linked so asks
# only for what that C library has, and starts on every desktop with that glibc or a newer one
# (Debian 11, Ubuntu 20.04, and all that came after). Included by the toolchain file of each
# architecture, which names it first: debianArchitecture (amd64, arm64) and multiarch (its folder
# name, x86_64-linux-gnu, aarch64-linux-gnu).
# The C library, the kernel's headers and the X11 headers come from Debian 11's packages of that
# architecture, unpacked into build/tools without being installed; the compiler's own libstdc++
# headers serve, as the program uses nothing of the C++ library that needs linking.
cmake_path(SET CMAKE_SYSROOT NORMALIZE
           "${CMAKE_CURRENT_LIST_DIR}/../build/tools/bullseye-${debianArchitecture}-sysroot")
if(NOT EXISTS "${CMAKE_SYSROOT}/usr/include/stdio.h")
    execute_process(
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/unpack-debian-package"
                --architecture ${debianArchitecture} bullseye
                libc6,libc6-dev,libgcc-s1,linux-libc-dev,libx11-dev,x11proto-dev,libxft-dev,libxrender-dev,libfontconfig-dev,libfreetype-dev
                "${CMAKE_SYSROOT}"
        RESULT_VARIABLE unpackFailed)
    if(unpackFailed)
        message(FATAL_ERROR "The Linux program is built against Debian 11 (bullseye): its "
                            "${debianArchitecture} libc6-dev and X11 headers could not be unpacked "
                            "into ${CMAKE_SYSROOT}. This needs Debian's mirror, as this machine's "
                            "apt sources name it.")
    endif()
endif()
# Debian's gcc looks for the C run-time's start files and libraries in this machine's folders
# before the sysroot's: the sysroot's come first.
set(libraries "${CMAKE_SYSROOT}/usr/lib/${multiarch}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${libraries} -L${libraries} -L${CMAKE_SYSROOT}/lib/${multiarch}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
