# stb_image 2.27 (Debian 12's libstb) trusts the code counts of a JPEG's
# Huffman table: counts adding up to more than 256 write past the end of its
# tables, so a crafted signature image corrupts memory. Later stb versions
# refuse such a table; this gives the implementation we compile the same
# check (and the bit reader's guard below), and takes the header unchanged
# once it has them.
# Puts `insert` right after `anchor` in the text of variable `text_var`,
# unless it already stands there; fails naming `what` when the anchor is
# not found (another stb version).
function(quorvi_insert_after_once text_var anchor insert what)
  set(text "${${text_var}}")
  string(FIND "${text}" "${anchor}${insert}" present)
  if(present EQUAL -1)
    string(FIND "${text}" "${anchor}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "stb_image.h: cannot find its ${what} to check")
    endif()
    string(REPLACE "${anchor}" "${anchor}${insert}" text "${text}")
  endif()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(quorvi_checked_stb_image out_dir)
  find_path(QUORVI_STB_INCLUDE stb/stb_image.h REQUIRED)
  file(READ ${QUORVI_STB_INCLUDE}/stb/stb_image.h header)
  quorvi_insert_after_once(header "               n += sizes[i];\n            }\n"
    "            if(n > 256) return stbi__err(\"bad DHT header\",\"Corrupt JPEG\");\n"
    "Huffman table reader")
  # The bit reader of its JPEG decoder counts down past zero when the data
  # meets a marker in the middle of a code, and then shifts by 32 or more
  # (undefined). Later versions give zero bits instead; so does this.
  foreach(bits "n" "1")
    quorvi_insert_after_once(header "   if (j->code_bits < ${bits}) stbi__grow_buffer_unsafe(j);\n"
      "   if (j->code_bits < ${bits}) return 0; // ran out of bits\n" "JPEG bit reader")
  endforeach()
  file(WRITE ${out_dir}/stb/stb_image.h.new "${header}")
  configure_file(${out_dir}/stb/stb_image.h.new ${out_dir}/stb/stb_image.h COPYONLY)
endfunction()
