# stb_image 2.27 (Debian 12's libstb) trusts the code counts of a JPEG's
# Huffman table: counts adding up to more than 256 write past the end of its
# tables, so a crafted signature image corrupts memory. Later stb versions
# refuse such a table; this gives the implementation we compile the same
# check (and the guards below), and takes the header unchanged once it has
# them.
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
  # Its inflater grows the output without end (up to 4 GB) however few
  # pixels the PNG's header declares, and the decoder then ignores what its
  # rows do not use: a 1 MB file of a 1 × 1 image made a gigabyte in three
  # seconds and was accepted. The PNG decoder, its only user here, starts it
  # with the size its rows take without interlacing; every valid image,
  # interlaced ones included, needs less than three times that.
  quorvi_insert_after_once(header "   int   z_expandable;\n"
    "   unsigned int z_ceiling;\n" "inflater state")
  quorvi_insert_after_once(header "   a->z_expandable = exp;\n"
    "   a->z_ceiling = (unsigned) olen > (UINT_MAX - 65536u) / 3u ? UINT_MAX : 3u * (unsigned) olen + 65536u;\n"
    "inflater start")
  quorvi_insert_after_once(header
    "   if (UINT_MAX - cur < (unsigned) n) return stbi__err(\"outofmem\", \"Out of memory\");\n"
    "   if (cur + n > z->z_ceiling) return stbi__err(\"too much data\", \"Corrupt PNG\");\n"
    "inflater output")
  # Its JPEG decoder takes its state from uninitialised memory, so a scan
  # that names a Huffman table the file never defined decodes with whatever
  # the heap held, and a code of such a table indexes past its 256 symbols.
  # The state starts zeroed (an undefined table decodes every code as zero)
  # and the symbol index is checked as later versions check it.
  quorvi_insert_after_once(header
    "   if (!j) return stbi__errpuc(\"outofmem\", \"Out of memory\");\n   STBI_NOTUSED(ri);\n"
    "   memset(j, 0, sizeof(stbi__jpeg));\n" "JPEG decoder start")
  quorvi_insert_after_once(header
    "   c = ((j->code_buffer >> (32 - k)) & stbi__bmask[k]) + h->delta[k];\n"
    "   if (c < 0 || c >= 256) return -1; // symbol id out of bounds\n" "Huffman decoder")
  # It makes room for a PNG data chunk as long as the chunk's length field
  # says (a gigabyte for a 101-byte file) before it finds that the file does
  # not hold it; from memory, it now finds that first.
  quorvi_insert_after_once(header
    "            if ((int)(ioff + c.length) < (int)ioff) return 0;\n"
    "            if (!s->io.read && c.length > (stbi__uint32) (s->img_buffer_end - s->img_buffer)) return stbi__err(\"outofdata\",\"Corrupt PNG\");\n"
    "PNG data chunk reader")
  file(WRITE ${out_dir}/stb/stb_image.h.new "${header}")
  configure_file(${out_dir}/stb/stb_image.h.new ${out_dir}/stb/stb_image.h COPYONLY)
endfunction()
