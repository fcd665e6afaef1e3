# Writes OUT: every PNG of IMAGES ("<id>_<name>.png") as a byte array and
# the table of them sorted by id, for res/image_table.h.
string(REPLACE "|" ";" IMAGES "${IMAGES}")
set(_arrays "")
set(_rows "")
set(_entries "")
foreach(_file ${IMAGES})
  get_filename_component(_name ${_file} NAME_WE)
  string(REGEX MATCH "^[0-9]+" _id ${_name})
  if(NOT _id)
    message(FATAL_ERROR "image ${_file}: the name must start with its id")
  endif()
  file(READ ${_file} _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  file(SIZE ${_file} _size)
  string(APPEND _arrays "const unsigned char kImage${_id}[] = {${_bytes}};\n")
  list(APPEND _entries "${_id}")
endforeach()
list(SORT _entries COMPARE NATURAL)
foreach(_id ${_entries})
  string(APPEND _rows "    {${_id}, kImage${_id}, sizeof(kImage${_id})},\n")
endforeach()
file(WRITE ${OUT} "// Generated from res/images by res/embed_images.cmake; do not edit.
#include \"res/image_table.h\"

namespace qvn {
namespace {

${_arrays}
}  // namespace

const ImageResource kImageResources[] = {
${_rows}};
const size_t kImageResourceCount = sizeof(kImageResources) / sizeof(kImageResources[0]);

}  // namespace qvn
")
