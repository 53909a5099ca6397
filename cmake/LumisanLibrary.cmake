# lumisan_add_library(<name> PACKAGE <PackageName> SOURCES ... [COMMON_SOURCES ...]
#                     [LINKS ...] [PRIVATE_LINKS ...] [OUTPUT_NAME <file name>])
#
# One way to build every shared library of the project: a shared target with a
# SONAME, hidden visibility, the alias lumisan::<name>, public headers under
# include/<name>/, and install rules with a CMake package config
# (find_package(<PackageName>)) and a pkg-config file. Installed, the headers
# lie under <includedir>/lumisan/ (<includedir>/lumisan/platform/..., so that
# no folder of a system's /usr/include bears a name as bare as "platform"),
# which the package config and the pkg-config file put on the include path:
# hosts write #include <fennox/fennox.h> as in the build tree.
#
# Each library has an export header <name>/<name>_export.h defining
# <NAME>_API, generated here. Its install rules form the component <name>,
# so that one library can be installed alone (cmake --install --component).
#
# COMMON_SOURCES names files of libs/common/, the internal sources that more
# than one library compiles into itself. OUTPUT_NAME names the file (and the
# pkg-config module) where the target's name is too generic for a system's
# library folder: lib<OUTPUT_NAME>.so.<major>.
include(GenerateExportHeader)
include(CMakePackageConfigHelpers)

set(LUMISAN_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(lumisan_add_library name)
  cmake_parse_arguments(ARG "" "PACKAGE;OUTPUT_NAME" "SOURCES;COMMON_SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  string(TOUPPER ${name} upper)
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${name})
  endif()

  add_library(${name} SHARED ${ARG_SOURCES})
  add_library(lumisan::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    EXPORT_NAME ${name}
    OUTPUT_NAME ${ARG_OUTPUT_NAME})
  lumisan_installed_run_path(${name} "$ORIGIN")

  set(gen ${CMAKE_CURRENT_BINARY_DIR}/include)
  generate_export_header(${name}
    BASE_NAME ${upper}
    EXPORT_MACRO_NAME ${upper}_API
    EXPORT_FILE_NAME ${gen}/${name}/${name}_export.h)

  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${gen}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/lumisan>)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(ARG_COMMON_SOURCES)
    list(TRANSFORM ARG_COMMON_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/libs/common/)
    target_sources(${name} PRIVATE ${ARG_COMMON_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/libs/common)
  endif()
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINKS})
  endif()

  install(TARGETS ${name} EXPORT ${ARG_PACKAGE}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${name}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${name}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${name}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumisan)
  install(DIRECTORY include/ ${gen}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumisan COMPONENT ${name})

  set(cfgdir ${CMAKE_INSTALL_LIBDIR}/cmake/${ARG_PACKAGE})
  install(EXPORT ${ARG_PACKAGE}Targets NAMESPACE lumisan:: DESTINATION ${cfgdir}
    COMPONENT ${name})

  # Dependencies of the package: the packages of the libraries it links.
  set(PACKAGE_NAME ${ARG_PACKAGE})
  set(PACKAGE_DEPENDENCIES "")
  set(pc_requires "")
  foreach(dep IN LISTS ARG_LINKS)
    if(dep MATCHES "^lumisan::(.+)$")
      set(depname ${CMAKE_MATCH_1})
      get_property(deppkg GLOBAL PROPERTY LUMISAN_PACKAGE_OF_${depname})
      get_property(deppc GLOBAL PROPERTY LUMISAN_PC_OF_${depname})
      string(APPEND PACKAGE_DEPENDENCIES "find_dependency(${deppkg})\n")
      string(APPEND pc_requires " ${deppc}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY LUMISAN_PACKAGE_OF_${name} ${ARG_PACKAGE})
  set_property(GLOBAL PROPERTY LUMISAN_PC_OF_${name} ${ARG_OUTPUT_NAME})

  configure_package_config_file(${LUMISAN_CMAKE_DIR}/PackageConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PACKAGE}Config.cmake
    INSTALL_DESTINATION ${cfgdir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${ARG_PACKAGE}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PACKAGE}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PACKAGE}ConfigVersion.cmake
          DESTINATION ${cfgdir} COMPONENT ${name})

  set(PC_NAME ${ARG_OUTPUT_NAME})
  # The .pc file finds its prefix from where it lies, so an install with
  # cmake --install --prefix (or a moved tree) stays usable.
  file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR
    /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  set(PC_REQUIRES "${pc_requires}")
  configure_file(${LUMISAN_CMAKE_DIR}/library.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT ${name})
endfunction()
