# Shared compile settings for every target of the project.
function(wd_target_settings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                           -Wno-sign-conversion -Werror=return-type)
  endif()
  target_compile_definitions(${target} PRIVATE
    WD_MAKER_ADDRESS="${WD_MAKER_ADDRESS}"
    QT_NO_KEYWORDS)
endfunction()

if(WD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument the libraries too, so that coverage guides the fuzzer through their code.
if(WD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
