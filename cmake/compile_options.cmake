# The compile and link options of every target of ours (the program, its
# libraries, the tests and their helpers, the benchmarks, the fuzz targets),
# in one place: each target links zf_options, and the check at the end of the
# configuration fails on one that does not. Third-party headers (Qt, GoogleTest)
# come in through imported targets, that is as system includes, so our
# warnings never fire in them; the code Qt generates from resources is built
# in Qt's own object libraries, without these options.
add_library(zf_options INTERFACE)

# Warnings. With ZORBELFINK_WERROR (the test build, so CI) any warning fails the build.
target_compile_options(zf_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion-null)
if(ZORBELFINK_WERROR)
  target_compile_options(zf_options INTERFACE -Werror)
endif()

# Sanitizers.
if(ZORBELFINK_SANITIZE)
  target_compile_options(zf_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zf_options INTERFACE -fsanitize=address,undefined)
endif()

# Hardening, as Debian asks for it.
include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)

# True when `target` compiles a source file of ours: one that is neither
# generated into the build tree (Qt's resource code) nor a generator expression.
function(zf_compiles_our_code target result)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(IS_ABSOLUTE source absolute)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" NORMALIZE generated)
    if(NOT absolute OR NOT generated)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# Fails the configuration when a target that compiles code of ours does not
# link zf_options.
function(zf_check_compile_options)
  set(missing)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(kind ${target} TYPE)
      if(NOT kind MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      zf_compiles_our_code(${target} ours)
      if(NOT ours)
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT "zf_options" IN_LIST links)
        list(APPEND missing ${target})
      endif()
    endforeach()
  endwhile()
  if(missing)
    message(FATAL_ERROR "These targets do not link zf_options (our warning and sanitizer flags): ${missing}")
  endif()
endfunction()
