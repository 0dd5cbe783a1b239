# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The compiler options every target of ours shares, for the main build and the fuzz build:
# C++20 without extensions, and sales_warnings(<target>) for warnings as errors.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The fuzz build turns this off: there the layers are only instrumented.
option(SALES_WARNINGS_AS_ERRORS "Build our own targets with warnings as errors" ON)

# Our own targets build with warnings as errors; third-party headers are system includes.
# GCC 12 reports -Wrestrict falsely inside libstdc++'s string concatenation at -O2 and above
# (GCC bug 105651), so that one warning stays a warning.
function(sales_warnings target)
  if(NOT SALES_WARNINGS_AS_ERRORS)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
endfunction()
