# Shared build rules: every deliverable is declared with family_library and
# tested with family_test, so that flags, install rules and package files agree.

# The source tree's root, wherever a project() below it moves PROJECT_SOURCE_DIR.
get_filename_component(FAMILY_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# -Wpedantic: the headers are users' code too, compiled in their strict builds (scripts/check-headers).
set(FAMILY_WARNINGS -Wall -Wextra -Wpedantic)
# Floating-point results are specified to the bit: no contraction, no fast-math.
set(FAMILY_FP_FLAGS -ffp-contract=off)
# Test files add their own flags last (FAMILY_TEST_FLAGS). In a Release build they default to
# -Og: the libraries stay at -O3, and a test file's code gains nothing from more, while -O1
# costs about a sixth more to compile it and -O3 half as much again (the sanitized builds take
# -O0 from scripts/test). -Og, unlike -O0, still runs the warnings that need the data flow.
if(NOT DEFINED FAMILY_TEST_FLAGS AND CMAKE_BUILD_TYPE STREQUAL "Release")
  set(FAMILY_TEST_FLAGS -Og)
endif()

if(FAMILY_SANITIZE)
  set(FAMILY_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${FAMILY_SAN_FLAGS})
  add_link_options(${FAMILY_SAN_FLAGS})
endif()
if(FAMILY_TSAN)
  set(FAMILY_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${FAMILY_TSAN_FLAGS})
  add_link_options(${FAMILY_TSAN_FLAGS})
endif()
if(FAMILY_FUZZ)
  # Undefined behaviour stops the run as a finding, as in the sanitized tests, instead of a line in the log.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set(FAMILY_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The prefix as seen from the installed pkg-config files, so that an installed tree can be moved
# (cmake --install --prefix DIR) and its .pc files still point into it.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(FAMILY_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" _pc_up "${_pc_up}")
  set(FAMILY_PC_PREFIX "\${pcfiledir}/${_pc_up}")
endif()
set(FAMILY_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
set(FAMILY_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
foreach(_v LIBDIR INCLUDEDIR)
  if(NOT IS_ABSOLUTE "${FAMILY_PC_${_v}}")
    set(FAMILY_PC_${_v} "\${prefix}/${FAMILY_PC_${_v}}")
  endif()
endforeach()

# family_pkg_target(OUT module): the imported target PkgConfig::<MODULE> of a system library with a
# pkg-config file, made once for the whole build. Its name in upper case, non-alphanumerics as _.
function(family_pkg_target out module)
  string(TOUPPER "${module}" prefix)
  string(MAKE_C_IDENTIFIER "${prefix}" prefix)
  if(NOT TARGET PkgConfig::${prefix})
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${prefix} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${module})
  endif()
  set(${out} ${prefix} PARENT_SCOPE)
endfunction()

# family_library(NAME name SOURCES ... [HIDDEN] [DEPS target...] [PRIVATE_DEPS ...]
#                [PKG_DEPS module...] [PRIVATE_PKG_DEPS module...])
# Builds lib<name>.so from src/, exports include/ and installs headers, the
# library, a CMake package (find_package(name)) and a pkg-config file.
# PKG_DEPS and PRIVATE_PKG_DEPS name system libraries by their pkg-config modules (gmpxx, tinfo,
# libedit), linked through pkg-config so that no installed file holds a path of the machine that
# built it. The public ones are found again by the installed CMake package and required by the
# .pc file; the private ones are the shared object's own business (its DT_NEEDED), so a user
# needs neither their headers nor their flags.
# HIDDEN builds the library with hidden visibility: it exports only what its headers mark
# FAMILY_EXPORT (base/export.hpp), so the engine its inline code instantiates (nodes, their
# vtables and type descriptions) stays out of its symbol tables. Type identity across the boundary
# (exceptions, dynamic_cast) holds by name, as the C++ runtime compares types.
function(family_library)
  cmake_parse_arguments(L "HIDDEN" "NAME" "SOURCES;DEPS;PRIVATE_DEPS;PKG_DEPS;PRIVATE_PKG_DEPS" ${ARGN})
  set(FAMILY_PKG_FIND "")
  foreach(module IN LISTS L_PKG_DEPS)
    family_pkg_target(prefix ${module})
    list(APPEND L_DEPS PkgConfig::${prefix})
    string(APPEND FAMILY_PKG_FIND "pkg_check_modules(${prefix} REQUIRED QUIET IMPORTED_TARGET ${module})\n")
  endforeach()
  foreach(module IN LISTS L_PRIVATE_PKG_DEPS)
    family_pkg_target(prefix ${module})
    list(APPEND L_PRIVATE_DEPS PkgConfig::${prefix})
  endforeach()
  if(FAMILY_PKG_FIND)
    set(FAMILY_PKG_FIND "find_dependency(PkgConfig)\n${FAMILY_PKG_FIND}")
  endif()
  add_library(${L_NAME} SHARED ${L_SOURCES})
  add_library(family::${L_NAME} ALIAS ${L_NAME})
  target_compile_features(${L_NAME} PUBLIC cxx_std_20)
  target_compile_options(${L_NAME} PRIVATE ${FAMILY_WARNINGS} ${FAMILY_FP_FLAGS})
  # A library's calls to its own functions bind inside it rather than through the PLT: nothing
  # relies on interposing a library's own symbols.
  target_compile_options(${L_NAME} PRIVATE -fno-semantic-interposition)
  target_include_directories(${L_NAME} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(L_DEPS)
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS})
  endif()
  if(L_PRIVATE_DEPS)
    target_link_libraries(${L_NAME} PRIVATE ${L_PRIVATE_DEPS})
  endif()
  set_target_properties(${L_NAME} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${L_NAME}
    # Installed side by side, the libraries find each other wherever the tree is put.
    INSTALL_RPATH "$ORIGIN"
    # Inline code instantiated inside a library is its own business: exporting it only grows the
    # symbol tables and load time. Explicit instantiations, which users' extern templates rely on,
    # stay exported; static locals of inline functions stay shared with the program.
    VISIBILITY_INLINES_HIDDEN ON)
  if(L_HIDDEN)
    set_target_properties(${L_NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  endif()

  install(TARGETS ${L_NAME} EXPORT ${L_NAME}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${L_NAME}Targets NAMESPACE family::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${L_NAME})

  # Package config: pull in the family dependencies first.
  set(FAMILY_PKG_NAME ${L_NAME})
  set(FAMILY_PKG_DEPS "")
  set(FAMILY_PC_REQUIRES ${L_PKG_DEPS})
  foreach(dep IN LISTS L_DEPS)
    if(TARGET ${dep})
      get_target_property(_aliased ${dep} ALIASED_TARGET)
      if(_aliased)
        set(dep ${_aliased})
      endif()
      get_target_property(_type ${dep} TYPE)
      if(_type STREQUAL "SHARED_LIBRARY" AND NOT dep MATCHES "::")
        string(APPEND FAMILY_PKG_DEPS "find_dependency(${dep})\n")
        list(APPEND FAMILY_PC_REQUIRES ${dep})
      endif()
    endif()
  endforeach()
  configure_file(${FAMILY_CMAKE_DIR}/PackageConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}Config.cmake @ONLY)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}ConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${L_NAME})
  list(JOIN FAMILY_PC_REQUIRES " " FAMILY_PC_REQUIRES)
  configure_file(${FAMILY_CMAKE_DIR}/family.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# A suite's test files are compiled in batches, each batch one translation unit: most of a small
# test file's time is what every file pays again (instantiating what the headers' inline code
# uses), which a batch pays once. Sixteen to a batch cost about a third less than one file at a
# time (eight: a quarter less; a whole suite at once no less than sixteen, and far longer to
# wait for); 1 compiles each file alone. Names a test file declares at namespace scope, anonymous
# or not, must therefore be unique within its suite.
set(FAMILY_TEST_BATCH 16 CACHE STRING "Test files compiled together as one unit (1: each alone)")

# The headers nearly every test file reads, GoogleTest and the kernel's most used ones, parsed once
# into a precompiled header rather than in each file (GoogleTest alone costs a file about two
# CPU-seconds, these kernel headers about one more).
set(FAMILY_TEST_PCH gtest/gtest.h base/prelude.hpp base/lazy_list.hpp base/tree.hpp base/identity.hpp
    base/monad.hpp base/foldable.hpp base/alternative.hpp base/integer.hpp base/bytestring.hpp
    base/traversable.hpp base/utf8.hpp)

# family_test(NAME name SOURCES ... DEPS ... [PCH header...])
# One fat GoogleTest executable per deliverable, registered as one ctest entry
# labelled with the deliverable. PCH names headers (as included, e.g. binary/binary.hpp) that
# nearly every test file of the suite includes: they join FAMILY_TEST_PCH in the suite's own
# precompiled header. A suite without them takes the kernel suite's, built once for all (every
# suite is compiled with the same flags, which a shared precompiled header needs).
function(family_test)
  if(NOT FAMILY_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;DEPS;PCH" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  add_executable(${T_NAME}_tests ${T_SOURCES})
  # Test helpers that several suites share (family_testing/...), never installed.
  target_include_directories(${T_NAME}_tests PRIVATE ${FAMILY_ROOT}/platform/testing)
  if(FAMILY_TEST_BATCH GREATER 1)
    set_target_properties(${T_NAME}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FAMILY_TEST_BATCH})
  endif()
  target_compile_options(${T_NAME}_tests PRIVATE ${FAMILY_WARNINGS} ${FAMILY_FP_FLAGS} ${FAMILY_TEST_FLAGS})
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_PCH AND TARGET base_tests AND NOT T_NAME STREQUAL "base")
    # The shared header is C++ only: C files of a suite take none (CMake would look for a C one).
    foreach(source IN LISTS T_SOURCES)
      if(source MATCHES "\\.c$")
        set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    target_precompile_headers(${T_NAME}_tests REUSE_FROM base_tests)
  else()
    set(_pch "")
    foreach(header IN LISTS FAMILY_TEST_PCH T_PCH)
      list(APPEND _pch "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
    endforeach()
    target_precompile_headers(${T_NAME}_tests PRIVATE ${_pch})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME}_tests --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_NAME} TIMEOUT ${T_TIMEOUT})
endfunction()
