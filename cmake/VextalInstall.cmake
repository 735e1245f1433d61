# Install headers and libraries with an exported CMake package, so that a
# client's find_package(Vextal) gives Vextal::<name> for every library.
# Included last from the root CMakeLists.txt, after every library exists.

include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

set(VEXTAL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vextal)

# Public headers keep their paths below include/: "vextal/ir/operation.h",
# "tensor/tensor_dialect.h", ... Generated headers (.h and .inc in the build
# tree under the same folders) go along with them.
set(_vextal_header_dirs vextal include/tensor dialect ops value_bounds)
foreach(dir ${_vextal_header_dirs})
  # include/tensor installs as include/tensor, vextal as include/vextal.
  string(REGEX REPLACE "^include/?" "" rel ${dir})
  get_filename_component(dest "${rel}" DIRECTORY)
  set(dest ${CMAKE_INSTALL_INCLUDEDIR}/${dest})
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} DESTINATION ${dest}
      FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
  endif()
  install(DIRECTORY ${PROJECT_BINARY_DIR}/${dir} DESTINATION ${dest} OPTIONAL
    FILES_MATCHING PATTERN "*.h" PATTERN "*.inc"
    PATTERN "CMakeFiles" EXCLUDE)
endforeach()

get_property(_vextal_libs GLOBAL PROPERTY VEXTAL_LIBRARIES)
if(_vextal_libs)
  install(TARGETS ${_vextal_libs} EXPORT VextalTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT VextalTargets NAMESPACE Vextal::
    DESTINATION ${VEXTAL_INSTALL_CMAKEDIR})
endif()

list(TRANSFORM _vextal_libs REPLACE "^vextal_" "" OUTPUT_VARIABLE VEXTAL_EXPORTED_COMPONENTS)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VextalConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/VextalConfig.cmake
  INSTALL_DESTINATION ${VEXTAL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/VextalConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/cmake/VextalConfig.cmake
  ${PROJECT_BINARY_DIR}/cmake/VextalConfigVersion.cmake
  DESTINATION ${VEXTAL_INSTALL_CMAKEDIR})

# The driver.
install(TARGETS vextal-opt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
