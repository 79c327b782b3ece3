# Hardening of every target of ours, attached to zf_options beside the
# warnings: the flags Debian's hardening asks for, and, in a package build,
# what dpkg-buildflags gives on top.
target_compile_options(zf_options INTERFACE
  -fstack-protector-strong -fstack-clash-protection -fcf-protection
  -Wformat -Werror=format-security)
# glibc checks the sizes only when optimising, and warns otherwise; the
# sanitizer build is Debug, so Debug optimises gently (-Og keeps it fit for
# a debugger) and keeps the checks.
target_compile_options(zf_options INTERFACE $<$<CONFIG:Debug>:-Og>)
# Undefined first: a compiler (or CPPFLAGS) that sets its own level would
# warn about a second one. One group, so that CMake neither reorders nor
# drops the -D as a duplicate of the one in dpkg-buildflags' CPPFLAGS.
target_compile_options(zf_options INTERFACE "SHELL:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2")
target_link_options(zf_options INTERFACE -Wl,-z,relro,-z,now)

# Position-independent executables, linked with -pie.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# -O2 as Debian builds, not CMake's -O3 for Release.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

# An installed program finds Qt where the system keeps it; a RUNPATH in
# /usr/bin is against Debian policy.
set(CMAKE_SKIP_INSTALL_RPATH ON)

# A package build (any optimised one) takes the distribution's flags too,
# when dpkg-buildflags is there; they come before ours, so ours win where
# both set the same thing.
option(ZORBELFINK_DPKG_BUILDFLAGS "Add the flags of dpkg-buildflags to optimised builds" ON)
find_program(ZF_DPKG_BUILDFLAGS dpkg-buildflags)
if(ZORBELFINK_DPKG_BUILDFLAGS AND ZF_DPKG_BUILDFLAGS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(zf_kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${ZF_DPKG_BUILDFLAGS} --get ${zf_kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE zf_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE zf_result)
    if(NOT zf_result EQUAL 0)
      continue()
    endif()
    separate_arguments(zf_flags UNIX_COMMAND "${zf_flags}")
    if(zf_kind STREQUAL "LDFLAGS")
      target_link_options(zf_options BEFORE INTERFACE ${zf_flags})
    else()
      target_compile_options(zf_options BEFORE INTERFACE ${zf_flags})
    endif()
  endforeach()
  message(STATUS "Taking the flags of ${ZF_DPKG_BUILDFLAGS}")
endif()
