# SPDX-License-Identifier: Apache-2.0
# GoogleTest compiled with the cross compiler from Debian's googletest sources
# (the build machine's libgtest is of no use to a Windows program).
set(servotrim_gtest_root /usr/src/googletest/googletest)
if(NOT EXISTS ${servotrim_gtest_root}/src/gtest-all.cc)
  message(FATAL_ERROR "${servotrim_gtest_root} is missing: install googletest")
endif()
add_library(servotrim_gtest STATIC ${servotrim_gtest_root}/src/gtest-all.cc)
target_include_directories(servotrim_gtest SYSTEM PUBLIC ${servotrim_gtest_root}/include)
target_include_directories(servotrim_gtest PRIVATE ${servotrim_gtest_root})
find_package(Threads REQUIRED)
target_link_libraries(servotrim_gtest PUBLIC Threads::Threads)
add_library(servotrim_gtest_main STATIC ${servotrim_gtest_root}/src/gtest_main.cc)
target_link_libraries(servotrim_gtest_main PUBLIC servotrim_gtest)
add_library(GTest::gtest ALIAS servotrim_gtest)
add_library(GTest::gtest_main ALIAS servotrim_gtest_main)
