# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails when a source file includes a header its layer must not see: run by ctest as
#   cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.22)
# Each rule: a folder, then a regular expression of the #include lines it must not hold.
set(rules
  "ui"     "#include [\"<](engine/|sqlite3\\.h)"
  "app"    "#include [\"<](engine/|sqlite3\\.h)"
  "data"   "#include [\"<](sqlite3\\.h|Q[A-Za-z]*[\">])"
  "engine" "#include [\"<](Q[A-Za-z]*[\">]|ui/|data/|app/)"
  "engine" "#include \"platform/[A-Za-z_]+\\.h\""
  "platform_core" "#include [\"<](Q[A-Za-z]*[\">]|engine/|data/|ui/|app/)"
)
# The engine may use the platform's Qt-free text module and its password filter (which names
# the server in messages), and nothing else of the platform.
set(engine_platform_allowed "platform/Text.h" "platform/Secrets.h")

set(faults "")
list(LENGTH rules count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET rules ${i} folder)
  list(GET rules ${j} pattern)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${pattern}")
    foreach(line ${lines})
      string(REGEX MATCH "platform/[A-Za-z_]+\\.h" platform_header "${line}")
      if(folder STREQUAL "engine" AND platform_header IN_LIST engine_platform_allowed)
        continue()
      endif()
      file(RELATIVE_PATH shown ${ROOT} ${source})
      string(APPEND faults "  ${shown}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
# A private header (Name_p.h) belongs to its library: the library spells it by its file name,
# and only that library's own tests (tests/<library>/), the fuzz targets (tests/fuzz/) and the
# benchmarks (bench/) may reach it by "<library>/Name_p.h".
file(GLOB_RECURSE all_sources ${ROOT}/*.h ${ROOT}/*.cpp)
foreach(source ${all_sources})
  file(RELATIVE_PATH shown ${ROOT} ${source})
  if(shown MATCHES "^build")
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "#include \"[A-Za-z_]+/[A-Za-z_]+_p\\.h")
  foreach(line ${lines})
    string(REGEX MATCH "[A-Za-z_]+/[A-Za-z_]+_p\\.h" header "${line}")
    string(REGEX REPLACE "/.*" "" owner "${header}")
    # The Qt-free core of the platform is tested with the rest of it, in tests/platform/.
    set(tests ${owner})
    if(owner STREQUAL "platform_core")
      set(tests "platform")
    endif()
    if(NOT shown MATCHES "^(tests/${tests}|tests/fuzz|bench)/")
      string(APPEND faults "  ${shown}: ${line} (private to ${owner}/)\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that cross the layers:\n${faults}")
endif()
