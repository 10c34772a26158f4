# Gathers the web editors' code editor from Debian's CodeMirror 5 (libjs-codemirror) under the
# names the pages ask for: the style sheets as they are, and one script holding the editor, the
# XML and JavaScript modes, code folding and the dialog addon.
# Run as: cmake -DSRC=<codemirror folder> -DDST=<output folder> -P CodeEditorFiles.cmake
foreach(_css lib/codemirror.css theme/xq-dark.css theme/xq-light.css addon/dialog/dialog.css addon/fold/foldgutter.css)
  get_filename_component(_dir ${DST}/${_css} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  configure_file(${SRC}/${_css} ${DST}/${_css} COPYONLY)
endforeach()
set(_js "")
foreach(_part lib/codemirror.js mode/xml/xml.js mode/javascript/javascript.js addon/fold/foldcode.js
        addon/fold/foldgutter.js addon/fold/xml-fold.js addon/fold/brace-fold.js addon/dialog/dialog.js)
  file(READ ${SRC}/${_part} _text)
  string(APPEND _js "// ${_part}\n${_text}\n")
endforeach()
file(WRITE ${DST}/codemirror-compressed.js.tmp "${_js}")
file(RENAME ${DST}/codemirror-compressed.js.tmp ${DST}/codemirror-compressed.js)
