# Helpers shared by the project's CMake files.

# One library per layer folder: every .cpp of the folder and of its sub-folders, which only group units.
function(pendrel_layer_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# A test executable per folder, with one ctest entry per area.  Each line of
# areas.txt reads "label: Suite*:Other*" (a GoogleTest filter); tests that no
# area claims run under the entry "<folder>.other".
function(pendrel_test_folder folder)
  set(exe pendrel_${folder}_tests)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  # A folder with its own main.cpp sets up what its tests need (a QApplication).
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${exe} PRIVATE
    PENDREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PENDREL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    PENDREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(all_filters "")
  set(areas_file ${CMAKE_CURRENT_SOURCE_DIR}/areas.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${areas_file})
  if(EXISTS ${areas_file})
    file(STRINGS ${areas_file} lines REGEX "^[A-Za-z0-9_-]+:")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^([A-Za-z0-9_-]+):[ ]*(.*)$" _ "${line}")
      set(area ${CMAKE_MATCH_1})
      string(STRIP "${CMAKE_MATCH_2}" filter)
      add_test(NAME ${folder}.${area} COMMAND ${exe} --gtest_filter=${filter})
      set_tests_properties(${folder}.${area} PROPERTIES LABELS "${folder};${area}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
      if(all_filters)
        set(all_filters "${all_filters}:${filter}")
      else()
        set(all_filters "${filter}")
      endif()
    endforeach()
  endif()
  if(all_filters)
    set(rest "-${all_filters}")
  else()
    set(rest "*")
  endif()
  add_test(NAME ${folder}.other COMMAND ${exe} --gtest_filter=${rest})
  set_tests_properties(${folder}.other PROPERTIES LABELS "${folder}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# The libFuzzer build: every library gets coverage instrumentation (else libFuzzer sees only the
# target's own file), with ASan and UBSan everywhere so that those libraries link into any program.
if(PENDREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PENDREL_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
