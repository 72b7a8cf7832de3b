# SPDX-License-Identifier: Apache-2.0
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
if(SERVOTRIM_SANITIZE_THREAD)
  if(SERVOTRIM_SANITIZE)
    message(FATAL_ERROR "The thread sanitizer cannot be combined with the address sanitizer")
  endif()
  target_compile_options(servotrim_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(servotrim_settings INTERFACE -fsanitize=thread)
endif()
find_package(Threads REQUIRED)
target_link_libraries(servotrim_settings INTERFACE Threads::Threads)
