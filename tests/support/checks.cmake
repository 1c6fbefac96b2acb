# SPDX-License-Identifier: ISC
# Checks every plug-in format makes of its built binary, as CTest tests.

# varnel_test_exports(<test> <target> <symbol>...): the module exports
# exactly these symbols (give them in `sort` order), so hosts see only its
# entry points.
function(varnel_test_exports name target)
  string(JOIN " " expected ${ARGN})
  add_test(NAME ${name}
    COMMAND sh -c "test \"$(nm -D --defined-only \"$1\" | awk '{print $3}' | LC_ALL=C sort | tr '\\n' ' ')\" = \"$2 \""
            sh $<TARGET_FILE:${target}> "${expected}")
endfunction()

# varnel_test_install(<test> <folder> <file>...): `cmake --install` (into a
# throw-away DESTDIR) puts these files, relative to the install folder,
# where hosts look.
function(varnel_test_install name folder)
  add_test(NAME ${name}
    COMMAND sh -c "d=$(mktemp -d) && DESTDIR=$d \"$1\" --install \"$2\" >/dev/null && r=0 && base=$3 && shift 3 && for f in \"$@\"; do test -f \"$d$base/$f\" || r=1; done; rm -rf \"$d\"; exit $r"
            sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${folder} ${ARGN})
endfunction()
