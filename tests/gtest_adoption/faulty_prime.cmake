# write_faulty_sample1(SAMPLES OUT): writes to OUT a copy of sample 1's code
# whose IsPrime calls 1 a prime, and 4 too: the fault both the native and
# the adopted build must report alike.
function(write_faulty_sample1 samples out)
  file(READ ${samples}/sample1.cc code)
  string(REPLACE "if (n <= 1) return false;" "if (n <= 1) return n == 1;" code "${code}")
  string(REPLACE "if (n % 2 == 0) return n == 2;" "if (n % 2 == 0) return n <= 4;" code "${code}")
  file(WRITE ${out} "${code}")
endfunction()
