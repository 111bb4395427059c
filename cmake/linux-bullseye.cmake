# The Linux program for x86_64 computers, built with this machine's compiler against Debian 11's
# C library.
set(debianArchitecture amd64)
set(multiarch x86_64-linux-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/bullseye-sysroot.cmake")
