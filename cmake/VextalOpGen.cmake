# vextal_opgen(<target-or-name> DESCRIPTION <file> OUTPUT <basename>)
#
# One opgen run (tools/opgen/opgen.py) per dialect: generates <basename>.h.inc
# and <basename>.cpp.inc at build time from the dialect's declaration file
# <file> and the files of its op groups (vextal_op_group below), into the
# build tree at the same relative path as the calling folder, so that sources
# include them from the repository root ("dialect/tensor_ops.h.inc").
#
# When <target-or-name> is a target, it depends on the generated files and
# gets their folder on its include path; targets that link it wait for the
# generation too. Otherwise a custom target of that name is created, for
# other targets to depend on. The .h.inc is installed into include/ at the
# same relative path.
#
# vextal_op_group(<target> DECLARATIONS <file>... SOURCES <source>...)
#
# An op group of the dialect that <target> generates: its declaration files
# join that dialect's opgen run and its sources are compiled into <target>.
# Call it from the group's own folder, before or after vextal_opgen.

# Included once from the root CMakeLists.txt, so the interpreter target and the
# generator folder are visible to every folder below.
include_guard(GLOBAL)

find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)

set(VEXTAL_OPGEN_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/opgen)
get_filename_component(VEXTAL_OPGEN_DIR ${VEXTAL_OPGEN_DIR} ABSOLUTE)

function(vextal_opgen name)
  cmake_parse_arguments(ARG "" "DESCRIPTION;OUTPUT" "" ${ARGN})
  if(NOT ARG_DESCRIPTION OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "vextal_opgen(${name}): DESCRIPTION and OUTPUT are required")
  endif()
  get_filename_component(description ${ARG_DESCRIPTION} ABSOLUTE
    BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR})
  set(header ${out_dir}/${ARG_OUTPUT}.h.inc)
  set(source ${out_dir}/${ARG_OUTPUT}.cpp.inc)

  # The groups' declarations are known once every folder is read: the
  # property is read when the build is generated.
  if(TARGET ${name})
    set(groups $<TARGET_PROPERTY:${name},VEXTAL_OP_DECLARATIONS>)
  else()
    set(groups "")
  endif()

  # The generator, its common declarations and the dialect's declarations.
  file(GLOB generator_files CONFIGURE_DEPENDS
    ${VEXTAL_OPGEN_DIR}/*.py ${VEXTAL_OPGEN_DIR}/*.toml)
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND Python3::Interpreter ${VEXTAL_OPGEN_DIR}/opgen.py ${description} ${groups}
      --header ${header} --source ${source} --root ${PROJECT_SOURCE_DIR}
    DEPENDS ${description} ${groups} ${generator_files}
    COMMENT "Generating ops from ${ARG_DESCRIPTION}"
    COMMAND_EXPAND_LISTS
    VERBATIM)

  if(TARGET ${name})
    target_sources(${name} PRIVATE ${header} ${source})
    # The .cpp.inc is included, not compiled on its own.
    set_source_files_properties(${header} ${source} PROPERTIES HEADER_FILE_ONLY ON)
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${out_dir}>)
    else()
      target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${out_dir}>)
    endif()
  else()
    add_custom_target(${name} DEPENDS ${header} ${source})
  endif()

  file(RELATIVE_PATH rel ${PROJECT_BINARY_DIR} ${out_dir})
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${rel})
endfunction()

function(vextal_op_group target)
  cmake_parse_arguments(ARG "" "" "DECLARATIONS;SOURCES" ${ARGN})
  if(NOT ARG_DECLARATIONS)
    message(FATAL_ERROR "vextal_op_group(${target}): DECLARATIONS is required")
  endif()
  foreach(declaration ${ARG_DECLARATIONS})
    get_filename_component(path ${declaration} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(TARGET ${target} APPEND PROPERTY VEXTAL_OP_DECLARATIONS ${path})
  endforeach()
  target_sources(${target} PRIVATE ${ARG_SOURCES})
endfunction()
