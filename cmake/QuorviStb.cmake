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
  # seconds and was accepted. The PNG decoder, its only user here, now
  # starts it with what any image of the header's size can need, which is
  # also its ceiling: its rows without interlacing, at most four bytes more
  # per row for an interlaced one (the passes hold under two rows for each
  # row of the image, each with its own filter byte and last partial byte),
  # and a little left over. (Three times the rows, an earlier ceiling, let a
  # 1 MB file of a 16-bit 7071 x 7071 image inflate 1.2 GB.)
  quorvi_insert_after_once(header "   int   z_expandable;\n"
    "   unsigned int z_ceiling;\n" "inflater state")
  quorvi_insert_after_once(header "   a->z_expandable = exp;\n"
    "   a->z_ceiling = (unsigned) olen;\n"
    "inflater start")
  string(REPLACE
    "stbi_zlib_decode_malloc_guesssize_headerflag((char *) z->idata, ioff, raw_len, (int *) &raw_len, !is_iphone);"
    "stbi_zlib_decode_malloc_guesssize_headerflag((char *) z->idata, ioff, raw_len + 4 * s->img_y + 65536, (int *) &raw_len, !is_iphone);"
    header "${header}")
  string(FIND "${header}" "raw_len + 4 * s->img_y + 65536" png_bound)
  if(png_bound EQUAL -1)
    message(FATAL_ERROR "stb_image.h: cannot find its PNG inflate call to bound")
  endif()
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
  # A scan costs the decoder its blocks times the coefficients it covers,
  # however few bytes it takes: a 14 KB file of a 7000 x 7000 grey frame
  # with a thousand empty refinement scans took 50 s. Each scan is charged
  # its blocks times (its band of coefficients + 1) before it runs, against
  # a budget for the whole image (STBI_JPEG_MAX_WORK, set where the
  # implementation is compiled); a scan past it fails the decoding.
  quorvi_insert_after_once(header "   int            eob_run;\n"
    "   long long      work_left; // what later scans may still cost\n" "JPEG decoder state")
  quorvi_insert_after_once(header "   memset(j, 0, sizeof(stbi__jpeg));\n"
    "   j->work_left = STBI_JPEG_MAX_WORK;\n" "JPEG decoder start (zeroed)")
  quorvi_insert_after_once(header
    "static int stbi__parse_entropy_coded_data(stbi__jpeg *z)\n{\n   stbi__jpeg_reset(z);\n"
    "   {\n      long long blocks = 0;\n      int k;\n      if (z->scan_n == 1) {\n         blocks = (long long) ((z->img_comp[z->order[0]].x+7) >> 3) * ((z->img_comp[z->order[0]].y+7) >> 3);\n      } else {\n         for (k=0; k < z->scan_n; ++k) blocks += z->img_comp[z->order[k]].h * z->img_comp[z->order[k]].v;\n         blocks *= (long long) z->img_mcu_x * z->img_mcu_y;\n      }\n      blocks *= z->spec_end - z->spec_start + 2;\n      if (blocks > z->work_left) return stbi__err(\"too much work\",\"Corrupt JPEG\");\n      z->work_left -= blocks;\n   }\n"
    "JPEG scan decoder")
  # What the decoder will hold, known from the frame header before it
  # allocates: each component's plane (padded to whole MCUs), for a
  # progressive image its coefficients too (two bytes each), and the pixels
  # it gives (three channels, or one for grey). Past STBI_MAX_DECODE_BYTES
  # (set where the implementation is compiled) the image is refused as too
  # large, before a byte of it is made.
  quorvi_insert_after_once(header
    "   z->img_mcu_y = (s->img_y + z->img_mcu_h-1) / z->img_mcu_h;\n"
    "   {\n      double need = (double) s->img_x * s->img_y * (s->img_n >= 3 ? 3 : 1);\n      for (i=0; i < s->img_n; ++i)\n         need += (double) z->img_mcu_x * z->img_comp[i].h * 8 * z->img_mcu_y * z->img_comp[i].v * 8 * (z->progressive ? 3 : 1);\n      if (need > (double) STBI_MAX_DECODE_BYTES) return stbi__err(\"too much memory\",\"Image too large to decode\");\n   }\n"
    "JPEG frame header")
  # Its progressive decoder adds each scan's coefficients to what the
  # buffer held, which it never cleared: a small image decoded whatever the
  # heap held before (large ones got fresh pages, zero by chance).
  quorvi_insert_after_once(header
    "         z->img_comp[i].coeff = (short*) (((size_t) z->img_comp[i].raw_coeff + 15) & ~15);\n"
    "         memset(z->img_comp[i].coeff, 0, (size_t) z->img_comp[i].w2 * z->img_comp[i].h2 * sizeof(short));\n"
    "progressive coefficients")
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
