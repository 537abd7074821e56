# Helpers shared by the folders' CMakeLists.txt.

# kv_sources(VAR folder): the .cpp files of one source folder (not recursive).
function(kv_sources var folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# kv_static_library(NAME folder LIBS...): a static library of a folder's sources,
# left out while the folder has none yet.
function(kv_static_library name folder)
  kv_sources(srcs ${folder})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# kv_add_module(NAME folders...): an in-process server module. Only the four
# entry points are exported, so code compiled into several modules never clashes.
# A version script hides also what static libraries linked into the module
# would otherwise export.
function(kv_add_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "lib" CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set(map ${CMAKE_BINARY_DIR}/kv_module.map)
  if(NOT EXISTS ${map})
    file(WRITE ${map} "{\n  global: DllRegisterServer; DllUnregisterServer; DllGetClassObject; DllCanUnloadNow;\n  local: *;\n};\n")
  endif()
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# Test folders: tests/<folder>/ holds *Test.cpp suites and a file LIBS naming, one per
# line, what the suite needs: libraries are linked; modules (loaded at run time by their
# path or ProgID) and programs (run by the tests) are built first instead. Every suite
# finds the built modules through KV_MODULE_DIR. Each folder becomes one executable,
# test_<folder> with "/" as "_". Called once, after every source folder was added.
function(kv_add_test_folders)
  file(GLOB_RECURSE libsfiles CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*/LIBS)
  foreach(libsfile ${libsfiles})
    get_filename_component(dir ${libsfile} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${dir})
    string(REPLACE "/" "_" name ${rel})
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT srcs)
      continue()
    endif()
    file(STRINGS ${libsfile} libs REGEX "^[A-Za-z0-9_:]+$")
    set(exe test_${name})
    add_executable(${exe} ${srcs})
    target_link_libraries(${exe} PRIVATE kvtestmain)
    foreach(lib ${libs})
      set(type "")
      if(TARGET ${lib})
        get_target_property(type ${lib} TYPE)
      endif()
      if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "EXECUTABLE")
        add_dependencies(${exe} ${lib})
      else()
        target_link_libraries(${exe} PRIVATE ${lib})
      endif()
    endforeach()
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${exe} PRIVATE "KV_MODULE_DIR=\"${CMAKE_BINARY_DIR}/bin\"")
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                         PROPERTIES ENVIRONMENT
                         "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
