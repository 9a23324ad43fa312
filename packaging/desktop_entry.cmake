# Writes the installed desktop entry: Exec names the installed binary by its
# full path, escaped by the desktop entry rules so that any prefix works.
# Set before this runs: TARVIK_DESKTOP_IN, TARVIK_DESKTOP_OUT, TARVIK_BINDIR.
set(_path "${CMAKE_INSTALL_PREFIX}/${TARVIK_BINDIR}/tarvik")
set(_arg "${_path}")
# A reserved character makes the argument quoted; inside the quotes a
# backslash, quote, backtick and dollar take a backslash.
if(_arg MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" _arg "${_arg}")
  string(REPLACE "\"" "\\\"" _arg "${_arg}")
  string(REPLACE "`" "\\`" _arg "${_arg}")
  string(REPLACE "$" "\\$" _arg "${_arg}")
  set(_arg "\"${_arg}\"")
endif()
# A percent sign starts a field code unless doubled.
string(REPLACE "%" "%%" _arg "${_arg}")
# The value is a string first: its own escapes come on top.
string(REPLACE "\\" "\\\\" _arg "${_arg}")
string(REPLACE "\t" "\\t" _arg "${_arg}")
string(REPLACE "\n" "\\n" _arg "${_arg}")
string(REPLACE "\r" "\\r" _arg "${_arg}")
set(TARVIK_EXEC "${_arg}")
configure_file("${TARVIK_DESKTOP_IN}" "${TARVIK_DESKTOP_OUT}" @ONLY)
