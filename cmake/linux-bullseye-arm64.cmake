# The Linux program for arm64 computers (Raspberry Pi OS, ARM Chromebooks and laptops), built with
# Debian 12's cross compiler for aarch64 against Debian 11's arm64 C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
find_program(ZORV_AARCH64_CXX aarch64-linux-gnu-g++)
if(NOT ZORV_AARCH64_CXX)
    message(FATAL_ERROR "The arm64 Linux program is built with Debian's cross compiler: "
                        "aarch64-linux-gnu-g++ is missing (package g++-aarch64-linux-gnu).")
endif()
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(debianArchitecture arm64)
set(multiarch aarch64-linux-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/bullseye-sysroot.cmake")

# The cross compiler looks in the headers of its own, newer C library (/usr/aarch64-linux-gnu)
# before any sysroot's, and those would ask for newer glibc symbols: without the standard folders,
# the compiler's own headers and libstdc++'s come first, then the sysroot's.
execute_process(COMMAND ${ZORV_AARCH64_CXX} -print-file-name=include
                OUTPUT_VARIABLE compilerHeaders OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${ZORV_AARCH64_CXX} -dumpversion
                OUTPUT_VARIABLE compilerVersion OUTPUT_STRIP_TRAILING_WHITESPACE)
set(libstdcxxHeaders "/usr/${multiarch}/include/c++/${compilerVersion}")
set(cHeaders "-isystem ${compilerHeaders}"
             "-isystem ${CMAKE_SYSROOT}/usr/include/${multiarch} -isystem ${CMAKE_SYSROOT}/usr/include")
set(cxxHeaders "-isystem ${libstdcxxHeaders} -isystem ${libstdcxxHeaders}/${multiarch}"
               "-isystem ${libstdcxxHeaders}/backward" ${cHeaders})
list(JOIN cHeaders " " cHeaders)
list(JOIN cxxHeaders " " cxxHeaders)
set(CMAKE_C_FLAGS_INIT "-nostdinc ${cHeaders}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc ${cxxHeaders}")
