# SPDX-License-Identifier: GPL-3.0-or-later
# Hardened optimised builds: the flags that Debian's dpkg-buildflags gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all (fortified functions, strong stack protector,
# format checks, a position-independent executable, full RELRO with immediate binding), and
# the two that its later releases add by default (stack clash protection, control-flow
# protection). Debug builds skip the fortified functions, which need optimisation; sanitizer
# and fuzzing builds skip the lot, which the sanitizers' own checks replace.

option(HV_HARDEN "Build optimised configurations with the hardening flags" ON)
if(NOT HV_HARDEN OR HV_SANITIZE OR HV_BUILD_FUZZ)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(
    -fstack-protector-strong -fstack-clash-protection -fcf-protection
    -Wformat -Werror=format-security
    "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
add_link_options(LINKER:-z,relro LINKER:-z,now)
