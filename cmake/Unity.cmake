# Batched ("unity") compiles, on with QW_UNITY_BUILD: each layer and test program is compiled
# a batch of QW_UNITY_BATCH sources at a time, so the headers and templates its sources share
# are compiled once a batch instead of once a file. Sources in a batch share one translation
# unit: file-local helpers (anonymous namespaces, statics) of the same name in two sources of
# one target clash, which is a compile error, never a silent merge. Which sources share a
# batch shifts as files come and go, so the files below, whose helpers share a name with
# another file's, are compiled on their own; add a file here (or give its helper a distinct
# name) when a batched build reports a redefinition or an ambiguous call. cmake/unity-check.sh
# compiles each target as a single batch and so lists every such clash at once.
set(QW_UNITY_ALONE
  engine/core/TypeRegistry.cpp
  engine/physics/Physics.cpp
  engine/physics/Body.cpp
  engine/platform/Platform.cpp
  engine/platform/SecureStore.cpp
  engine/platform/Stores.cpp
  engine/render/Camera.cpp
  engine/ui/Button.cpp
  engine/ui/UiSystem.cpp
  packages/vehicle/SuspensionWheel.cpp
  app/PlayMacros.cpp
  app/Recorder.cpp
  app/Snapshot.cpp
  tests/app/PlayMacrosTest.cpp
  tests/engine/SecureStoreTest.cpp
  tests/engine/UiTest.cpp
  tests/game/MissionFlowTest.cpp
  tests/game/PedestriansTest.cpp
)

# GCC warns when a class in a header has a member of a file-local type; in a batch every
# source is included by the batch file, so it would warn about each such class of a source.
if(QW_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

function(qw_unity target)
  if(NOT QW_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QW_UNITY_BATCH})
  # Source properties belong to the directory that made the target, which is where this runs.
  foreach(file ${QW_UNITY_ALONE})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
