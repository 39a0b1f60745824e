# stb_image 2.27 (Debian 12's libstb) trusts the code counts of a JPEG's
# Huffman table: counts adding up to more than 256 write past the end of its
# tables, so a crafted signature image corrupts memory. Later stb versions
# refuse such a table; this gives the implementation we compile the same
# check (and the bit reader's guard below), and takes the header unchanged
# once it has them.
function(quorvi_checked_stb_image out_dir)
  find_path(QUORVI_STB_INCLUDE stb/stb_image.h REQUIRED)
  file(READ ${QUORVI_STB_INCLUDE}/stb/stb_image.h header)
  set(counts "               n += sizes[i];\n            }\n")
  set(check "            if(n > 256) return stbi__err(\"bad DHT header\",\"Corrupt JPEG\");")
  string(FIND "${header}" "${counts}${check}" fixed)
  string(FIND "${header}" "${counts}" unfixed)
  if(fixed EQUAL -1)
    if(unfixed EQUAL -1)
      message(FATAL_ERROR "stb_image.h: cannot find its Huffman table reader to check")
    endif()
    string(REPLACE "${counts}" "${counts}${check}\n" header "${header}")
  endif()
  # The bit reader of its JPEG decoder counts down past zero when the data
  # meets a marker in the middle of a code, and then shifts by 32 or more
  # (undefined). Later versions give zero bits instead; so does this.
  foreach(bits "n" "1")
    set(grow "   if (j->code_bits < ${bits}) stbi__grow_buffer_unsafe(j);\n")
    set(guard "   if (j->code_bits < ${bits}) return 0;")
    string(FIND "${header}" "${grow}${guard}" guarded)
    string(FIND "${header}" "${grow}" unguarded)
    if(guarded EQUAL -1)
      if(unguarded EQUAL -1)
        message(FATAL_ERROR "stb_image.h: cannot find its JPEG bit reader to check")
      endif()
      string(REPLACE "${grow}" "${grow}${guard} // ran out of bits\n" header "${header}")
    endif()
  endforeach()
  file(WRITE ${out_dir}/stb/stb_image.h.new "${header}")
  configure_file(${out_dir}/stb/stb_image.h.new ${out_dir}/stb/stb_image.h COPYONLY)
endfunction()
