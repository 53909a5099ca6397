# Script behind the test desktop_install (desktop/CMakeLists.txt).
# Inputs: BUILD_DIR, APP_ID, VERSION, ICON_SIZES, BINDIR, LIBDIR, DATADIR,
# MANDIR.
#
# cmake --install into a temporary prefix: the program's files are there,
# the launcher and the metadata pass their validators, the icons have their
# sizes, the manual page covers --batch, and the installed program answers
# --version without a display, and opens its window from the installed
# module. (The Debian packages have a test of their
# own: desktop/tests/debian_packages_test.sh.)
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScratchFolder.cmake)
lumisan_scratch_folder(install)

macro(need_tool variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    fail("${name} is missing (Debian package ${package}; scripts/install-deps installs it)")
  endif()
endmacro()
need_tool(DESKTOP_FILE_VALIDATE desktop-file-validate desktop-file-utils)
need_tool(APPSTREAMCLI appstreamcli appstream)
need_tool(GZIP gzip gzip)

# The files of the program, relative to the prefix.
set(program_files
  ${BINDIR}/lumisan
  ${DATADIR}/lumisan/help/index.htm
  ${DATADIR}/applications/${APP_ID}.desktop
  ${DATADIR}/metainfo/${APP_ID}.metainfo.xml
  ${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg
  ${MANDIR}/man1/lumisan.1.gz
  ${LIBDIR}/liblumisan-platform.so.1
  ${LIBDIR}/lumisan/lumisan-window.so)
foreach(size IN LISTS ICON_SIZES)
  list(APPEND program_files ${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()

# The width and height in a PNG's header (IHDR, bytes 16 to 23).
function(png_size file result)
  file(READ "${file}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    set(${result} "not a PNG" PARENT_SCOPE)
  else()
    set(${result} "${width}x${height}" PARENT_SCOPE)
  endif()
endfunction()

# Runs the installed program below root with no display. It must find its
# libraries by its own run path, as on a machine where nothing else is set.
macro(expect_version root what)
  run("${what}: lumisan --version" ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
      --unset=QT_QPA_PLATFORM --unset=LD_LIBRARY_PATH "${root}/${BINDIR}/lumisan" --version)
  if(NOT out STREQUAL "lumisan ${VERSION}\n")
    fail("${what}: lumisan --version printed '${out}'")
  endif()
endmacro()

# --- cmake --install -------------------------------------------------------
set(prefix ${work}/prefix)
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file IN LISTS program_files)
  if(NOT EXISTS "${prefix}/${file}")
    fail("cmake --install did not install ${file}")
  endif()
endforeach()
foreach(size IN LISTS ICON_SIZES)
  png_size("${prefix}/${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png" found)
  if(NOT found STREQUAL "${size}x${size}")
    fail("the ${size}x${size} icon is ${found}")
  endif()
endforeach()

run("desktop-file-validate" ${DESKTOP_FILE_VALIDATE} "${prefix}/${DATADIR}/applications/${APP_ID}.desktop")
if(out MATCHES "error|warning")
  fail("desktop-file-validate:\n${out}")
endif()
file(READ "${prefix}/${DATADIR}/applications/${APP_ID}.desktop" desktop)
foreach(line "Name[ja]=" "MimeType=image/jpeg;" "Icon=${APP_ID}" "Exec=lumisan %F")
  string(FIND "${desktop}" "\n${line}" at)
  if(at EQUAL -1)
    fail("the desktop file has no line starting with ${line}")
  endif()
endforeach()

run("appstreamcli validate" ${APPSTREAMCLI} validate --no-net "${prefix}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml")

run("unpacking the manual page" ${GZIP} -dc "${prefix}/${MANDIR}/man1/lumisan.1.gz")
foreach(word "--batch" "--register-defects" "--method" "LUMISAN_HOME")
  string(REPLACE "-" "\\-" escaped "${word}")
  string(FIND "${out}" "${escaped}" at)
  if(at EQUAL -1)
    fail("the manual page does not mention ${word}")
  endif()
endforeach()

expect_version("${prefix}" "installed")

# Installed, the program still opens its window from the installed module
# alone, and nothing else starts with the window's libraries.
run("the installed window module" bash ${CMAKE_CURRENT_LIST_DIR}/../../app/shell/tests/window_module_test.sh
    "${prefix}/${BINDIR}/lumisan" ${CMAKE_CURRENT_LIST_DIR}/../../app/samples/sample.jpg)

file(REMOVE_RECURSE "${work}")
