# Links the asset fonts to Debian's font files. Inside the prefix the link
# is relative (as Debian wants within /usr); from any other prefix it names
# the file itself.
# Set before this runs: TARVIK_FONT_LINKS (folder under the prefix),
# TARVIK_FONTS (NAME=FILE entries).
set(_dir "${CMAKE_INSTALL_PREFIX}/${TARVIK_FONT_LINKS}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${_dir}")
foreach(_entry ${TARVIK_FONTS})
  string(REGEX REPLACE "=.*" "" _name "${_entry}")
  string(REGEX REPLACE "^[^=]*=" "" _file "${_entry}")
  set(_target "${_file}")
  string(FIND "${_file}" "${CMAKE_INSTALL_PREFIX}/" _at)
  if(_at EQUAL 0)
    file(RELATIVE_PATH _target "${_dir}" "${_file}")
  endif()
  message(STATUS "Installing: $ENV{DESTDIR}${_dir}/${_name} -> ${_target}")
  file(CREATE_LINK "${_target}" "$ENV{DESTDIR}${_dir}/${_name}" SYMBOLIC)
endforeach()
