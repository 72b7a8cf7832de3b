# Compile settings shared by every target of the project.
add_library(servotrim_settings INTERFACE)
target_compile_options(servotrim_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
if(SERVOTRIM_WERROR)
  target_compile_options(servotrim_settings INTERFACE -Werror)
endif()
if(SERVOTRIM_SANITIZE)
  target_compile_options(servotrim_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(servotrim_settings INTERFACE -fsanitize=address,undefined)
endif()
find_package(Threads REQUIRED)
target_link_libraries(servotrim_settings INTERFACE Threads::Threads)
