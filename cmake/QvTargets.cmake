# One library per folder, its sources found by glob so a new file needs no
# CMake edit. A folder with no sources yet is an interface library.
function(qv_library name)
  cmake_parse_arguments(Q "NO_UNITY" "DIR" "DEPS;QT;UNITY_SKIP" ${ARGN})
  if(NOT Q_DIR)
    set(Q_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${Q_DIR}/*.cpp ${Q_DIR}/*.c)
  file(GLOB hdrs CONFIGURE_DEPENDS ${Q_DIR}/*.h)
  set(qtlibs)
  foreach(m ${Q_QT})
    list(APPEND qtlibs Qt6::${m})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Q_DEPS} ${qtlibs})
    if(Q_NO_UNITY)
      qv_fast_build(${name} NO_UNITY)
    else()
      qv_fast_build(${name} SKIP ${Q_UNITY_SKIP})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_DEPS} ${qtlibs})
  endif()
endfunction()

# A test executable per folder of tests/, registered under the folder's
# dotted name (tests/platform/ado -> platform.ado).
function(qv_test dir)
  cmake_parse_arguments(Q "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "." tname ${dir})
  string(REPLACE "/" "_" ename ${dir})
  add_executable(test_${ename} ${srcs})
  target_link_libraries(test_${ename} PRIVATE qv_test_support ${Q_DEPS})
  add_test(NAME ${tname} COMMAND test_${ename})
  set(env "QT_QPA_PLATFORM=offscreen;QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_TEST_MODE=1")
  if(QV_SANITIZE)
    # Leaks are checked; the suppressions cover Qt's and the system's own caches only.
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${tname} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
endfunction()

# Unity build: with QV_UNITY (the default) a folder's sources compile as one
# translation unit, which cuts the first build by more than half. Two files
# of a folder that define the same internal name then stop the build with a
# redefinition, whatever files are added later, instead of depending on
# which happen to share a unit; a file that still repeats a name of another
# is listed in UNITY_SKIP (compiled on its own), a folder made mostly of
# such files says NO_UNITY. -DQV_UNITY=OFF builds every file on its own,
# the way to check that each includes what it uses.
function(qv_fast_build target)
  cmake_parse_arguments(F "NO_UNITY" "" "SKIP" ${ARGN})
  if(QV_UNITY AND NOT F_NO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
    foreach(f ${F_SKIP})
      set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
endfunction()
