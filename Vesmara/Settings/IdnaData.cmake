# Makes OUTPUT, a C++ source defining ICU's data entry point with a data
# package that holds only uts46.nrm (what IDNA reads), from the full package
# in the system's libicudata.a (ARCHIVE). Run with cmake -P; AR, OBJCOPY and
# ICUPKG name the tools, PACKAGE the package ("icudt72l"), WORK a folder to
# work in.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/members ${WORK}/items ${WORK}/small)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY ${WORK}/members)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The archive holds one object whose read-only data is the package.
run(${AR} t ${ARCHIVE})
string(STRIP "${out}" members)
string(REPLACE "\n" ";" members "${members}")
list(GET members 0 member)
run(${AR} x ${ARCHIVE} ${member})
run(${OBJCOPY} -O binary --only-section=.rodata ${member} ${WORK}/${PACKAGE}.dat)
run(${ICUPKG} -x uts46.nrm -d ${WORK}/items ${WORK}/${PACKAGE}.dat)
file(WRITE ${WORK}/items.txt "uts46.nrm\n")
run(${ICUPKG} -a ${WORK}/items.txt -s ${WORK}/items new ${WORK}/small/${PACKAGE}.dat)

file(READ ${WORK}/small/${PACKAGE}.dat hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new
"// Made at build time by IdnaData.cmake: ICU's data package with uts46.nrm
// only, as the data entry point of a fully static program.
#include <unicode/utypes.h>

extern \"C\" {
alignas(16) extern const unsigned char U_ICUDATA_ENTRY_POINT[];
alignas(16) const unsigned char U_ICUDATA_ENTRY_POINT[] = {
${bytes}
};
}
")
file(RENAME ${OUTPUT}.new ${OUTPUT})
