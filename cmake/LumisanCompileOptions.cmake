# Options every target of the project compiles with.
#
# -ffp-contract=off: the luminance rule and the spline library's curves are
# defined by separately rounded products and sums; a fused multiply-add changes
# which pixels are defects and where curve points fall. It applies to every
# translation unit, runtime-dispatched AVX2 clones included.
add_compile_options(-ffp-contract=off -Wall -Wextra)
# The tree builds without a warning with GCC 12 and clang 14; this keeps it so.
if(LUMISAN_WERROR)
  add_compile_options(-Werror)
endif()

if(LUMISAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument every translation unit for coverage; the fuzz
# targets add the libFuzzer driver themselves.
if(LUMISAN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
